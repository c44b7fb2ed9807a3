// The one application object of the game: the engine calls it at start-up and when the app goes to the
// background and comes back.
#pragma once

#include "engine/host/application.h"

class GameApplication : public eng::Application {
public:
    GameApplication();
    ~GameApplication() override;

    void chooseSurface(eng::Engine& engine) override;
    bool launched(eng::Engine& engine) override;
    void wentToBackground(eng::Engine& engine) override;
    void cameToForeground(eng::Engine& engine) override;
};
