// The page's canvas and what the browser tells about the device.
//
// The canvas's own size is the frame's (1024 x 768); the page stretches it over the largest 4:3 box that
// fits the window. The page turns pointer events (mouse, touch, pen) into points of the frame and Escape
// into the back key, and hands them to the program (web/main.cpp).
#pragma once

#include <string>

namespace eng {

class SoftwareRenderer;

// Puts the renderer's frame on the canvas (putImageData).
void showOnCanvas(const SoftwareRenderer& renderer);
// The browser's language as a locale name ("pt-BR" gives "pt_BR"); empty when it tells none.
std::string browserLanguage();
// The value of a parameter of the page's address ("?lang=fr"); `present` tells whether it is there.
std::string pageParameter(const char* name, bool* present = nullptr);
// Tells the page that the game has ended (it says so over the canvas).
void showGameEnded();

}  // namespace eng
