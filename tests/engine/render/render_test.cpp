#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input_delivery.h"
#include "engine/particles/particle_effect.h"
#include "engine/platform/event_record.h"
#include "engine/platform/fixed_step.h"
#include "engine/render/picture.h"
#include "engine/render/screenshot.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/view.h"
#include "tests/engine/engine_fixture.h"

#if PANIPURI_HAVE_SDL
#include "engine/backend/sdl/sdl_audio.h"
#include "engine/backend/sdl/sdl_window.h"
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using eng::Colour;
using eng::SoftwareRenderer;
using eng::TransitionKind;

constexpr Colour kBlack{0, 0, 0, 255};
constexpr Colour kRed{255, 0, 0, 255};
constexpr Colour kGreen{0, 255, 0, 255};
constexpr Colour kBlue{0, 0, 255, 255};
constexpr Colour kWhite{255, 255, 255, 255};

bool near(Colour a, Colour b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string str(Colour c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class RenderTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        boot();
        renderer_ = std::make_unique<SoftwareRenderer>(engine());
        engine().pictures().setFolders({dir_});
        // 4 x 4: red top left, green top right, blue bottom left, white bottom right (2 x 2 each).
        picture("quad.png", 4, 4, [](int x, int y) {
            if (y < 2) return x < 2 ? kRed : kGreen;
            return x < 2 ? kBlue : kWhite;
        });
        picture("white.png", 10, 10, [](int, int) { return kWhite; });
        picture("red.png", 10, 10, [](int, int) { return kRed; });
        picture("green.png", 10, 10, [](int, int) { return kGreen; });
    }
    void TearDown() override {
        renderer_.reset();
        enginetest::EngineTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Writes a picture of w x h pixels, (0, 0) at the top left.
    void picture(const std::string& name, int w, int h, const std::function<Colour(int, int)>& at) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Colour c = at(x, y);
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        ASSERT_TRUE(eng::writePng(dir_ + "/" + name, w, h, rgba.data()));
    }

    eng::Sprite* sprite(const std::string& name, double x, double y, eng::Node* parent = nullptr, int z = 0) {
        eng::Sprite* s = eng::newSprite(name);
        s->setPosition(x, y);
        (parent ? parent : layer())->add(s, z);
        return s;
    }

    const SoftwareRenderer& render() {
        renderer_->render();
        return *renderer_;
    }

    // Pixels that are not black, with y from the top.
    int lit() const {
        int n = 0;
        for (int y = 0; y < renderer_->height(); ++y)
            for (int x = 0; x < renderer_->width(); ++x)
                n += !near(renderer_->pixel(x, y), kBlack);
        return n;
    }

    std::string dir_;
    std::unique_ptr<SoftwareRenderer> renderer_;
};

// quad.png at (100, 200), anchor at its centre: design x 98..102, y 198..202, so pixel columns 98..101 and
// rows 566..569 from the top.
TEST_F(RenderTest, ASpriteShowsItsPixelsWhereItIsAndNowhereElse) {
    sprite("quad.png", 100, 200);
    const SoftwareRenderer& r = render();
    ASSERT_EQ(r.width(), 1024);
    ASSERT_EQ(r.height(), 768);
    EXPECT_TRUE(near(r.pixel(98, 566), kRed));
    EXPECT_TRUE(near(r.pixel(99, 567), kRed));
    EXPECT_TRUE(near(r.pixel(101, 566), kGreen));
    EXPECT_TRUE(near(r.pixel(98, 569), kBlue));
    EXPECT_TRUE(near(r.pixel(101, 569), kWhite));
    EXPECT_EQ(lit(), 16);
}

TEST_F(RenderTest, TheFrameFollowsTheViewAndStretchesTheDesignCanvasOverIt) {
    engine().director().view()->setFrameSize(512, 384);
    sprite("quad.png", 100, 200);
    const SoftwareRenderer& r = render();
    ASSERT_EQ(r.width(), 512);
    ASSERT_EQ(r.height(), 384);
    EXPECT_TRUE(near(r.pixel(49, 283), kRed));
    EXPECT_TRUE(near(r.pixel(50, 284), kWhite));
    EXPECT_EQ(lit(), 4);
}

TEST_F(RenderTest, RotationIsClockwiseAndScaleGrowsAboutTheAnchor) {
    eng::Sprite* s = sprite("quad.png", 100, 200);
    s->setRotation(90);
    const SoftwareRenderer& r = render();
    // Turned a quarter clockwise: the red top-left corner is now at the top right.
    EXPECT_TRUE(near(r.pixel(101, 566), kRed)) << str(r.pixel(101, 566));
    EXPECT_TRUE(near(r.pixel(98, 566), kBlue));
    EXPECT_TRUE(near(r.pixel(101, 569), kGreen));
    EXPECT_TRUE(near(r.pixel(98, 569), kWhite));
    EXPECT_EQ(lit(), 16);

    s->setRotation(0);
    s->setScale(2);
    render();
    EXPECT_EQ(lit(), 64);
    EXPECT_TRUE(near(renderer_->pixel(96, 564), kRed));
    EXPECT_TRUE(near(renderer_->pixel(103, 571), kWhite));
}

TEST_F(RenderTest, OpacityBlendsOverWhatIsBelow) {
    layer()->add(eng::newColourLayer(kBlue));
    eng::Sprite* s = sprite("white.png", 500, 400);
    s->setZOrder(1);
    s->setOpacity(128);
    render();
    const Colour c = renderer_->pixel(500, 368);
    EXPECT_TRUE(near(c, {128, 128, 255, 255}, 1)) << str(c);
    EXPECT_TRUE(near(renderer_->pixel(10, 10), kBlue));

    s->setOpacity(0);
    render();
    EXPECT_TRUE(near(renderer_->pixel(500, 368), kBlue));
}

TEST_F(RenderTest, ZOrderDecidesWhatIsOnTop) {
    // Added first but higher: green covers red.
    sprite("green.png", 300, 300, nullptr, 1);
    sprite("red.png", 304, 300, nullptr, 0);
    // A child below z-order 0 is drawn before its parent, one of 0 and up after it.
    eng::Sprite* parent = sprite("white.png", 600, 300);
    sprite("red.png", 5, 5, parent, -1);
    eng::Sprite* over = sprite("green.png", 5, 5, parent, 0);
    over->setPosition(5, 5);
    const SoftwareRenderer& r = render();
    EXPECT_TRUE(near(r.pixel(301, 468), kGreen));
    EXPECT_TRUE(near(r.pixel(308, 468), kRed));
    EXPECT_TRUE(near(r.pixel(600, 468), kGreen));  // the z-0 child over the parent
    parent->remove(over);
    render();
    EXPECT_TRUE(near(r.pixel(600, 468), kWhite));  // the parent over its z -1 child
}

TEST_F(RenderTest, AHiddenNodeDrawsNothingNorDoChildren) {
    eng::Sprite* s = sprite("white.png", 500, 400);
    sprite("red.png", 30, 30, s);
    s->setVisible(false);
    render();
    EXPECT_EQ(lit(), 0);
    s->setVisible(true);
    render();
    EXPECT_EQ(lit(), 200);
}

TEST_F(RenderTest, AMissingOrUndecodablePictureDrawsNothing) {
    std::FILE* f = std::fopen((dir_ + "/broken.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A PNG header that promises 8 x 8 pixels, and nothing after it.
    const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H',
                                    'D',  'R', 0,   0,   0,    8,    0,    0,    0, 8, 8, 6,  0,   0};
    std::fwrite(header, 1, sizeof header, f);
    std::fclose(f);
    sprite("broken.png", 500, 400);
    sprite("nowhere.png", 500, 400);
    render();
    EXPECT_EQ(lit(), 0);
}

TEST_F(RenderTest, TheDirectorDrawsThroughAnAttachedRendererEveryFrame) {
    sprite("quad.png", 100, 200);
    engine().director().setRenderer(renderer_.get());
    driver().step(3);
    engine().director().setRenderer(nullptr);
    EXPECT_EQ(renderer_->framesRendered(), 3u);
    EXPECT_EQ(lit(), 16);
}

TEST_F(RenderTest, ParticlesDrawAsSmallColouredQuadsWhereTheyLive) {
    eng::ParticleDescription d;
    d.positionType = eng::PositionType::Grouped;
    d.maxParticles = 20;
    d.emissionRate = 20;
    d.life = 10;
    d.startSize = 8;
    d.endSize = 8;
    d.startColor = d.endColor = {0, 1, 0, 1};
    eng::ParticleEffect* effect = eng::newParticleEffect(d);
    ASSERT_NE(effect, nullptr);
    effect->setPosition(700, 100);
    layer()->add(effect);
    driver().step(30);
    ASSERT_GT(effect->particleCount(), 0u);
    render();
    EXPECT_TRUE(near(renderer_->pixel(700, 668), kGreen)) << str(renderer_->pixel(700, 668));
    EXPECT_EQ(lit(), 64);
}

TEST_F(RenderTest, AScreenshotIsAPngOfTheFrameTopRowFirst) {
    sprite("quad.png", 100, 200);
    const std::string path = dir_ + "/shot.png";
    ASSERT_TRUE(eng::saveScreenshot(engine(), path));
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    auto at = [&](int x, int y) {
        const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 4;
        return Colour{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(98, 566), kRed));
    EXPECT_TRUE(near(at(101, 569), kWhite));
    EXPECT_EQ(at(98, 566).a, 255);
    EXPECT_TRUE(near(at(0, 0), kBlack));
    stbi_image_free(data);

    EXPECT_FALSE(eng::saveScreenshot(engine(), dir_ + "/no/such/folder/shot.png"));
}

// Halfway through a one-second transition from a white scene to a red one.
struct TransitionCase {
    TransitionKind kind;
    double at;  // seconds into the transition
    struct Probe {
        int x, y;  // pixels, y from the top
        Colour colour;
    };
    std::vector<Probe> probes;
};

class TransitionRenderTest : public RenderTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionRenderTest, ShowsBothScenesAsTheTransitionMixesThem) {
    const TransitionCase& c = GetParam();
    layer()->add(eng::newColourLayer(kWhite));
    eng::Scene* next = eng::newScene();
    next->add(eng::newColourLayer(kRed));
    engine().director().switchTo(next, c.kind, 1.0);
    driver().step();  // the transition starts at the end of this frame
    ASSERT_TRUE(engine().director().inTransition());
    driver().advance(c.at);
    ASSERT_TRUE(engine().director().inTransition());
    render();
    for (const auto& p : c.probes)
        EXPECT_TRUE(near(renderer_->pixel(p.x, p.y), p.colour, 2))
            << "at (" << p.x << ", " << p.y << "): " << str(renderer_->pixel(p.x, p.y)) << " not "
            << str(p.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TransitionRenderTest,
    ::testing::Values(
        // Through black: black at the midpoint, the old scene darkening before, the new one brightening
        // after.
        TransitionCase{
            TransitionKind::ThroughBlack, 0.5, {{0, 0, kBlack}, {512, 384, kBlack}, {1023, 767, kBlack}}},
        TransitionCase{TransitionKind::ThroughBlack, 0.25, {{512, 384, {128, 128, 128, 255}}}},
        TransitionCase{TransitionKind::ThroughBlack, 0.75, {{512, 384, {128, 0, 0, 255}}}},
        TransitionCase{
            TransitionKind::Blend, 0.5, {{0, 0, {255, 128, 128, 255}}, {900, 700, {255, 128, 128, 255}}}},
        // The top rows have gone, the bottom ones still show the old scene.
        TransitionCase{TransitionKind::TilesTopDown, 0.5, {{512, 5, kRed}, {512, 760, kWhite}}},
        // A centred rectangle of half the window: the new scene in it, or the old one.
        TransitionCase{
            TransitionKind::GrowFromCentre, 0.5, {{512, 384, kRed}, {300, 200, kRed}, {200, 100, kWhite}}},
        TransitionCase{
            TransitionKind::ShrinkToCentre, 0.5, {{512, 384, kWhite}, {300, 200, kWhite}, {200, 100, kRed}}},
        // A quarter turn clockwise from twelve o'clock: the top-right quarter is new.
        TransitionCase{
            TransitionKind::ClockWipe,
            0.25,
            {{900, 100, kRed}, {520, 10, kRed}, {500, 10, kWhite}, {900, 700, kWhite}, {100, 100, kWhite}}},
        // Three quarters round: only the top-left quarter is still old.
        TransitionCase{TransitionKind::ClockWipe,
                       0.75,
                       {{900, 100, kRed},
                        {900, 700, kRed},
                        {100, 700, kRed},
                        {10, 390, kRed},
                        {100, 100, kWhite},
                        {500, 10, kWhite}}}));

// --- the window's path into the game ------------------------------------------------------------------

// Notes where its touches land, in design points.
class TouchNotes : public eng::Layer {
public:
    std::vector<std::string> notes;
    bool touchDown(eng::Touch* t) override {
        notes.push_back(at("began", t));
        return true;
    }
    void touchMove(eng::Touch* t) override { notes.push_back(at("moved", t)); }
    void touchUp(eng::Touch* t) override { notes.push_back(at("ended", t)); }
    void keyUp(eng::KeyCode code) override {
        notes.push_back("key " + std::to_string(static_cast<int>(code)));
    }
    static std::string at(const char* what, const eng::Touch* t) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %.1f %.1f from %.1f %.1f", what, t->point().x, t->point().y,
                      t->startPoint().x, t->startPoint().y);
        return buf;
    }
};

class InputDeliveryTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        boot();
        notes_ = eng::makeNode<TouchNotes>();
        notes_->setTouchSwitch(true);
        notes_->setKeySwitch(true);
        layer()->add(notes_);
        driver().step();
    }
    std::vector<eng::RecordedEvent> inputs() const {
        std::vector<eng::RecordedEvent> out;
        for (const auto& e : driver_->events())
            if (e.kind == eng::EventKind::Input) out.push_back(e);
        return out;
    }
    TouchNotes* notes_ = nullptr;
};

TEST_F(InputDeliveryTest, WindowPixelsBecomeDesignPointsThroughTheView) {
    // A frame twice the design size: pixel (200, 568) is design (100, 100).
    engine().director().view()->setFrameSize(2048, 1536);
    eng::Point design;
    EXPECT_TRUE(eng::deliverTouch(engine(), eng::TouchPhase::Began, {200, 1336}, &design));
    EXPECT_EQ(design, eng::Point(100, 100));
    eng::deliverTouch(engine(), eng::TouchPhase::Moved, {400, 1136});
    eng::deliverTouch(engine(), eng::TouchPhase::Ended, {400, 1136});
    EXPECT_TRUE(eng::deliverKey(engine(), 6));
    EXPECT_EQ(notes_->notes, (std::vector<std::string>{"began 100.0 100.0 from 100.0 100.0",
                                                       "moved 200.0 200.0 from 100.0 100.0",
                                                       "ended 200.0 200.0 from 100.0 100.0", "key 6"}));
    const auto in = inputs();
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[0].text, "down");
    EXPECT_EQ(in[1].text, "move");
    EXPECT_EQ(in[2].text, "up");
    EXPECT_EQ(in[3].text, "key");
    EXPECT_EQ(in[3].value, 6);
    EXPECT_DOUBLE_EQ(in[1].x, 200);
    EXPECT_DOUBLE_EQ(in[1].y, 200);
    EXPECT_TRUE(in[2].flag);
}

TEST_F(InputDeliveryTest, NothingIsDeliveredWhilePausedButItIsRecorded) {
    engine().director().pause();
    EXPECT_FALSE(eng::deliverTouch(engine(), eng::TouchPhase::Began, {100, 100}));
    EXPECT_FALSE(eng::deliverKey(engine(), 6));
    engine().director().resume();
    EXPECT_TRUE(notes_->notes.empty());
    const auto in = inputs();
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in[0].flag);
    EXPECT_FALSE(in[1].flag);
}

TEST(FixedStepTest, SpendsRealTimeInWholeFramesAndDropsALongStall) {
    eng::FixedStep clock(1.0 / 60, 4);
    EXPECT_EQ(clock.advance(0.010), 0);
    EXPECT_EQ(clock.advance(0.010), 1);  // 20 ms: one frame, 3.3 ms left over
    EXPECT_EQ(clock.advance(1.0 / 60), 1);
    EXPECT_EQ(clock.advance(3.0 / 60), 3);
    EXPECT_NEAR(clock.untilNext(), 1.0 / 60 - 0.02 + 1.0 / 60, 1e-9);
    // A two-second stall: capped, and the backlog is not carried into the next frames.
    EXPECT_EQ(clock.advance(2.0), 4);
    EXPECT_EQ(clock.advance(0.001), 0);
    // Sixty displayed frames of exactly one interval step sixty frames, with no drift.
    eng::FixedStep exact(0.016666668f, 5);
    int steps = 0;
    for (int i = 0; i < 600; ++i)
        steps += exact.advance(0.016666668f);
    EXPECT_EQ(steps, 600);
    EXPECT_EQ(exact.advance(-1), 0);
}

#if PANIPURI_HAVE_SDL
// Needs a display (a virtual one will do: Xvfb). It runs in a child process, which leaves without the leak
// check: the system's display libraries keep a few allocations of their own until the process ends.
TEST_F(RenderTest, TheWindowShowsTheFrameStretchedOverIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    // A red rectangle over the top-left quarter of the design canvas.
    eng::ColourLayer* red = eng::newColourLayer(kRed, 512, 384);
    red->setPosition(0, 384);
    layer()->add(red);
    auto check = [this]() -> std::string {
        eng::SdlWindow window;
        window.attach(engine());
        std::string error;
        if (!window.open(&error, 512, 384)) return "cannot open: " + error;
        if (window.pixelSize() != eng::Size(512, 384)) return "not 512 x 384";
        window.present();
        std::vector<eng::WindowInput> input;
        if (!window.pollEvents(input)) return "closing at once";
        eng::PixelBuffer shown;
        if (!window.readPixels(shown) || shown.width != 512 || shown.height != 384) return "nothing shown";
        // The frame is stretched to half its size: the rectangle covers the window's top-left quarter.
        const struct {
            int x, y;
            Colour colour;
        } probes[] = {{100, 100, kRed}, {250, 180, kRed}, {400, 100, kBlack}, {100, 300, kBlack}};
        for (const auto& p : probes) {
            const uint8_t* px = shown.at(p.x, p.y);
            const Colour c{px[0], px[1], px[2], 255};
            if (!near(c, p.colour, 8))
                return "at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": " + str(c);
        }
        window.close();
        return window.isOpen() ? "still open" : "";
    };
    EXPECT_EXIT(
        {
            const std::string problem = check();
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A short mono WAV, named as the game names its sounds.
std::string writeSound(const std::string& dir) {
    const std::string path = dir + "/Tap.mp3";
    const uint32_t rate = 8000, samples = 8000;  // one second
    std::vector<uint8_t> wav;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(static_cast<uint8_t>(v));
        wav.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF"), u32(36 + samples), tag("WAVE");
    tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8);
    tag("data"), u32(samples);
    for (uint32_t i = 0; i < samples; ++i)
        wav.push_back(static_cast<uint8_t>(i % 16 < 8 ? 96 : 160));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    return path;
}

// Both in child processes: SDL's audio state is the process's.
TEST_F(RenderTest, TheMixerPlaysLoadsOncePausesAndResumes) {
    const std::string sound = writeSound(dir_);
    ASSERT_FALSE(sound.empty());
    auto check = [&]() -> std::string {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        eng::SdlAudioBackend audio;
        if (!audio.isOpen()) return "no mixer on the dummy driver";
        audio.play(1, sound, true, 1, -0.5f, 0.5f);
        audio.play(2, sound, false, 1, 0, 1);
        audio.play(3, dir_ + "/nothing.mp3", false, 1, 0, 1);  // logged, plays nothing
        audio.play(4, "", false, 1, 0, 1);                     // not in the asset folders
        if (audio.playingEffects() != 2) return "playing " + std::to_string(audio.playingEffects());
        audio.setEffectVolume(0.25f);
        audio.pauseEffects();
        audio.resumeEffects();
        audio.pauseMusic();
        audio.resumeMusic();  // no music: nothing happens
        audio.setMusicVolume(0.5f);
        return "";
    };
    EXPECT_EXIT(
        {
            const std::string problem = check();
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RenderTest, WithoutAnAudioDeviceTheMixerSaysSoOnceAndPlaysNothing) {
    const std::string sound = writeSound(dir_);
    auto check = [&]() -> std::string {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        eng::SdlAudioBackend audio;
        if (audio.isOpen()) return "opened a device that is not there";
        audio.play(1, sound, false, 1, 0, 1);
        audio.setEffectVolume(0.5f);
        audio.resumeMusic();
        int said = 0;
        for (const std::string& line : driver().logLines())
            said += line.find("no audio device") == 0;
        return said == 1 ? "" : "said " + std::to_string(said) + " times";
    };
    EXPECT_EXIT(
        {
            const std::string problem = check();
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
