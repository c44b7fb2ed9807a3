/*
 * Supplies a fixed, timed input script for playing the game unattended, and checks the folder that
 * such a run stores its data in. The text is a constant in the program and goes through the same
 * kind of parsing into a Script as any script text, so the run loop needs no special case for it.
 * The program's main function parses it first, then creates a fresh folder, has it checked here,
 * and only then points the engine's settings at it. No state is kept between calls.
 */
#include "desktop/autoplay.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace desktop {

// The result points to a string literal, which lives as long as the program and must not be freed.
// Times are absolute seconds, so lengthening one step means moving every later one. For example,
// the drag at 22.2 lands by 22.5, touches return 1.5 s later at 24.0, and the next drag starts at
// 24.2, leaving 0.2 s to spare.
const char* autoplayScriptText() {
    // The # lines inside the literal are part of the text handed to the parser, not C++ comments.
    // A closing parenthesis directly followed by a double quote would end the literal early.
    return R"(# The autoplay: the whole game from its first launch, every stage played to its end.
# Each touch waits for the one before it to be over, and for the screen to take touches again.
#
# 0 s    the Loading screen plays its intro; at 10 s it fades (1 s) to the Main screen.
# 12 s   the title spins; the language popup; its first language (the Main screen comes again).
at 12 tap 733 581
at 13.5 tap 50.54 710.27
at 15 tap 310 650
# 17 s   Play: the Level screen; only the shopping stage is open yet.
at 17 tap 860 115
#
# 19 s   SHOPPING. The list pops up; closed, then the eleven goods dragged from the shelf into the
#        trolley, one every 2 s (each lands within 0.3 s, touches come back 1.5 s later).
at 19 tap 670 382
at 21.5 tap 671 603
at 22.2 drag 245 362 787 297 0.3
at 24.2 drag 150 367 787 297 0.3
at 26.2 drag 419 364 787 297 0.3
at 28.2 drag 351 365 787 297 0.3
at 30.2 drag 518 365 787 297 0.3
at 32.2 drag 167 478 787 297 0.3
at 34.2 drag 327 483 787 297 0.3
at 36.2 drag 507 479 787 297 0.3
at 38.2 drag 512 220 787 297 0.3
at 40.2 drag 334 223 787 297 0.3
at 42.2 drag 164 212 787 297 0.3
# 47.5 s the last good's celebration over, the stage opens the cutting stage and returns to the Level
#        screen.
#
# 50 s   CUTTING, on the second page. The green chili, the onion, the tomato: each chopped while the
#        next waits (6.5 s for the chili and the onion); the third cut opens the cooking stage, the
#        mixing follows, and at 85 s the Level screen.
at 50 tap 956 75
at 51.5 tap 670 382
at 53 tap 450 350
at 59.8 tap 887 350
at 66.6 tap 140 350
#
# 90 s   COOKING, on the third page. The flour, the salt and the water dragged into the bowl, each
#        once the one before has gone, then the kneading machine.
at 90 tap 956 75
at 91.5 tap 956 75
at 93 tap 670 377
at 97.2 drag 177 129 621 300 0.5
at 103.7 drag 177 129 621 300 0.5
at 110.2 drag 177 129 621 300 0.5
at 118.2 drag 900 139 621 300 0.5
# 127.5 s the four dough balls, each to the board and rolled with the pin.
at 127.5 tap 100 222
at 131.2 tap 556 270
at 136.9 tap 185 223
at 140.6 tap 556 270
at 146.3 tap 82 173
at 150 tap 556 270
at 155.7 tap 178 174
at 159.4 tap 556 270
# 169.6 s the oil into the pan, the stove lit; then the four puris fried, each turned with the spatula.
at 169.6 tap 697 335
at 173.8 tap 490 152
at 177 tap 829 231
at 180.2 tap 504 437
at 188.5 tap 917 231
at 191.7 tap 504 437
at 200 tap 814 183
at 203.2 tap 504 437
at 211.5 tap 910 184
at 214.7 tap 504 437
# 220.8 s the fourth puri opens the serving stage; the Level screen at 222.8 s.
#
# 225 s  SERVING, on the last page: not rated yet, so the Rate-us popup; rated, the stage opens.
at 225 tap 956 75
at 226.5 tap 956 75
at 228 tap 956 75
at 229.5 tap 670 377
at 231 tap 390.86 293.4
at 233 tap 670 377
# 234.5 s four puris served: the filling, the topping, the water from the spatula, and the puri to a
#        girl's mouth, by turns; after the last the stage returns to the Level screen at 273 s.
at 234.5 tap 194 289
at 236.2 tap 792 226
at 237.9 tap 683 393
at 241.6 tap 423 283
at 244.3 tap 194 289
at 246 tap 792 226
at 247.7 tap 683 393
at 251.4 tap 533 288
at 254.1 tap 194 289
at 255.8 tap 792 226
at 257.5 tap 683 393
at 261.2 tap 427 228
at 263.9 tap 194 289
at 265.6 tap 792 226
at 267.3 tap 683 393
at 271 tap 533 225
#
# 276 s  home to the Main screen, and the end.
at 276 tap 81 698
at 279 quit
)";
}

// Parses the text afresh on each call and returns the result by value, so a caller may change its
// copy freely.
Script autoplayScript() {
    Script script;
    std::string error;
    // The text is part of the program: a line it refuses is a defect of the build, found by its tests.
    if (!parseScript(autoplayScriptText(), script, error))
        throw std::logic_error("the built-in autoplay script: " + error);
    return script;
}

// On refusal `error` holds the message to show; on success it is left untouched.
bool prepareAutoplayStore(const std::string& dataDir, std::string& error) {
    // Nothing is written: the stages open in turn as the autoplay completes them, as on a first launch.
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a missing path and a plain file
    // are both refused here. This test must come first: is_empty also accepts a regular file of
    // zero bytes.
    if (!std::filesystem::is_directory(dataDir, ec)) {
        error = "the autoplay's data folder \"" + dataDir + "\" is not a folder";
        return false;
    }
    // A folder whose contents cannot be read is refused too, with the same message.
    if (!std::filesystem::is_empty(dataDir, ec) || ec) {
        error = "the autoplay's data folder \"" + dataDir + "\" is not empty: it would not be a first launch";
        return false;
    }
    return true;
}

}  // namespace desktop
