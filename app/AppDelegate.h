// The one application object of the game: the engine calls it at start-up and when the app goes to the
// background and comes back.
#pragma once

#include "engine/application.h"

class GameApplication : public eng::Application {
public:
    GameApplication();
    ~GameApplication() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
