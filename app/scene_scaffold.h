// What every screen of the game shares: its creation and scene wrappers, the squeeze of its vertical scale
// to the factor the activity reports, switching input back on, the back key and the return to the Level
// screen. Each screen class differs from the others only by the data in its ScreenTraits.
#pragma once

#include <new>
#include <string>

#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

// What the back key does on a screen.
enum class BackKey {
    None,
    ExitDialog,            // the activity's exit dialog
    LogThenExitDialog,     // "You pressed back button", then the exit dialog
    MainScreenFade,        // a new Main screen through a 1 s fade through black
    LogThenMainScreenCut,  // "You pressed back button", then a new Main screen at once
    LevelScreenFade,       // a new Level screen through a 1 s fade through black
    CloseApp,              // ends the director
};

struct ScreenTraits {
    const char* name;
    // The view-scale adaptation: the first delay, and how long the squeeze takes.
    double adaptationDelay = 0;
    double squeezeDuration = 0;
    BackKey back = BackKey::None;
    // goto_level: the sound played first (or none) and the transition to the Level screen.
    const char* levelSound = nullptr;
    eng::TransitionKind levelTransition = eng::TransitionKind::ThroughBlack;
    double levelTransitionTime = 1.0;
};

// The shared mechanics, written once.
class ScreenLayer : public eng::Layer {
public:
    // Starts the view-scale polling.
    void delay_5_second(float dt);
    // Polls the activity every frame until the factor differs from 1.0.
    void getscale_method(float dt);
    // Squeezes the layer once its vertical scale is exactly 1.
    void view_scale(float dt);
    // Switches input dispatch on again.
    void touch_on(float dt);
    // Registers the back-key handler as a keyboard listener on this layer.
    void Enable_Keyback();
    // Switches input on and returns to a new Level screen through this screen's transition.
    void goto_level(float dt);

    // The back-key handler: key code 6 does the screen's back action.
    void keyUp(eng::KeyCode code) override;

    virtual const ScreenTraits& traits() const = 0;

    // What the screens build with.
    // A sprite of `picture` placed at `at` and added to `parent` at z-order `z`.
    eng::Sprite* addSprite(eng::Node* parent, const std::string& picture, eng::Point at, int z);
    // The same, shown at `scale`.
    eng::Sprite* addSprite(eng::Node* parent, const std::string& picture, eng::Point at, int z, double scale);
    // A sound effect: once, at pitch 1, pan 0 and gain 1.
    void playEffect(const char* file);
    // Switches the engine's input dispatch off; the caller schedules the touch_on that switches it on again.
    void inputOff();
    // Writes a stored integer and flushes the store at once, as every write of the game does.
    void storeInteger(const char* key, int value);
    int storedInteger(const char* key) const;
    // Completing stage `panipuri_levels` unlocks the next one, but only when it was the highest unlocked.
    void unlockNextStage();
    const char* typeName() const override { return traits().name; }

protected:
    // Starts the adaptation: delay_5_second after the screen's first delay.
    void startViewScaleAdaptation();
    // Ends the polling now that the factor is known, and moves on to the squeeze.
    void endScalePolling();
    // One single-touch listener, not swallowing, with the four phases bound to the touch handlers.
    void listenToTouches();
    // The listener of the screens without touch play: claims every touch and logs where it ended.
    void listenToTouchesLoggingEnds();
    // A second keyboard listener whose handler does nothing.
    void addIdleKeyListener();
    // Where a touch lies in this layer: from the view into the engine's coordinates, then into the
    // layer's own (so the squeeze of the view-scale adaptation is accounted for).
    eng::Point touchInLayer(const eng::Touch* touch) const;
    // Whether the touch lies on the picture (the design area), where the player sees what it touches.
    bool onPicture(const eng::Touch* touch) const;
};

// The wrappers of screen class T, whose `kTraits` holds its differences.
template <class T>
class Screen : public ScreenLayer {
public:
    // Allocates without throwing, value-initialised (every plain member zero), and runs the creation code
    // for `engine`: handed to its nursery on success, deleted on failure.
    static T* create(eng::Engine& engine) { return eng::makeNode<T>(engine); }

    // A new scene holding a new layer; a layer that failed to build is not added.
    static eng::Scene* createScene(eng::Engine& engine) {
        eng::Scene* scene = eng::newScene(engine);
        if (!scene) return nullptr;
        if (T* layer = create(engine)) scene->add(layer);
        return scene;
    }

    const ScreenTraits& traits() const override { return T::kTraits; }
};
