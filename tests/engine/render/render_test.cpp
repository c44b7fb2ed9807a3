#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/picture_codec.h"
#include "engine/base/event_record.h"
#include "engine/particles/particle_effect.h"
#include "engine/render/band_pool.h"
#include "engine/render/quad_renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/button.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/scene/view.h"
#include "tests/engine/engine_fixture.h"

#if PANIPURI_HAVE_SDL
#include <SDL.h>

#include "engine/backend/sdl/sdl_window.h"
#endif

#include "tests/support/child_check.h"
#include "tests/support/colours.h"
#include "tests/support/png_files.h"
#include "tests/support/stb_image_reader.h"

namespace {

using eng::Colour;
using eng::SoftwareRenderer;
using eng::TransitionKind;
using testsupport::kBlack;
using testsupport::kBlue;
using testsupport::kGreen;
using testsupport::kRed;
using testsupport::kWhite;
using testsupport::near;
using testsupport::str;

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
        testsupport::writePicture(dir_ + "/" + name, w, h, at);
    }

    eng::Sprite* sprite(const std::string& name, double x, double y, eng::Node* parent = nullptr, int z = 0) {
        eng::Sprite* s = eng::newSprite(engine(), name);
        s->setPosition(x, y);
        (parent ? parent : layer())->add(s, z);
        return s;
    }

    // A busy scene: pictures scaled, turned and faded, translucent colour layers, additive particles.
    void busyScene(eng::Node* parent) {
        eng::Sprite* big = sprite("quad.png", 200, 300, parent);
        big->setScale(40);
        eng::Sprite* turned = sprite("white.png", 620, 420, parent);
        turned->setScale(12);
        turned->setRotation(30);
        sprite("green.png", 800, 600, parent)->setScale(15);
        eng::Sprite* faded = sprite("red.png", 820, 620, parent);
        faded->setScale(15);
        faded->setOpacity(128);
        eng::ColourLayer* veil = eng::newColourLayer(engine(), {0, 0, 255, 100}, 300, 200);
        veil->setPosition(100, 500);
        parent->add(veil);
        eng::ParticleDescription d;
        d.maxParticles = 60;
        d.emissionRate = 60;
        d.life = 10;
        d.angleVar = 180;
        d.speed = 60;
        d.startSize = d.endSize = 24;
        d.startSpin = 45;
        d.startColor = d.endColor = {1, 0.5, 0.2, 0.6};
        d.blendDestination = 1;  // additive
        eng::ParticleEffect* effect = eng::newParticleEffect(engine(), d);
        effect->setPosition(512, 200);
        parent->add(effect);
    }

    // Starts a one-second transition of `kind` to a green scene with a big quad in its middle; the
    // transition starts at the end of the frame stepped here.
    void switchToPlainScene(TransitionKind kind) {
        eng::Scene* next = eng::newScene(engine());
        next->add(eng::newColourLayer(engine(), {40, 160, 90, 255}));
        eng::Sprite* s = eng::newSprite(engine(), "quad.png");
        s->setPosition(512, 384);
        s->setScale(60);
        next->add(s);
        engine().director().switchTo(next, kind, 1.0);
        driver().step();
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
    layer()->add(eng::newColourLayer(engine(), kBlue));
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
    testsupport::writePngHeader(dir_ + "/broken.png", 8, 8);  // 8 x 8 pixels promised, and nothing after
    sprite("broken.png", 500, 400);
    sprite("nowhere.png", 500, 400);
    render();
    EXPECT_EQ(lit(), 0);
}

// Quads far off the frame or of absurd sizes (a particle flung at 1e6 points a second) are culled or
// clamped to the frame in double precision, never converted to an int that cannot hold them.
TEST_F(RenderTest, QuadsFarOffOrHugeAreCulledOrClampedToTheFrame) {
    struct Case {
        double x, y, scale;
        int lit;
    };
    const Case cases[] = {{1e300, 1e300, 1, 0},         {-1e300, 400, 1, 0},         {500, -1e18, 1, 0},
                          {512, 384, 1e15, 1024 * 768}, {2e9, 2e9, 1e9, 1024 * 768}, {512, 384, 1e300, 0}};
    eng::Sprite* s = sprite("white.png", 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " x" + std::to_string(c.scale));
        s->setPosition(c.x, c.y);
        s->setScale(c.scale);
        render();
        EXPECT_EQ(lit(), c.lit);
    }
}

// A sprite keeps its picture when the search folders change or the picture cache is cleared: the picture
// is looked up again in place and drawn from its new file.
TEST_F(RenderTest, NewFoldersOrAClearedCacheKeepSpritesPicturesValid) {
    eng::Sprite* s = sprite("red.png", 500, 400);
    const eng::Picture* before = s->picture();
    render();
    EXPECT_TRUE(near(renderer_->pixel(500, 368), kRed));
    const std::string other = dir_ + "/other";
    std::filesystem::create_directory(other);
    const std::string saved = dir_;
    dir_ = other;
    picture("red.png", 10, 10, [](int, int) { return kGreen; });
    dir_ = saved;
    engine().pictures().setFolders({other});
    EXPECT_EQ(s->picture(), before);
    EXPECT_EQ(engine().pictures().get("red.png"), before);
    render();
    EXPECT_TRUE(near(renderer_->pixel(500, 368), kGreen));
    engine().pictures().setFolders({dir_ + "/nowhere"});
    engine().pictures().clear();
    EXPECT_FALSE(s->picture()->found);
    render();
    EXPECT_EQ(lit(), 0);
}

// At a scene change the decoded pictures of the screen that went are let go.
TEST_F(RenderTest, ASceneChangeLetsGoOfPicturesTheNewSceneDoesNotDraw) {
    sprite("red.png", 100, 100);
    sprite("green.png", 300, 100);
    render();
    EXPECT_EQ(renderer_->cachedPictures(), 2u);
    eng::Scene* next = eng::newScene(engine());
    eng::Sprite* kept = eng::newSprite(engine(), "green.png");
    kept->setPosition(500, 400);
    next->add(kept);
    engine().director().switchTo(next);
    driver().step(2);
    render();
    EXPECT_EQ(renderer_->cachedPictures(), 1u);
    EXPECT_TRUE(near(renderer_->pixel(500, 368), kGreen));
}

// Told to keep some, the renderer keeps the pictures a scene change lets go while they fit: the one drawn
// last first.
TEST_F(RenderTest, ASceneChangeKeepsThePicturesLetGoThatFitTheBudget) {
    struct Case {
        size_t bytes;
        size_t held;
    };
    // red.png and green.png are one distinct row each (40 bytes); blue.png, drawn in the frame before, is
    // kept before red.png.
    for (const Case c : {Case{0, 1}, Case{40, 2}, Case{79, 2}, Case{80, 3}}) {
        SCOPED_TRACE(c.bytes);
        renderer_ = std::make_unique<SoftwareRenderer>(engine());
        renderer_->keepLetGoPictures(c.bytes);
        picture("blue.png", 10, 10, [](int, int) { return kBlue; });
        eng::Scene* first = eng::newScene(engine());
        eng::Layer* l = eng::newLayer(engine());
        first->add(l);
        eng::Sprite* r = eng::newSprite(engine(), "red.png");
        r->setPosition(100, 100);
        l->add(r);
        engine().director().switchTo(first);
        driver().step(2);
        render();
        eng::Sprite* b = eng::newSprite(engine(), "blue.png");
        b->setPosition(300, 100);
        l->add(b);
        driver().step(1);
        render();
        l->remove(r);
        driver().step(1);
        render();
        eng::Scene* next = eng::newScene(engine());
        eng::Sprite* g = eng::newSprite(engine(), "green.png");
        g->setPosition(500, 400);
        next->add(g);
        engine().director().switchTo(next);
        driver().step(2);
        render();
        EXPECT_EQ(renderer_->cachedPictures(), c.held);
    }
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
    eng::ParticleEffect* effect = eng::newParticleEffect(engine(), d);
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

// A picture's rows of alpha 0 at either end are skipped and its opaque rows copied: each kind of row, drawn
// one to one and stretched, blends exactly as a texel at a time would. Rows from the top: all alpha 0;
// alpha 0 at both ends around opaque green; opaque blue throughout; half-alpha white between alpha-0 ends.
TEST_F(RenderTest, TransparentEndsAndOpaqueRowsDrawAsEveryTexelWould) {
    picture("rows.png", 8, 4, [](int x, int y) -> Colour {
        switch (y) {
            case 0:
                return {9, 9, 9, 0};
            case 1:
                return x >= 2 && x < 6 ? kGreen : Colour{200, 200, 200, 0};
            case 2:
                return kBlue;
            default:
                return x >= 1 && x < 7 ? Colour{255, 255, 255, 128} : Colour{7, 7, 7, 0};
        }
    });
    layer()->add(eng::newColourLayer(engine(), kRed));
    const Colour pink{255, 128, 128, 255};  // half white over red
    // Stretched, whole, and cut by the frame's right edge (the picture's last column left out).
    const struct { double scale, x; } placings[] = {{1, 512}, {3, 512}, {1, 1024 - 3}};
    for (const auto& placing : placings) {
        const double scale = placing.scale;
        eng::Sprite* s = sprite("rows.png", placing.x, 384);
        s->setScale(scale);
        render();
        s->setVisible(false);
        // Pixel (column, row) of the picture, at its centre.
        auto at = [&](double x, double y) {
            return renderer_->pixel(static_cast<int>(placing.x + (x - 4 + 0.5) * scale),
                                    static_cast<int>(384 + (y - 2 + 0.5) * scale));
        };
        const struct {
            int x, y;
            Colour colour;
        } probes[] = {{0, 0, kRed},   {7, 0, kRed}, {1, 1, kRed},  {2, 1, kGreen},
                      {5, 1, kGreen}, {6, 1, kRed}, {0, 2, kBlue}, {7, 2, kBlue},
                      {0, 3, kRed},   {1, 3, pink}, {6, 3, pink},  {7, 3, kRed}};
        for (const auto& p : probes) {
            const Colour c = at(p.x, p.y);
            if (placing.x + (p.x - 4 + 0.5) * scale >= 1024) continue;
            EXPECT_TRUE(near(c, p.colour)) << "scale " << scale << " at " << placing.x << ", texel (" << p.x
                                           << ", " << p.y << "): " << str(c);
            EXPECT_EQ(c.a, 255);
        }
    }
}

// Drawn in bands of rows on a band pool's threads, a frame has the same pixels as drawn on one thread:
// pictures scaled, turned and faded, translucent colour, additive particles, and each kind of transition.
TEST_F(RenderTest, AFrameDrawnInBandsOnThreadsIsTheFrameDrawnAlone) {
    busyScene(layer());
    driver().step(30);

    SoftwareRenderer banded(engine());
    banded.setBandPool(std::make_shared<eng::BandPool>(3));
    auto same = [&](const char* what) {
        renderer_->render();
        banded.render();
        EXPECT_EQ(banded.frame().pixels, renderer_->frame().pixels) << what;
    };
    same("a scene");
    for (TransitionKind kind :
         {TransitionKind::ThroughBlack, TransitionKind::Blend, TransitionKind::TilesTopDown,
          TransitionKind::GrowFromCentre, TransitionKind::ClockWipe}) {
        switchToPlainScene(kind);
        driver().advance(0.3);
        ASSERT_TRUE(engine().director().inTransition());
        same("a transition");
        driver().advance(1);
    }
}

// A screenshot is drawn strip by strip, without a framebuffer, on the pool by the writer's thread, and the
// strips that draw what they drew in the last one keep their bytes: frame after frame, its pixels are those
// of the frame drawn whole (an opaque frame, written as RGB), as particles move, a sprite moves or takes
// another picture, through a transition, and at another frame size.
TEST_F(RenderTest, AScreenshotDrawnInStripsIsTheFrameDrawnWhole) {
    busyScene(layer());
    eng::Sprite* still = sprite("green.png", 900, 100);
    still->setScale(10);
    driver().step(10);
    engine().offscreen().setBandPool(std::make_shared<eng::BandPool>(3));
    eng::ScreenshotWriter writer;
    int shots = 0;
    auto same = [&](const std::string& what) {
        const std::string path = dir_ + "/strips" + std::to_string(shots++) + ".png";
        ASSERT_TRUE(writer.write(engine(), path)) << what;
        render();  // while the writer's thread writes the file
        ASSERT_EQ(writer.finish(), 0) << what;
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
        ASSERT_NE(data, nullptr) << what;
        const std::vector<uint8_t> written(data, data + static_cast<size_t>(w) * h * 4);
        stbi_image_free(data);
        EXPECT_EQ(n, 3) << what;
        EXPECT_EQ(w, renderer_->width()) << what;
        EXPECT_EQ(h, renderer_->height()) << what;
        EXPECT_TRUE(written == renderer_->frame().pixels) << what;
    };
    same("the first");
    same("the same frame again");
    driver().step(5);
    same("the particles moved");
    still->setPosition(900, 40);  // within the first strip, and out of it into the frame's edge
    same("a sprite moved");
    still->setPicture("red.png");
    same("a sprite took another picture");
    switchToPlainScene(TransitionKind::Blend);
    driver().advance(0.4);
    ASSERT_TRUE(engine().director().inTransition());
    same("a transition");
    driver().advance(1);
    same("after the transition");
    same("after the transition, again");
    engine().director().view()->setFrameSize(512, 300);
    same("another frame size");
}

// A sprite's clear rows (its picture's rows of alpha 0 at either end) are rows it does not draw: when it
// moves, the rows only they cover compare the same, and a screenshot keeps them.
TEST_F(RenderTest, ASpritesClearRowsAreNotRowsItDraws) {
    picture("margin.png", 10, 10, [](int, int y) { return y < 5 ? Colour{0, 0, 0, 0} : kRed; });
    eng::Sprite* s = sprite("margin.png", 500, 400);
    s->setScale(10);  // frame rows 318 to 418: clear above 368, red below
    driver().step(1);
    SoftwareRenderer::WalkedFrame before, after;
    renderer_->walk(before);
    SoftwareRenderer::QuadRecord record;
    record.hold(before);
    s->setPosition(520, 400);
    driver().step(1);
    renderer_->walk(after);
    EXPECT_TRUE(record.drawsTheSame(after, 310, 366));
    EXPECT_FALSE(record.drawsTheSame(after, 370, 416));
    render();
    EXPECT_TRUE(near(renderer_->pixel(520, 400), kRed));
    EXPECT_TRUE(near(renderer_->pixel(520, 330), kBlack));
}

// Screenshots handed over one after another, faster than they are written (the next drawn while the last
// is), are each their own frame, in files written in order; a file that cannot be opened between two
// leaves the strips the next one keeps as they were.
TEST_F(RenderTest, ScreenshotsHandedOverOneAfterAnotherAreEachTheirOwnFrame) {
    busyScene(layer());
    eng::Sprite* still = sprite("green.png", 900, 100);
    still->setScale(10);
    driver().step(10);
    engine().offscreen().setBandPool(std::make_shared<eng::BandPool>(3));
    eng::ScreenshotWriter writer;
    const std::function<void()> changes[] = {
        [] {},
        [] {},  // the same frame again
        [this] { driver().step(5); },
        [still] { still->setPosition(900, 40); },
        [&] {
            EXPECT_FALSE(writer.write(engine(), dir_ + "/nowhere/shot.png"));
            still->setPicture("red.png");
        },
        [this] { engine().director().view()->setFrameSize(512, 300); },
        [] {},
    };
    std::vector<eng::PixelBuffer> frames;
    for (const auto& change : changes) {
        change();
        ASSERT_TRUE(writer.write(engine(), dir_ + "/shot" + std::to_string(frames.size()) + ".png"));
        render();
        frames.push_back(renderer_->frame());
    }
    ASSERT_EQ(writer.finish(), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string path = dir_ + "/shot" + std::to_string(i) + ".png";
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
        ASSERT_NE(data, nullptr) << i;
        const std::vector<uint8_t> written(data, data + static_cast<size_t>(w) * h * 4);
        stbi_image_free(data);
        EXPECT_EQ(w, frames[i].width) << i;
        EXPECT_EQ(h, frames[i].height) << i;
        EXPECT_TRUE(written == frames[i].pixels) << i;
    }
}

// Pictures met for the first time are decoded side by side on the pool's threads: those that cannot be are
// logged in the order the tree meets them, once each, on the game thread; a sprite of one draws nothing and
// a particle effect with one draws squares of its colour, as when drawn alone.
TEST_F(RenderTest, PicturesDecodedSideBySideFailInTheOrderMetAndDrawAsAlone) {
    testsupport::writeFilteredPng(dir_ + "/cut.png", 40, 30, 4, {1}, 300, false);
    testsupport::writeFilteredPng(dir_ + "/garbled.png", 40, 30, 4, {1}, SIZE_MAX, true);
    sprite("red.png", 200, 200)->setScale(20);
    sprite("garbled.png", 400, 200)->setScale(5);
    sprite("white.png", 600, 200)->setScale(20);
    sprite("cut.png", 800, 200)->setScale(5);
    eng::ParticleDescription d;
    d.positionType = eng::PositionType::Grouped;
    d.maxParticles = 20;
    d.emissionRate = 20;
    d.life = 10;
    d.startSize = d.endSize = 8;
    d.startColor = d.endColor = {0, 1, 0, 1};
    d.textureFileName = "cut.png";
    eng::ParticleEffect* effect = eng::newParticleEffect(engine(), d);
    ASSERT_NE(effect, nullptr);
    effect->setPosition(700, 500);
    layer()->add(effect);
    driver().step(30);

    SoftwareRenderer banded(engine());
    banded.setBandPool(std::make_shared<eng::BandPool>(3));
    banded.render();
    banded.render();  // known by now: nothing is decoded or logged again
    std::vector<std::string> failures;
    for (const std::string& line : driver().logLines())
        if (line.find("decode picture") != std::string::npos) failures.push_back(line);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("\"garbled.png\""), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("\"cut.png\""), std::string::npos) << failures[1];
    render();
    EXPECT_EQ(banded.frame().pixels, renderer_->frame().pixels);
    EXPECT_TRUE(near(renderer_->pixel(700, 268), kGreen)) << str(renderer_->pixel(700, 268));
    EXPECT_TRUE(near(renderer_->pixel(400, 568), kBlack)) << str(renderer_->pixel(400, 568));
    EXPECT_TRUE(near(renderer_->pixel(200, 568), kRed)) << str(renderer_->pixel(200, 568));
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
    layer()->add(eng::newColourLayer(engine(), kWhite));
    eng::Scene* next = eng::newScene(engine());
    next->add(eng::newColourLayer(engine(), kRed));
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

// A backend that only records what the quad renderer hands it.
class QuadRecorder : public eng::QuadBackend {
public:
    struct Call {
        eng::TextureId texture;
        eng::QuadBlend blend;
        int quads;
        bool layer;
    };
    eng::TextureId newTexture(int w, int h, const uint8_t*) override {
        sizes.emplace_back(w, h);
        live.push_back(static_cast<eng::TextureId>(sizes.size()));
        return live.back();
    }
    void deleteTexture(eng::TextureId t) override { std::erase(live, t); }
    void beginFrame(int w, int h) override {
        frame = {w, h};
        calls.clear();
        layer = false;
        ++frames;
    }
    void drawIntoLayer(bool on) override { layer = on; }
    void drawQuads(eng::TextureId t, eng::QuadBlend b, const eng::QuadVertex* v, int n) override {
        calls.push_back({t, b, n, layer});
        last.assign(v, v + 4 * n);
    }
    void endFrame() override {}

    std::vector<std::pair<int, int>> sizes;  // of every texture made
    std::vector<eng::TextureId> live;
    std::vector<Call> calls;
    std::vector<eng::QuadVertex> last;
    std::pair<int, int> frame;
    bool layer = false;
    int frames = 0;  // begun
};

TEST_F(RenderTest, TheQuadRendererBatchesQuadsUploadsPicturesOnceAndLetsThemGo) {
    QuadRecorder gpu;
    eng::QuadRenderer renderer(engine(), gpu);
    // quad.png at (100, 200): frame pixels x 98..102, y 566..570; then two more of the same picture, one
    // far off the frame, and a colour layer.
    sprite("quad.png", 100, 200);
    sprite("quad.png", 300, 200);
    sprite("quad.png", 5000, 200);
    eng::ColourLayer* veil = eng::newColourLayer(engine(), {0, 0, 255, 100}, 50, 50);
    layer()->add(veil);
    renderer.renderFrame();
    veil->setPosition(0, 1);  // a frame that differs, so it is drawn
    ASSERT_TRUE(renderer.renderFrame());
    EXPECT_EQ(gpu.frame, std::make_pair(1024, 768));
    EXPECT_EQ(gpu.sizes, (std::vector<std::pair<int, int>>{{4, 4}}));  // once, for both frames
    ASSERT_EQ(gpu.calls.size(), 2u);
    EXPECT_EQ(gpu.calls[0].quads, 2);  // the two on the frame, in one call
    EXPECT_EQ(gpu.calls[1].texture, eng::kNoTexture);
    ASSERT_EQ(gpu.last.size(), 4u);
    EXPECT_EQ(gpu.last[0].b, 255);
    EXPECT_EQ(gpu.last[0].a, 100);
    EXPECT_FLOAT_EQ(gpu.last[0].y, 717);  // the layer's top edge: design y 51

    // A new scene that draws none of it: the texture goes.
    eng::Scene* next = eng::newScene(engine());
    next->add(eng::newColourLayer(engine(), kRed));
    engine().director().switchTo(next, TransitionKind::None, 0);
    driver().step();
    renderer.renderFrame();
    EXPECT_TRUE(gpu.live.empty());
    EXPECT_EQ(renderer.cachedTextures(), 0u);
}

// The quad renderer decodes the pictures a frame meets first side by side on the band pool: their failures
// are logged on the game thread in the order met, once each, and the textures and quads are those of a
// renderer that decodes them alone.
TEST_F(RenderTest, TheQuadRendererDecodesNewPicturesSideBySideAsAlone) {
    testsupport::writeFilteredPng(dir_ + "/cut.png", 40, 30, 4, {1}, 300, false);
    testsupport::writeFilteredPng(dir_ + "/garbled.png", 40, 30, 4, {1}, SIZE_MAX, true);
    picture("wide.png", 30, 10, [](int x, int) { return x < 15 ? kRed : kBlue; });
    sprite("red.png", 200, 200)->setScale(20);
    sprite("garbled.png", 400, 200)->setScale(5);
    sprite("wide.png", 600, 200)->setScale(4);
    sprite("cut.png", 800, 200)->setScale(5);
    sprite("quad.png", 800, 600)->setScale(30);
    driver().step();
    QuadRecorder alone, side;
    eng::QuadRenderer one(engine(), alone);
    eng::QuadRenderer pooled(engine(), side);
    pooled.setBandPool(std::make_shared<eng::BandPool>(3));
    for (eng::QuadRenderer* r : {&one, &pooled}) {
        const size_t logged = driver().logLines().size();
        r->renderFrame();
        std::vector<std::string> failures;
        for (size_t i = logged; i < driver().logLines().size(); ++i)
            if (driver().logLines()[i].find("decode picture") != std::string::npos)
                failures.push_back(driver().logLines()[i]);
        ASSERT_EQ(failures.size(), 2u);
        EXPECT_NE(failures[0].find("\"garbled.png\""), std::string::npos) << failures[0];
        EXPECT_NE(failures[1].find("\"cut.png\""), std::string::npos) << failures[1];
    }
    EXPECT_EQ(side.sizes, (std::vector<std::pair<int, int>>{{10, 10}, {30, 10}, {4, 4}}));
    EXPECT_EQ(side.sizes, alone.sizes);
    ASSERT_EQ(side.calls.size(), 3u);
    ASSERT_EQ(side.calls.size(), alone.calls.size());
    for (size_t i = 0; i < side.calls.size(); ++i)
        EXPECT_EQ(side.calls[i].texture, alone.calls[i].texture);
    ASSERT_EQ(side.last.size(), alone.last.size());
    EXPECT_EQ(std::memcmp(side.last.data(), alone.last.data(), side.last.size() * sizeof side.last[0]), 0);
}

// A still screen is walked, not drawn: a frame that draws what the frame before it drew is drawn by
// neither renderer (the window shows what it shows), while any change to what it draws is drawn, and so is
// the next frame after the backend lost what it showed.
TEST_F(RenderTest, AFrameTheSameAsTheLastIsNotDrawnAgainAndAnyChangeIs) {
    const std::string other = dir_ + "/other";
    std::filesystem::create_directory(other);
    const std::string saved = dir_;
    dir_ = other;
    picture("red.png", 10, 10, [](int, int) { return kGreen; });
    dir_ = saved;
    struct Case {
        const char* what;
        std::function<void(eng::Engine&, eng::Sprite*)> change;
        Colour at500x368;  // the sprite's middle once drawn
    } cases[] = {
        {"moved by a thousandth of a point",
         [](eng::Engine&, eng::Sprite* s) { s->setPosition(500.001, 400); }, kRed},
        {"faded", [](eng::Engine&, eng::Sprite* s) { s->setOpacity(0); }, kBlack},
        {"its picture's file found elsewhere",
         [&other](eng::Engine& e, eng::Sprite*) { e.pictures().setFolders({other}); }, kGreen},
        {"its picture's file gone",
         [](eng::Engine& e, eng::Sprite*) {
             e.pictures().setFolders({"/nowhere"});
             e.pictures().clear();
         },
         kBlack},
        {"a new frame size",
         [](eng::Engine& e, eng::Sprite*) { e.director().view()->setFrameSize(1000, 768); }, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer()->removeChildren();
        engine().pictures().setFolders({dir_});
        engine().director().view()->setFrameSize(1024, 768);
        eng::Sprite* s = sprite("red.png", 500, 400);
        driver().step();
        QuadRecorder gpu;
        eng::QuadRenderer quads(engine(), gpu);
        SoftwareRenderer cpu(engine());
        EXPECT_TRUE(quads.renderFrame());
        EXPECT_TRUE(cpu.render());
        driver().step(3);  // the clock goes on; what is drawn does not change
        EXPECT_FALSE(quads.renderFrame());
        EXPECT_FALSE(cpu.render());
        EXPECT_EQ(gpu.frames, 1);
        EXPECT_EQ(quads.framesKept(), 1u);
        c.change(engine(), s);
        driver().step();
        EXPECT_TRUE(quads.renderFrame());
        EXPECT_TRUE(cpu.render());
        EXPECT_TRUE(near(cpu.pixel(cpu.width() * 500 / 1024, 368), c.at500x368, 8))
            << str(cpu.pixel(cpu.width() * 500 / 1024, 368));
        EXPECT_EQ(gpu.frames, 2);
        EXPECT_FALSE(quads.renderFrame());
        EXPECT_FALSE(cpu.render());
        quads.redrawNext();  // the window was exposed
        cpu.redrawNext();
        EXPECT_TRUE(quads.renderFrame());
        EXPECT_TRUE(cpu.render());
        EXPECT_EQ(gpu.frames, 3);
    }
}

// Opacity reaches what is drawn, in both renderers: an image button's pictures fade with the button, a
// colour layer's opacity scales its colour's alpha; touches go by visibility, so an invisible button
// (opacity 0) still takes one.
TEST_F(RenderTest, AButtonsOpacityFadesItsPicturesAndALayersItsColour) {
    struct Case {
        const char* what;
        uint8_t opacity;
        uint8_t colourAlpha;  // of the layer; 0: an image button of white.png instead
        uint8_t drawn;        // the alpha it is drawn with
    } cases[] = {
        {"button, opaque", 255, 0, 255}, {"button, half", 128, 0, 128},
        {"button, invisible", 0, 0, 0},  {"layer, opaque", 255, 255, 255},
        {"layer, half", 128, 255, 128},  {"layer, half of half", 128, 128, 64},
        {"layer, invisible", 0, 255, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer()->removeChildren();
        bool pressed = false;
        if (c.colourAlpha == 0) {
            eng::ImageButton* button = eng::newImageButton(engine(), "white.png", "white.png",
                                                           [&pressed](eng::Counted*) { pressed = true; });
            button->setScale(10);
            button->setOpacity(c.opacity);
            eng::ButtonRow* row = eng::newButtonRow(engine(), button);
            row->setPosition(100, 100);
            layer()->add(row);
        } else {
            eng::ColourLayer* colour =
                eng::newColourLayer(engine(), {255, 255, 255, c.colourAlpha}, 100, 100);
            colour->setPosition(50, 50);
            colour->setOpacity(c.opacity);
            layer()->add(colour);
        }
        driver().step();
        // Pixel (100, 668) from the top is design (100, 100): white over black at the drawn alpha.
        EXPECT_TRUE(near(render().pixel(100, 668), {c.drawn, c.drawn, c.drawn, 255}, 1))
            << str(renderer_->pixel(100, 668));
        QuadRecorder gpu;
        eng::QuadRenderer quads(engine(), gpu);
        quads.renderFrame();
        const uint8_t gpuAlpha = gpu.last.empty() ? 0 : gpu.last[0].a;
        EXPECT_NEAR(gpuAlpha, c.drawn, 1);
        if (c.colourAlpha == 0) {
            driver().tap(100, 100);
            driver().step(2);
            EXPECT_TRUE(pressed);
        }
    }
}

#if PANIPURI_HAVE_SDL
// Needs a display (a virtual one will do: Xvfb). It runs in a child process, which leaves without the leak
// check: the system's display libraries keep a few allocations of their own until the process ends.
TEST_F(RenderTest, TheWindowShowsTheFrameStretchedOverIt) {
    // The child runs afresh (fork and exec): a plain fork copies the engine's HTTP worker's locks as they
    // were, and may find the allocator's held.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    // A red rectangle over the top-left quarter of the design canvas.
    eng::ColourLayer* red = eng::newColourLayer(engine(), kRed, 512, 384);
    red->setPosition(0, 384);
    layer()->add(red);
    auto check = [this]() -> std::string {
        eng::SdlWindow window;
        window.attach(engine());
        std::string error;
        if (!window.open(&error, 512, 384)) return "cannot open: " + error;
        if (window.pixelSize() != eng::Size(512, 384)) return "not 512 x 384";
        std::vector<eng::WindowInput> input;
        if (!window.pollEvents(input)) return "closing at once";
        if (!window.takeLostPicture()) return "a new window needs no frame";
        eng::PixelBuffer shown;
        {
            eng::QuadRenderer gpu(engine(), window);
            gpu.renderFrame();
            if (!window.readPixels(shown) || shown.width != 512 || shown.height != 384)
                return "nothing shown";
            window.show();
        }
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
        // Shown, the window has lost nothing; uncovered or resized, it must be drawn again.
        window.pollEvents(input);
        window.takeLostPicture();
        for (const Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
            if (window.takeLostPicture()) return "lost with nothing done";
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            SDL_PushEvent(&e);
            window.pollEvents(input);
            if (!window.takeLostPicture()) return "not drawn again after event " + std::to_string(event);
        }
        // The exit dialog, drawn over the game: opened or answered, the window must be drawn again.
        eng::Picture dialog;
        dialog.name = dialog.path = std::string(PANIPURI_ASSETS_DIR) + "/exit_dialog_en.png";
        eng::DecodedPicture pixels;
        if (!engine().pictureCodec().decode(dialog, pixels) || !window.openDialog(pixels)) return "no dialog";
        if (!window.takeLostPicture()) return "not drawn again when the dialog opened";
        SDL_Event escape{};
        escape.type = SDL_KEYUP;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&escape);
        window.pollEvents(input);
        if (window.dialogOpen()) return "Escape left the dialog open";
        if (!window.takeLostPicture()) return "not drawn again when the dialog closed";
        window.close();
        return window.isOpen() ? "still open" : "";
    };
    testsupport::expectPassesInAChild(check);
}

// The window's GPU path and the software renderer draw the same frames: each scene below is drawn by both,
// and the frames agree within a small tolerance per pixel (the GPU filters pictures and rasterises edges
// its own way, so a few edge pixels may differ more).
struct ParityCase {
    const char* name;
    // Builds the scene on the fixture's layer (and may start a transition and step into it).
    std::function<void(class WindowParityTest&)> build;
};

class WindowParityTest : public RenderTest, public ::testing::WithParamInterface<ParityCase> {
public:
    eng::Sprite* put(const std::string& name, double x, double y) { return sprite(name, x, y); }
    eng::Layer* root() { return layer(); }
    eng::Driver& run() { return driver(); }
    using RenderTest::busyScene;
    void transition(TransitionKind kind, double at) {
        busyScene(layer());
        switchToPlainScene(kind);
        driver().advance(at);
    }
};

TEST_P(WindowParityTest, TheWindowDrawsWhatTheSoftwareRendererDraws) {
    // The child runs afresh (fork and exec): a plain fork copies the engine's HTTP worker's locks as they
    // were, and may find the allocator's held.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    GetParam().build(*this);
    driver().step();
    const SoftwareRenderer& cpu = render();
    auto check = [&]() -> std::string {
        // Pictures sampled at the nearest texel, as the software renderer samples them (the window itself
        // smooths them).
        ::setenv("SDL_RENDER_SCALE_QUALITY", "nearest", 1);
        eng::SdlWindow window;
        std::string error;
        if (!window.open(&error, cpu.width(), cpu.height())) return "cannot open: " + error;
        eng::PixelBuffer shown;
        {
            eng::QuadRenderer gpu(engine(), window);
            gpu.renderFrame();
            if (!window.readPixels(shown) || shown.width != cpu.width() || shown.height != cpu.height())
                return "nothing shown";
        }
        // PARITY_DUMP=folder keeps both frames of each scene for a look.
        if (const char* dump = std::getenv("PARITY_DUMP")) {
            eng::writePng(std::string(dump) + "/" + GetParam().name + "_gpu.png", shown.width, shown.height,
                          shown.pixels.data());
            eng::writePng(std::string(dump) + "/" + GetParam().name + "_cpu.png", shown.width, shown.height,
                          cpu.frame().pixels.data());
        }
        int off = 0, worst = 0;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                const uint8_t* a = shown.at(x, y);
                const uint8_t* b = cpu.frame().at(x, y);
                int d = 0;
                for (int c = 0; c < 3; ++c)
                    d = std::max(d, std::abs(a[c] - b[c]));
                worst = std::max(worst, d);
                off += d > 24;
            }
        const int total = shown.width * shown.height;
        std::fprintf(stderr, "%s: %d of %d pixels differ by more than 24 (worst %d)\n", GetParam().name, off,
                     total, worst);
        if (off * 200 > total) return "too many pixels differ";
        return "";
    };
    testsupport::expectPassesInAChild(check);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WindowParityTest,
    ::testing::Values(
        ParityCase{"busy",
                   [](WindowParityTest& t) {
                       t.busyScene(t.root());
                       t.run().step(30);
                   }},
        ParityCase{"through_black",
                   [](WindowParityTest& t) { t.transition(TransitionKind::ThroughBlack, 0.3); }},
        ParityCase{"blend", [](WindowParityTest& t) { t.transition(TransitionKind::Blend, 0.4); }},
        ParityCase{"tiles", [](WindowParityTest& t) { t.transition(TransitionKind::TilesTopDown, 0.45); }},
        ParityCase{"grow", [](WindowParityTest& t) { t.transition(TransitionKind::GrowFromCentre, 0.4); }},
        ParityCase{"shrink", [](WindowParityTest& t) { t.transition(TransitionKind::ShrinkToCentre, 0.6); }},
        ParityCase{"clock_early", [](WindowParityTest& t) { t.transition(TransitionKind::ClockWipe, 0.3); }},
        ParityCase{"clock_late", [](WindowParityTest& t) { t.transition(TransitionKind::ClockWipe, 0.8); }}),
    [](const ::testing::TestParamInfo<ParityCase>& info) { return std::string(info.param.name); });

#endif

}  // namespace
