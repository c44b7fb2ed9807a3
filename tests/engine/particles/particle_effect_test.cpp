/*
 * Tests particle effects in three settings: the reading of property-list descriptions, the
 * simulation ticked by hand, and an effect driven by a running scene. The plist text is assembled
 * from small string helpers, parsed directly or written to a temporary folder and loaded by name,
 * so one set of broken inputs exercises both routes. The simulation tests start from a description
 * with known numbers and compare particles with hand-computed paths or with a reference step. They
 * own their parent node, which has to be kept before the nursery is swept and let go afterwards.
 * The scene tests leave the ticking to the driver and watch when an effect starts, stops and
 * leaves its parent.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/pictures.h"
#include "engine/base/event_record.h"
#include "engine/base/random.h"
#include "engine/engine.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/counted.h"
#include "engine/scene/director.h"
#include "tests/engine/engine_fixture.h"

namespace {

using eng::EmitterType;
using eng::newParticleEffect;
using eng::ParticleDescription;
using eng::ParticleEffect;
using eng::Point;
using eng::PositionType;

// The step for effects ticked by hand, and the tolerance when the scene tests measure time: an
// event may be seen up to one frame late.
constexpr double kFrame = 1.0 / 60;

// The header up to and including the opening dict is 170 bytes long. The truncated case in
// hostileCases() depends on that length, so a change here moves its cut.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n" +
           body + "</dict></plist>\n";
}

// The value is text, not a double, so that a case can write what no number would print as, such as
// "12abc", "1e400" or an empty string. Nothing is escaped: a value with < or & in it would change
// the markup.
std::string real(const char* key, const std::string& v) {
    return std::string("<key>") + key + "</key><real>" + v + "</real>\n";
}
std::string integer(const char* key, const std::string& v) {
    return std::string("<key>") + key + "</key><integer>" + v + "</integer>\n";
}
std::string str(const char* key, const std::string& v) {
    return std::string("<key>") + key + "</key><string>" + v + "</string>\n";
}

// The three keys every effect needs.
std::string core(const std::string& duration = "-1", const std::string& max = "100",
                 const std::string& life = "2") {
    // With the default arguments the emission rate comes to 100 / 2 = 50 particles a second. Cases
    // that override only the count still have the life of 2 s, which their expected rates divide
    // by.
    return real("duration", duration) + integer("maxParticles", max) + real("particleLifespan", life);
}

// A fountain as the designer writes it, with keys of its own the engine does not use.
const std::string kGravity = plist(
    core("0.5", "50", "1.25") + integer("emitterType", "0") + real("particleLifespanVariance", "0.25") +
    real("angle", "90") + real("angleVariance", "20") + real("speed", "150") + real("speedVariance", "30") +
    real("gravityx", "10") + real("gravityy", "-300") + real("radialAcceleration", "5") +
    real("radialAccelVariance", "1") + real("tangentialAcceleration", "-7") +
    real("tangentialAccelVariance", "2") + real("sourcePositionVariancex", "40") +
    real("sourcePositionVariancey", "4") + real("sourcePositionx", "160") + real("startParticleSize", "32") +
    real("startParticleSizeVariance", "8") + real("finishParticleSize", "-1") +
    real("finishParticleSizeVariance", "3") + real("rotationStart", "15") +
    real("rotationStartVariance", "5") + real("rotationEnd", "270") + real("rotationEndVariance", "45") +
    real("startColorRed", "1") + real("startColorGreen", "0.5") + real("startColorBlue", "0.25") +
    real("startColorAlpha", "0.75") + real("startColorVarianceRed", "0.1") + real("finishColorRed", "0") +
    real("finishColorAlpha", "0") + real("finishColorVarianceBlue", "0.2") + integer("positionType", "2") +
    integer("blendFuncSource", "1") + integer("blendFuncDestination", "771") +
    str("textureFileName", "spark.png") + str("configName", "fountain") + "<key>absolute</key><true/>\n");

// Has no texture name and none of the gravity keys. Its count of 30 over a life of 3 s gives the
// rate of 10 that the test expects.
const std::string kRadius = plist(
    core("-1", "30", "3") + integer("emitterType", "1") + real("maxRadius", "120") +
    real("maxRadiusVariance", "10") + real("minRadius", "5") + real("minRadiusVariance", "2") +
    real("rotatePerSecond", "180") + real("rotatePerSecondVariance", "30") + integer("positionType", "1"));

// The fixture gives nearly every field a value of its own, so a key stored in the wrong field
// shows up as a mismatch. An empty error string is part of the result: it marks a description read
// without complaint.
TEST(ParticleDescriptionTest, ReadsAGravityEmitter) {
    ParticleDescription d;
    std::string error;
    ASSERT_TRUE(eng::parseParticleDescription(kGravity.data(), kGravity.size(), d, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(d.emitterType, EmitterType::Gravity);
    EXPECT_EQ(d.positionType, PositionType::Grouped);
    EXPECT_DOUBLE_EQ(d.duration, 0.5);
    EXPECT_EQ(d.maxParticles, 50);
    EXPECT_DOUBLE_EQ(d.emissionRate, 40);  // 50 particles over a life of 1.25 s
    EXPECT_DOUBLE_EQ(d.life, 1.25);
    EXPECT_DOUBLE_EQ(d.lifeVar, 0.25);
    EXPECT_DOUBLE_EQ(d.angle, 90);
    EXPECT_DOUBLE_EQ(d.angleVar, 20);
    EXPECT_DOUBLE_EQ(d.speed, 150);
    EXPECT_DOUBLE_EQ(d.speedVar, 30);
    EXPECT_EQ(d.gravity, Point(10, -300));
    EXPECT_DOUBLE_EQ(d.radialAccel, 5);
    EXPECT_DOUBLE_EQ(d.radialAccelVar, 1);
    EXPECT_DOUBLE_EQ(d.tangentialAccel, -7);
    EXPECT_DOUBLE_EQ(d.tangentialAccelVar, 2);
    EXPECT_EQ(d.sourcePositionVar, Point(40, 4));
    EXPECT_DOUBLE_EQ(d.startSize, 32);
    EXPECT_DOUBLE_EQ(d.startSizeVar, 8);
    // A negative size passes through the parser as written; it is not raised to 0.
    EXPECT_DOUBLE_EQ(d.endSize, -1);
    EXPECT_DOUBLE_EQ(d.endSizeVar, 3);
    EXPECT_DOUBLE_EQ(d.startSpin, 15);
    EXPECT_DOUBLE_EQ(d.startSpinVar, 5);
    EXPECT_DOUBLE_EQ(d.endSpin, 270);
    EXPECT_DOUBLE_EQ(d.endSpinVar, 45);
    EXPECT_DOUBLE_EQ(d.startColor.g, 0.5);
    EXPECT_DOUBLE_EQ(d.startColor.b, 0.25);
    EXPECT_DOUBLE_EQ(d.startColor.a, 0.75);
    EXPECT_DOUBLE_EQ(d.startColorVar.r, 0.1);
    EXPECT_DOUBLE_EQ(d.endColor.r, 0);
    EXPECT_DOUBLE_EQ(d.endColor.g, 1);  // not in the file: the default
    EXPECT_DOUBLE_EQ(d.endColor.a, 0);
    EXPECT_DOUBLE_EQ(d.endColorVar.b, 0.2);
    EXPECT_EQ(d.blendSource, 1);
    EXPECT_EQ(d.blendDestination, 771);
    EXPECT_EQ(d.textureFileName, "spark.png");
}

TEST(ParticleDescriptionTest, ReadsARadiusEmitter) {
    ParticleDescription d;
    std::string error;
    ASSERT_TRUE(eng::parseParticleDescription(kRadius.data(), kRadius.size(), d, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(d.emitterType, EmitterType::Radius);
    EXPECT_EQ(d.positionType, PositionType::Relative);
    EXPECT_DOUBLE_EQ(d.duration, -1);
    EXPECT_DOUBLE_EQ(d.emissionRate, 10);
    EXPECT_DOUBLE_EQ(d.maxRadius, 120);
    EXPECT_DOUBLE_EQ(d.maxRadiusVar, 10);
    EXPECT_DOUBLE_EQ(d.minRadius, 5);
    EXPECT_DOUBLE_EQ(d.minRadiusVar, 2);
    EXPECT_DOUBLE_EQ(d.rotatePerSecond, 180);
    EXPECT_DOUBLE_EQ(d.rotatePerSecondVar, 30);
    EXPECT_EQ(d.textureFileName, "");
}

// What a broken or hostile file gives: no effect at all, or an effect with defaults.
struct HostileCase {
    // Also becomes part of the file name in the test that runs the cases, so it must be unique and
    // valid in a path. Two cases of one name would share a file, and the count of one log line for
    // each could no longer be relied on.
    const char* name;
    // A case given as a plain literal ends at its first zero byte; bytes with a zero among them
    // need a std::string built with an explicit length.
    std::string bytes;
    bool readable;                                          // the parser still answers a description
    std::function<void(const ParticleDescription&)> check;  // on that description
};

// Built in a loop, because the depth is meant to exhaust the stack of a parser that recurses once
// per element. Each level takes 13 bytes, so 200000 levels make 2.6 MB, which stays below the
// 4194304 bytes a description file may have. A much deeper case would be refused for its size and
// no longer reach the parser.
std::string deepNesting(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<dict>";
    for (int i = 0; i < depth; ++i)
        s += "</dict>";
    return s;
}

// A row is expected to produce an error text even when it is readable, so a harmless description
// does not belong here. The truncated row keeps 180 bytes, which ends 10 bytes into the body,
// within the first key. The row with a key lacking its value checks that the reader recovers:
// angle is followed by another key and stays 0, while the speed after it is still read as 3.
std::vector<HostileCase> hostileCases() {
    // Deep nesting is readable and uses this too, so it really is called; an empty std::function
    // in its place would throw.
    auto none = [](const ParticleDescription&) {};
    return {
        {"empty", "", false, none},
        {"garbage", "\x89PNG\r\n\x1a\n\xff\xfe not xml at all", false, none},
        {"truncated", plist(core()).substr(0, 180), false, none},
        {"no dict", "<plist version=\"1.0\"><array><real>1</real></array></plist>", false, none},
        {"deep nesting", "<plist>" + deepNesting(200000) + "</plist>", true, none},
        {"deep value", plist(core() + "<key>angle</key>" + deepNesting(100000)), true,
         [](const ParticleDescription& d) { EXPECT_EQ(d.angle, 0); }},
        {"missing keys", plist(""), true,
         [](const ParticleDescription& d) {
             EXPECT_EQ(d.maxParticles, 0);
             EXPECT_EQ(d.emissionRate, 0);
         }},
        {"negative count", plist(core("-1", "-5")), true,
         [](const ParticleDescription& d) { EXPECT_EQ(d.maxParticles, 0); }},
        {"absurd count", plist(core("-1", "99999999999999999999999")), true,
         [](const ParticleDescription& d) {
             // The count is far beyond any integer type, yet it ends at the upper limit instead of
             // wrapping round or falling to 0. The rate is then worked out from the limited count,
             // over the life of 2 s from core().
             EXPECT_EQ(d.maxParticles, eng::kMaxParticlesLimit);
             EXPECT_DOUBLE_EQ(d.emissionRate, eng::kMaxParticlesLimit / 2.0);
         }},
        {"huge numbers", plist(core() + real("speed", "1e400") + real("gravityy", "-1e300")), true,
         [](const ParticleDescription& d) {
             // 1e400 overflows a double, while -1e300 fits in one but is still out of range. Both
             // have to come back finite, within a million, and with their sign kept.
             EXPECT_TRUE(std::isfinite(d.speed) && d.speed > 0 && d.speed <= 1e6);
             EXPECT_TRUE(std::isfinite(d.gravity.y) && d.gravity.y < 0 && d.gravity.y >= -1e6);
         }},
        {"nan and inf", plist(core("nan", "100", "inf") + real("angle", "NaN") + real("speed", "-inf")), true,
         [](const ParticleDescription& d) {
             // A duration that is not a number falls back to -1, the value the endless effects in
             // these tests use. The infinite life matters twice, since the emission rate is
             // computed from it as well.
             EXPECT_EQ(d.duration, -1);
             EXPECT_TRUE(std::isfinite(d.life));
             EXPECT_TRUE(std::isfinite(d.emissionRate));
             EXPECT_EQ(d.angle, 0);
             EXPECT_TRUE(std::isfinite(d.speed));
         }},
        {"zero life", plist(core("-1", "100", "0")), true,
         [](const ParticleDescription& d) { EXPECT_EQ(d.emissionRate, 0); }},
        {"not numbers",
         plist(core() + str("angle", "ninety") + real("speed", "12abc") + real("gravityx", "")), true,
         [](const ParticleDescription& d) {
             EXPECT_EQ(d.angle, 0);
             // Text with a number only at its front is refused as a whole: "12abc" gives 0, not
             // 12.
             EXPECT_EQ(d.speed, 0);
             EXPECT_EQ(d.gravity.x, 0);
         }},
        {"unknown kinds", plist(core() + integer("emitterType", "7") + integer("positionType", "-1")), true,
         [](const ParticleDescription& d) {
             EXPECT_EQ(d.emitterType, EmitterType::Gravity);
             EXPECT_EQ(d.positionType, PositionType::Free);
         }},
        {"colour out of range", plist(core() + real("startColorRed", "255")), true,
         [](const ParticleDescription& d) { EXPECT_EQ(d.startColor.r, 1); }},
        {"key without value", plist(core() + "<key>angle</key><key>speed</key><real>3</real><key>tail</key>"),
         true,
         [](const ParticleDescription& d) {
             EXPECT_EQ(d.angle, 0);
             EXPECT_EQ(d.speed, 3);
         }},
        {"texture outside the assets", plist(core() + str("textureFileName", "../../etc/passwd")), true,
         [](const ParticleDescription& d) { EXPECT_EQ(d.textureFileName, ""); }},
    };
}

class ParticleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, which keeps the tests of this fixture from seeing
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("particle_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        engine_.setStderrPriority(100);
        // Makes the temporary folder the place where newParticleEffect() looks up the bare names
        // that write() is given.
        engine().pictures().setFolders({dir_.string()});
    }
    void TearDown() override {
        // The effects made in this fixture are neither kept nor given a parent, so they are left
        // to the nursery; it is swept before the folder goes.
        engine().nursery().sweep();
        std::filesystem::remove_all(dir_);
    }
    eng::Engine& engine() const { return engine_; }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps line ends and odd bytes exactly as given. The stream is a temporary,
        // closed at the end of the statement, so the file is complete before a test loads it.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Counts over the whole record of the engine. A test that loads several files has to take the
    // difference between two calls; one with a single file can use the total, since each test has
    // a fresh engine.
    int logLines() const {
        int n = 0;
        for (const auto& e : engine().record().events())
            n += e.kind == eng::EventKind::Log;
        return n;
    }
    // Mutable because engine() is const, so that logLines() can be const too, yet it hands out an
    // engine that the tests change.
    mutable eng::Engine engine_;
    std::filesystem::path dir_;
};

TEST_F(ParticleFileTest, HostileDescriptionsGiveDefaultsOrNoEffectWithOneLogLine) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so that each case starts from defaults and cannot pass on
        // values left by the one before it.
        ParticleDescription d;
        std::string error;
        bool readable = eng::parseParticleDescription(c.bytes.data(), c.bytes.size(), d, &error);
        EXPECT_EQ(readable, c.readable);
        EXPECT_NE(error, "");
        if (readable) c.check(d);

        // Through a file: an effect always comes back, and the file is logged once, however often used.
        std::string file = std::string("hostile_") + c.name + ".plist";
        write(file, c.bytes);
        int before = logLines();
        ParticleEffect* first = newParticleEffect(engine(), file);
        ParticleEffect* second = newParticleEffect(engine(), file);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(logLines() - before, 1);
        if (!readable) {
            EXPECT_TRUE(first->isFinished());
        }
        // Half a second of ticking lets extreme speeds and gravities work their way into the
        // positions, which must stay finite. It also shows that an effect from an unreadable file
        // can be ticked without harm.
        for (int i = 0; i < 30; ++i)
            first->tick(kFrame);
        EXPECT_LE(first->particleCount(), static_cast<size_t>(eng::kMaxParticlesLimit));
        for (size_t i = 0; i < first->particleCount(); ++i) {
            Point p = first->particlePosition(i);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

TEST_F(ParticleFileTest, AMissingFileGivesAFinishedEffectAndOneLogLine) {
    ParticleEffect* a = newParticleEffect(engine(), "ToolComParti.plist");
    ParticleEffect* b = newParticleEffect(engine(), "ToolComParti.plist");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->isFinished());
    EXPECT_FALSE(a->isEmitting());
    a->tick(kFrame);
    EXPECT_EQ(a->particleCount(), 0u);
    ASSERT_EQ(logLines(), 1);
    // Looks at the first event of any kind, so this also relies on nothing else having been
    // recorded before the load.
    EXPECT_EQ(engine().record().events()[0].text, "particle description ToolComParti.plist not found");
}

// A huge file is refused unread, saying why.
TEST_F(ParticleFileTest, AFiftyMegabyteFileIsTooLargeNotUnreadable) {
    // The file starts as a good description and is then stretched to 50 * 1048576 = 52428800
    // bytes, the figure in the message. A finished effect can therefore only come from the size,
    // not from the beginning of the contents.
    write("huge.plist", kGravity);
    std::filesystem::resize_file(dir_ / "huge.plist", 50u << 20);
    ParticleEffect* effect = newParticleEffect(engine(), "huge.plist");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isFinished());
    ASSERT_EQ(logLines(), 1);
    EXPECT_EQ(engine().record().events()[0].text,
              "particle description huge.plist is too large: 52428800 bytes (at most 4194304)");
}

TEST_F(ParticleFileTest, AGoodFileIsReadSilently) {
    write("fountain.plist", kGravity);
    ParticleEffect* effect = newParticleEffect(engine(), "fountain.plist");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isEmitting());
    EXPECT_EQ(effect->description().maxParticles, 50);
    EXPECT_EQ(effect->positionType(), PositionType::Grouped);
    // No spark.png was written to the folder, yet the effect still has a picture that carries the
    // name.
    ASSERT_NE(effect->picture(), nullptr);
    EXPECT_EQ(effect->picture()->name, "spark.png");
    // Events about the absent picture would be no fault of the description, so only texts with
    // "particle" in them count. The temporary folder has that word in its own name, so an event
    // quoting the full path would fail here as well.
    for (const auto& e : engine().record().events()) {
        EXPECT_EQ(e.text.find("particle"), std::string::npos) << e.text;
    }
}

// --- the simulation, ticked by hand ------------------------------------------------------------------

// A plain description without variances: the particles follow known paths.
ParticleDescription exact(EmitterType type) {
    ParticleDescription d;
    d.emitterType = type;
    d.duration = -1;
    d.maxParticles = 10;
    d.life = 1;
    d.emissionRate = 10;
    d.angle = 90;
    d.speed = 100;
    d.maxRadius = 100;
    d.minRadius = 0;
    d.rotatePerSecond = 90;
    d.startSize = 10;
    d.endSize = 30;
    return d;
}

// Holds an effect in a parent node outside any scene, ticked by the test itself.
class ParticleSimTest : public ::testing::Test {
protected:
    // The order matters: the parent is kept and the effect added to it before the sweep, so that
    // both have an owner when the nursery lets go of new nodes. Only the last parent is
    // remembered, so call reset() before making another effect, or the first parent's keep() is
    // never matched.
    ParticleEffect* make(const ParticleDescription& d) {
        parent_ = eng::newNode(engine());
        parent_->keep();
        ParticleEffect* effect = newParticleEffect(engine(), d);
        parent_->add(effect);
        engine().nursery().sweep();
        return effect;
    }
    // Drops the effect made last.
    void reset() {
        // The null check allows repeated calls: tests reset in their loops and TearDown() does so
        // again, also after an ASSERT has left a test early. Pointers returned by make() must not
        // be used after this.
        if (parent_) parent_->letGo();
        parent_ = nullptr;
        engine().nursery().sweep();
    }
    void TearDown() override { reset(); }
    eng::Engine& engine() const { return engine_; }
    static void run(ParticleEffect* effect, int frames) {
        for (int i = 0; i < frames; ++i)
            effect->tick(kFrame);
    }
    mutable eng::Engine engine_;
    eng::Node* parent_ = nullptr;
};

TEST_F(ParticleSimTest, ParticlesFollowTheirEmitterKindsPaths) {
    // Gravity: straight up at 100 points a second; the size grows from 10 to 30 over the life.
    ParticleDescription d = exact(EmitterType::Gravity);
    d.maxParticles = 1;
    ParticleEffect* up = make(d);
    // The first birth is due at 0.1 s, about the sixth frame, and rounding may push it one frame
    // on. Waiting for it makes the age exact: one move at birth and five more, so y is 100 * 6 /
    // 60 = 10 and the size 10 + 20 * 0.1 = 12.
    while (up->particleCount() == 0)
        run(up, 1);  // born in its frame, and moved in it
    run(up, 5);
    ASSERT_EQ(up->particleCount(), 1u);
    EXPECT_NEAR(up->particlePosition(0).x, 0, 0.001);
    EXPECT_NEAR(up->particlePosition(0).y, 100 * 6 * kFrame, 0.001);
    EXPECT_NEAR(up->particles()[0].size, 10 + 20 * 6 * kFrame, 0.001);

    // Radius: from 100 points out towards the centre, turning 90 degrees a second.
    reset();
    d.emitterType = EmitterType::Radius;
    ParticleEffect* round = make(d);
    while (round->particleCount() == 0)
        run(round, 1);
    // Only the move of the birth frame has happened: the angle is 91.5 degrees and the radius
    // 98.33. The particle lies opposite to the angle, hence the minus signs, at about (2.57,
    // -98.30).
    double angle = (90 + 90 * kFrame) * M_PI / 180, radius = 100 - 100 * kFrame;
    EXPECT_NEAR(round->particlePosition(0).x, -std::cos(angle) * radius, 0.001);
    EXPECT_NEAR(round->particlePosition(0).y, -std::sin(angle) * radius, 0.001);
}

TEST_F(ParticleSimTest, TheSameSeedGivesTheSameParticles) {
    ParticleDescription d;
    ASSERT_TRUE(eng::parseParticleDescription(kGravity.data(), kGravity.size(), d, nullptr));
    d.textureFileName.clear();
    // The file's duration of 0.5 s would end the emission before the 45 frames, 0.75 s, are over.
    d.duration = -1;
    auto positions = [&](uint32_t seed) {
        // Reseeding comes before the effect is made, so that every draw it takes, from the first
        // on, belongs to the given seed.
        engine().effectRandom().reseed(seed);
        ParticleEffect* effect = make(d);
        run(effect, 45);
        std::vector<Point> out;
        for (size_t i = 0; i < effect->particleCount(); ++i)
            out.push_back(effect->particlePosition(i));
        reset();
        return out;
    };
    std::vector<Point> a = positions(7), b = positions(7), c = positions(8);
    ASSERT_NEAR(a.size(), 30.0, 1.0);  // 40 a second for 0.75 s, none dead yet
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// Effects draw from a stream of their own: however many particles an effect file asks for, the game's draws
// (the Serving stage's pauses) come out the same, and the effects' stream is not the game's sequence.
TEST_F(ParticleSimTest, EffectsLeaveTheGamesRandomStreamAlone) {
    ParticleDescription d;
    ASSERT_TRUE(eng::parseParticleDescription(kGravity.data(), kGravity.size(), d, nullptr));
    d.textureFileName.clear();
    d.duration = -1;
    for (int particles : {10, 400}) {
        SCOPED_TRACE(particles);
        // A separate engine for each count, hiding the fixture's engine(), so that its game stream
        // starts at the beginning.
        eng::Engine engine(eng::Settings{});
        d.maxParticles = particles;
        // The parser has already worked out the rate, and a new maximum does not change it. With a
        // life of 1.25 s this gives 8 a second for 10 particles and 320 for 400.
        d.emissionRate = particles / d.life;
        eng::Node* holder = eng::newNode(engine);
        holder->keep();
        ParticleEffect* effect = newParticleEffect(engine, d);
        holder->add(effect);
        run(effect, 60);
        EXPECT_GT(effect->particleCount(), 0u);
        // A second generator with the same seed shows what the game would draw if no effect had
        // run. The effect has to run before the comparison: a single draw taken from the game's
        // stream would shift the numbers.
        eng::Random game(engine.settings().seed);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(engine.random().next(), game.next());
        // The holder belongs to the local engine, out of reach of reset(), so it is let go and
        // swept here before that engine is destroyed.
        holder->letGo();
        engine.nursery().sweep();
    }
}

TEST_F(ParticleSimTest, LiveParticlesFollowTheEffectByPositionType) {
    struct Case {
        PositionType type;
        bool moveParent;    // move the effect's parent instead of the effect
        Point expectShift;  // of the particles in the world when what moves goes 200 to the right
    };
    const Case cases[] = {
        {PositionType::Free, false, {0, 0}},      {PositionType::Free, true, {0, 0}},
        {PositionType::Grouped, false, {200, 0}}, {PositionType::Grouped, true, {200, 0}},
        {PositionType::Relative, false, {0, 0}},  {PositionType::Relative, true, {200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " parent " << c.moveParent);
        ParticleDescription d = exact(EmitterType::Gravity);
        d.positionType = c.type;
        ParticleEffect* effect = make(d);
        parent_->setPosition(50, 20);
        effect->setPosition(100, 100);
        // 33 frames are 0.55 s, midway between the fifth birth and the sixth, so rounding cannot
        // change the count.
        run(effect, 33);
        ASSERT_EQ(effect->particleCount(), 5u);  // one every 0.1 s
        std::vector<Point> before;
        for (size_t i = 0; i < 5; ++i)
            before.push_back(effect->particleWorldPosition(i));
        EXPECT_NEAR(before[0].x, 150, 0.001);  // born where the effect was, in the world

        eng::Node* moved = c.moveParent ? parent_ : static_cast<eng::Node*>(effect);
        // Nothing is ticked between the two readings, so a shift comes from the move alone and not
        // from the particles' flight.
        moved->setPosition(moved->position() + Point(200, 0));
        for (size_t i = 0; i < 5; ++i) {
            Point now = effect->particleWorldPosition(i);
            EXPECT_NEAR(now.x - before[i].x, c.expectShift.x, 0.001);
            EXPECT_NEAR(now.y - before[i].y, c.expectShift.y, 0.001);
        }
        // New particles are born where the effect is now.
        effect->restart();
        // Eight frames, 0.13 s, cover the first birth but not the second, so a count of one also
        // proves that restart() dropped the five old particles. Its x is 50 + 100 + 200 = 350,
        // whichever node was moved.
        run(effect, 8);
        ASSERT_EQ(effect->particleCount(), 1u);
        EXPECT_NEAR(effect->particleWorldPosition(0).x, 350, 0.001);
        reset();
    }
}

TEST_F(ParticleSimTest, NeverHoldsMoreThanMaxParticles) {
    ParticleDescription d = exact(EmitterType::Gravity);
    d.life = 5;  // they outlive the emission of ten
    ParticleEffect* effect = make(d);
    // The capacity is noted before the first birth and compared at the end, so growing the storage
    // while running counts as a failure.
    const size_t capacity = effect->particles().capacity();
    effect->tick(1000);                      // a huge step emits only what fits
    EXPECT_EQ(effect->particleCount(), 0u);  // all ten died in it
    // 100 frames at ten a second would be 16 births, and with a life of 5 s none has died, so it
    // is the maximum that holds the count at ten.
    run(effect, 100);
    EXPECT_EQ(effect->particleCount(), 10u);
    EXPECT_EQ(effect->particles().capacity(), capacity);
}

// A gravity particle's step is the sum of its radial, tangential and gravity pulls, to the last bit:
// with or without radial and tangential acceleration, and with a gravity of -0 (whose sign the sum drops).
TEST_F(ParticleSimTest, GravityStepsAreTheFullSumToTheBit) {
    // Comparing doubles with == would take -0 and +0 for equal and miss a lost sign, so the raw
    // bits are compared.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    struct Case {
        Point gravity;
        double radialAccel, tangentialAccel, speed;
    };
    // Still particles (speed 0) keep the sign of a zero sum in their direction.
    const Case cases[] = {{{0, -480}, 0, 0, -40}, {{-0.0, -0.0}, 0, 0, 0},  {{-0.0, 5}, 0, 0, 0},
                          {{0, 0}, 0, 0, 0},      {{10, -300}, 5, -7, -40}, {{3, 25}, 0, 2, 40},
                          {{-0.0, -0.0}, 1, 0, 0}};
    for (const Case& c : cases) {
        ParticleDescription d = exact(EmitterType::Gravity);
        d.maxParticles = 6;
        // One birth a frame, so ten frames are enough for all six. With a life of 100 s none of
        // them dies, so an index means the same particle before and after a tick.
        d.emissionRate = 60;
        d.life = 100;
        d.angle = 0;
        // Directions all around and starting points spread on both axes give radial parts of
        // either sign, which decide the sign of the zero terms in the sum.
        d.angleVar = 180;
        d.sourcePositionVar = {20, 20};
        d.speed = c.speed;
        d.gravity = c.gravity;
        d.radialAccel = c.radialAccel;
        d.tangentialAccel = c.tangentialAccel;
        ParticleEffect* effect = make(d);
        run(effect, 10);
        ASSERT_EQ(effect->particleCount(), 6u);
        for (int frame = 0; frame < 30; ++frame) {
            // A copy taken before the tick, moved on by the plain formula and then compared with
            // what the effect did. It is taken afresh each frame, so a mismatch points to the
            // frame where it arose.
            std::vector<eng::Particle> expected = effect->particles();
            for (eng::Particle& p : expected) {
                Point radial;
                const double length = std::hypot(p.pos.x, p.pos.y);
                // A particle exactly at the origin has no direction, so its radial and tangential
                // parts stay zero instead of dividing by zero.
                if (length > 0) radial = p.pos * (1 / length);
                const Point tangential{-radial.y, radial.x};
                // The order of the additions is part of what is checked, since regrouping
                // floating-point terms can change the last bit. The zero terms count too: +0 added
                // to -0 gives +0, so leaving them out could let a minus sign through.
                const Point accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
                // The direction changes first and the position then uses the new one; swapping the
                // two lines would give different positions.
                p.dir += accel * kFrame;
                p.pos += p.dir * kFrame;
            }
            effect->tick(kFrame);
            for (size_t i = 0; i < expected.size(); ++i) {
                const eng::Particle& p = effect->particles()[i];
                ASSERT_EQ(bits(p.dir.x), bits(expected[i].dir.x)) << i << " " << frame;
                ASSERT_EQ(bits(p.dir.y), bits(expected[i].dir.y)) << i << " " << frame;
                ASSERT_EQ(bits(p.pos.x), bits(expected[i].pos.x)) << i << " " << frame;
                ASSERT_EQ(bits(p.pos.y), bits(expected[i].pos.y)) << i << " " << frame;
            }
        }
        reset();
    }
}

// --- the effect in a running scene -------------------------------------------------------------------

class ParticleSceneTest : public enginetest::EngineTest {
protected:
    // Counts its ticks.
    class CountingEffect : public ParticleEffect {
    public:
        // Tells whether the scene still calls the effect at all, which the particle count of a
        // finished effect could not show.
        int ticks = 0;
        void tick(double dt) override {
            ++ticks;
            ParticleEffect::tick(dt);
        }
    };
    CountingEffect* add(const ParticleDescription& d) {
        // The effect gets its own constant copy of the description, so a test may change d
        // afterwards without touching it.
        auto* effect =
            eng::makeNode<CountingEffect>(engine(), std::make_shared<const ParticleDescription>(d));
        layer()->add(effect, 100);
        return effect;
    }
};

TEST_F(ParticleSceneTest, AFinishedEffectStopsTicking) {
    boot();
    ParticleDescription d = exact(EmitterType::Gravity);
    d.duration = 0.5;
    d.life = 0.5;
    d.emissionRate = 20;
    CountingEffect* effect = add(d);
    EXPECT_TRUE(effect->isTicking());

    const double start = driver().time();
    // The limit of 5 s makes an effect that never ends fail the check below instead of hanging the
    // test.
    while (effect->isEmitting() && driver().time() - start < 5)
        driver().step();
    EXPECT_NEAR(driver().time() - start, 0.5, kFrame + 1e-9);  // emission ends after its duration
    EXPECT_GT(effect->particleCount(), 0u);

    while (effect->isTicking() && driver().time() - start < 5)
        driver().step();
    EXPECT_NEAR(driver().time() - start, 1.0, kFrame + 1e-9);  // the last one, born at 0.5 s, lived 0.5 s
    EXPECT_EQ(effect->particleCount(), 0u);
    EXPECT_TRUE(effect->isFinished());

    const int ticks = effect->ticks;
    driver().advance(1);
    EXPECT_EQ(effect->ticks, ticks);       // costs nothing any more
    EXPECT_EQ(effect->parent(), layer());  // and stays, unless asked to remove itself
}

TEST_F(ParticleSceneTest, StoppingActionsKeepsEmitting) {
    boot();
    CountingEffect* effect = add(exact(EmitterType::Gravity));
    effect->run(eng::moveBy(1, {100, 0}));
    driver().advance(0.25);
    effect->stopActions();
    // About two particles exist after 0.25 s. Their life of 1 s outlasts the test, so a higher
    // count later can only come from new births.
    const size_t count = effect->particleCount();
    driver().advance(0.25);
    EXPECT_TRUE(effect->isEmitting());
    EXPECT_GT(effect->particleCount(), count);
}

TEST_F(ParticleSceneTest, StopAndResetSystem) {
    boot();
    CountingEffect* effect = add(exact(EmitterType::Gravity));
    driver().advance(0.5);
    effect->stopEmitting();
    EXPECT_FALSE(effect->isEmitting());
    const size_t count = effect->particleCount();
    EXPECT_GT(count, 0u);
    driver().step();
    EXPECT_LE(effect->particleCount(), count);  // none are born any more
    // One second is a whole particle life, so even the youngest is gone and the effect no longer
    // ticks. That makes the restart below prove that it takes up ticking again as well as
    // emitting.
    driver().advance(1);
    EXPECT_FALSE(effect->isTicking());

    effect->restart();
    EXPECT_TRUE(effect->isEmitting());
    EXPECT_TRUE(effect->isTicking());
    driver().advance(0.5);
    EXPECT_GT(effect->particleCount(), 0u);
}

TEST_F(ParticleSceneTest, AutoRemovedEffectLeavesItsParentWhenFinished) {
    boot();
    ParticleDescription d = exact(EmitterType::Gravity);
    d.duration = 0.2;
    d.life = 0.3;
    CountingEffect* effect = add(d);
    effect->setRemoveWhenDone(true);
    ASSERT_EQ(layer()->children().size(), 1u);
    // Emission ends at 0.2 s and the last particle dies by 0.5 s, so 0.6 s leaves a margin of
    // several frames. The effect may be gone after this, so only the layer is looked at.
    driver().advance(0.6);
    EXPECT_TRUE(layer()->children().empty());

    // An effect whose file was missing goes at once.
    ParticleEffect* empty = newParticleEffect(engine(), "missing.plist");
    // This effect is finished before it joins the layer and never has a particle, so its removal
    // cannot hinge on a last one dying.
    empty->setRemoveWhenDone(true);
    layer()->add(empty);
    driver().step(2);
    EXPECT_TRUE(layer()->children().empty());
}

}  // namespace
