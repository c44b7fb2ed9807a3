// Boots the engine headless with a scene of the test's own, without the game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/layer.h"
#include "engine/view.h"

namespace enginetest {

// The engine's application object for tests: sets up the view and runs the scene the test builds.
class TestApp : public eng::Application {
public:
    std::function<eng::Scene*()> makeScene;
    bool applicationDidFinishLaunching() override {
        auto& director = eng::Director::instance();
        director.setOpenGLView(eng::View::create("test"));
        director.getOpenGLView()->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
        director.setAnimationInterval(0.016666668f);
        director.runWithScene(makeScene ? makeScene() : eng::Scene::create());
        return true;
    }
};

class EngineTest : public ::testing::Test {
protected:
    // Boots with a scene holding one plain layer, returned by layer().
    void boot() {
        app_.makeScene = [this] {
            eng::Scene* scene = eng::Scene::create();
            layer_ = eng::Layer::create();
            scene->addChild(layer_);
            return scene;
        };
        driver_ = std::make_unique<eng::Driver>(eng::Settings{});
    }
    void TearDown() override { driver_.reset(); }

    eng::Driver& driver() { return *driver_; }
    eng::Layer* layer() { return layer_; }
    static double frame() { return eng::Director::instance().getAnimationInterval(); }

    TestApp app_;
    std::unique_ptr<eng::Driver> driver_;
    eng::Layer* layer_ = nullptr;
};

}  // namespace enginetest
