// The engine: one object that owns every service the game runs on. A headless test builds one, plays, and
// throws it away; two engines, one after the other or side by side on two threads, share nothing.
//
// The engine is passed, never looked up: every node is made for one (`newSprite(engine, ...)`, or
// `makeNode<T>(engine, ...)`; game code inside a node passes its own `engine()`) and reaches it through
// `Node::engine()`; whatever else needs it is handed it. The engine constructed last on a thread, and not
// yet destroyed, is that thread's running engine (`runningOrNull()`), read only where the platform calls in
// with nothing in hand: the activity's natives and the activity methods the Java bridge calls
// (host/java_bridge.cpp, desktop/java/stand_in_activity.cpp). It is also the thread's log destination
// (base/log.h), through which the library-load hook's lines reach an engine too.
//
// This header only names the services: any layer may include it, and includes the header of each service
// it uses. The engine is put together above them all (driver/engine_services.cpp builds and wires its
// services); what is here (engine.cpp) is the thread's chain of running engines.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/platform_drivers.h"

namespace eng {

class ActionRunner;
class ActivityDouble;
class Application;
class Audio;
class Director;
class EventRecord;
class Http;
class InputRouter;
class Nursery;
class ParticleLibrary;
class Pictures;
class Random;
class SoftwareRenderer;
class Store;
class Timers;

class Engine {
public:
    // Takes the settings as they are; the store stays closed and the application absent until the
    // headless driver (or the program) boots the game.
    // The platform's drivers are the desktop's unless the program hands others. The picture codec must be
    // given; without a transport every request fails, without a keeping the store's file alone keeps it,
    // without a sound backend the game is silent.
    explicit Engine(Settings settings = {}, PlatformDrivers drivers = desktopDrivers());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine of the calling thread, or null when none runs there. For the platform's callbacks
    // alone (see the top of this file): everything else is handed its engine.
    static Engine* runningOrNull();

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    EventRecord& record() const { return *record_; }
    Nursery& nursery() const { return *nursery_; }
    Director& director() const { return *director_; }
    // False once the engine is being destroyed and its scenes go (what they do as they leave is not
    // played or recorded any more).
    bool hasDirector() const { return director_ != nullptr; }
    Timers& timers() const { return *timers_; }
    ActionRunner& actions() const { return *actions_; }
    InputRouter& input() const { return *input_; }
    Pictures& pictures() const { return *pictures_; }
    // What decodes the picture files and writes PNGs.
    const PictureCodec& pictureCodec() const { return *pictureCodec_; }
    ParticleLibrary& particles() const { return *particles_; }
    Audio& audio() const { return *audio_; }
    Http& http() const { return *http_; }
    Store& store() const { return *store_; }
    // The game's random source (the platform's 32-bit generator), seeded from the settings.
    Random& random() const { return *random_; }
    // The particle effects' own stream of the same seed: what an effect file asks for never shifts the
    // game's draws.
    Random& effectRandom() const { return *effectRandom_; }
    // The offscreen renderer of screenshots and the window, made on first use.
    SoftwareRenderer& offscreen();

    // The application object the engine calls at its four moments (not owned).
    Application* application() const { return application_; }
    void setApplication(Application* app) { application_ = app; }
    // An activity living in the process, answering the activity's methods when no JVM runs (tests).
    ActivityDouble* activityDouble() const { return activityDouble_; }
    void setActivityDouble(ActivityDouble* activity) { activityDouble_ = activity; }

    // Log lines below this priority are recorded but not written to stderr.
    int stderrPriority() const { return stderrPriority_; }
    void setStderrPriority(int priority) { stderrPriority_ = priority; }

    // A fresh drawing-order stamp for a child being added.
    uint32_t nextArrival() { return ++arrivals_; }

private:
    // The log's destination while this engine runs: its record, its stderr priority and the director's run
    // clock. (A member, so that the engine itself stays a plain class: the window module, which links no
    // engine, uses it.)
    class Log final : public LogDestination {
    public:
        explicit Log(const Engine& engine) : engine_(engine) {}
        int stderrPriority() const override { return engine_.stderrPriority(); }
        EventRecord& record() const override { return engine_.record(); }
        double logTime() const override;

    private:
        const Engine& engine_;
    };

    // Makes `engine` the running engine of the calling thread (and its log's destination); answers the
    // one that ran before.
    static Engine* makeRunning(Engine* engine);
    // Takes this engine out of its thread's chain of running engines, wherever it stands in it.
    void unlinkFromRunningChain();

    Settings settings_;
    // Declared in the order they are built; the director goes first, taking its scenes (and their timers,
    // actions and listeners) with it while the services they use still stand.
    std::unique_ptr<EventRecord> record_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Random> effectRandom_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<PictureCodec> pictureCodec_;
    std::unique_ptr<Pictures> pictures_;
    std::unique_ptr<ParticleLibrary> particles_;
    std::unique_ptr<Timers> timers_;
    std::unique_ptr<ActionRunner> actions_;
    std::unique_ptr<InputRouter> input_;
    std::unique_ptr<Nursery> nursery_;
    std::unique_ptr<Http> http_;
    std::unique_ptr<Director> director_;
    std::unique_ptr<SoftwareRenderer> offscreen_;
    Application* application_ = nullptr;
    ActivityDouble* activityDouble_ = nullptr;
    Engine* previous_ = nullptr;  // the engine that ran on this thread before this one was made
    int stderrPriority_ = 4;
    uint32_t arrivals_ = 0;
    Log log_{*this};
};

}  // namespace eng
