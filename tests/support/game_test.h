// The fixture of the game's tests: boots the real game headless on a fresh data folder, with an activity
// double standing in for the app's Java activity.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/host/activity_double.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/store/store.h"

namespace gametest {

// The app's activity as the tests see it: every method of the real one, a scale factor reported from a
// given game time on, and a record of the calls.
class FakeActivity : public eng::ActivityDouble {
public:
    FakeActivity();
    bool has(const std::string& method, const std::string& signature) const override;
    float call(const std::string& method) override;

    // "getScaleLevel" answers 1.0 before `at` and `factor` from then on.
    void reportScale(float factor, double at = 0) {
        factor_ = factor;
        at_ = at;
    }
    void remove(const std::string& method) { methods_.erase(method); }

    std::set<std::string> methods_;
    std::vector<std::string> calls;  // in order, getScaleLevel included
    eng::Engine* engine = nullptr;   // the engine the activity is handed to, whose clock it reads

private:
    float factor_ = 1.0f;
    double at_ = 0;
};

struct Sound {
    double t;
    std::string file;
    double volume;
};

class GameTest : public ::testing::Test {
protected:
    // Boots the game: shared state back to its start values, a fresh data folder unless one is set.
    void boot();
    void TearDown() override;

    eng::Driver& game() { return *driver_; }
    eng::Engine& engine() const { return driver_->engine(); }
    // Whether the engine dispatches input (the screens switch it off while something plays out).
    bool inputOn() const { return engine().input().enabled(); }
    int storedInteger(const char* key) const;
    // Writes and flushes, as the game does.
    void storeInteger(const char* key, int value);
    // The screen layer of the scene that entered last (its first child).
    eng::Node* screenNode() const;
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(screenNode());
    }
    std::string sceneName() const { return driver_->sceneName(); }

    // What the game did, from the record.
    std::vector<Sound> sounds() const;
    std::vector<std::string> soundFiles() const;
    std::vector<std::string> activityCalls() const;  // methods found and called, in order
    int flushes() const;
    std::vector<std::pair<std::string, long long>> storeWrites() const;
    // The time of the first log line equal to text, or -1.
    double timeLogged(const std::string& text) const;
    int countLogged(const std::string& text) const { return driver_->countLogged(text); }
    // Boots, then runs past the Loading screen to the Main screen (10 s and the 1 s fade).
    void bootToMainScreen();
    void stepUntilScene(const std::string& name, double maxSeconds = 30);
    // Boots with stages up to `unlocked` open, enters stage `stage` (class T) as the Level screen would,
    // and steps the frame in which it enters.
    template <class T>
    T* bootIntoStage(int stage, int unlocked) {
        boot();
        engine().store().setInteger("panipuri_level", unlocked);
        setStageBeingPlayed(stage);
        engine().director().switchTo(T::createScene(engine()));
        game().step();
        return screen<T>();
    }
    static void setStageBeingPlayed(int stage);

    eng::Settings settings;
    FakeActivity activity;
    bool useActivity = true;
    std::unique_ptr<eng::Driver> driver_;
};

// One frame of the game's clock.
inline constexpr double kFrame = 0.016666668f;

}  // namespace gametest
