// Boots the engine headless with a scene of the test's own, without the game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/host/application.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/view.h"

namespace enginetest {

// The engine's application object for tests: sets up the view and runs the scene the test builds.
class TestApp : public eng::Application {
public:
    std::function<eng::Scene*(eng::Engine&)> makeScene;
    bool launched(eng::Engine& engine) override {
        auto& director = engine.director();
        director.setView(std::make_unique<eng::View>("test"));
        director.view()->setDesignSize(1024, 768, eng::Fit::Stretch);
        director.setFrameInterval(0.016666668f);
        director.startWith(makeScene ? makeScene(engine) : eng::newScene(engine));
        return true;
    }
};

class EngineTest : public ::testing::Test {
protected:
    // Boots with a scene holding one plain layer, returned by layer().
    void boot() {
        app_.makeScene = [this](eng::Engine& engine) {
            eng::Scene* scene = eng::newScene(engine);
            layer_ = eng::newLayer(engine);
            scene->add(layer_);
            return scene;
        };
        driver_ = std::make_unique<eng::Driver>(eng::Settings{}, &app_);
    }
    void TearDown() override { driver_.reset(); }

    eng::Driver& driver() { return *driver_; }
    eng::Layer* layer() { return layer_; }
    eng::Engine& engine() const { return driver_->engine(); }
    double frame() const { return engine().director().frameInterval(); }

    TestApp app_;
    std::unique_ptr<eng::Driver> driver_;
    eng::Layer* layer_ = nullptr;
};

}  // namespace enginetest
