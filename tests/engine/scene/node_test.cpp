#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/picture_header.h"
#include "engine/assets/pictures.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/button.h"
#include "engine/scene/sprite.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Each test builds a fresh engine of its own.
class NodeGeometry : public ::testing::Test {
protected:
    eng::Engine& engine() { return engine_; }
    eng::Engine engine_;
};

// Each test builds a fresh engine of its own.
class NodeTree : public ::testing::Test {
protected:
    eng::Engine& engine() { return engine_; }
    eng::Engine engine_;
};

// Each test builds a fresh engine of its own.
class Pictures : public ::testing::Test {
protected:
    eng::Engine& engine() { return engine_; }
    eng::Engine engine_;
};

using enginetest::EngineTest;

eng::Node* boxNode(eng::Engine& engine, double w, double h) {
    eng::Node* n = eng::newNode(engine);
    n->setSize({w, h});
    return n;
}

void expectNear(eng::Point got, eng::Point want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

TEST_F(NodeGeometry, BoundingBoxUnderRotationAndNonUniformScale) {
    eng::Node* n = boxNode(engine(), 100, 50);
    n->setPosition(200, 300);
    n->setScale(2, 0.5);
    eng::Box box = n->box();
    EXPECT_DOUBLE_EQ(box.minX(), 100);
    EXPECT_DOUBLE_EQ(box.maxX(), 300);
    EXPECT_DOUBLE_EQ(box.minY(), 287.5);
    EXPECT_DOUBLE_EQ(box.maxY(), 312.5);

    n->setScale(1);
    n->setRotation(90);  // clockwise: the box stands up
    box = n->box();
    EXPECT_NEAR(box.size.width, 50, 1e-9);
    EXPECT_NEAR(box.size.height, 100, 1e-9);
    EXPECT_NEAR(box.midX(), 200, 1e-9);
    // A clockwise quarter turn takes the node's right edge down.
    expectNear(n->localToWorld({100, 25}), {200, 250});
    engine().nursery().sweep();
}

TEST_F(NodeGeometry, EdgesAreInsideAndScaleZeroContainsNothing) {
    eng::Node* n = boxNode(engine(), 100, 100);
    n->setPosition(50, 50);
    const eng::Box box = n->box();
    for (eng::Point p : {eng::Point(0, 0), eng::Point(100, 100), eng::Point(0, 100), eng::Point(100, 50)})
        EXPECT_TRUE(box.contains(p)) << p.x << "," << p.y;
    EXPECT_FALSE(box.contains({100.001, 50}));
    EXPECT_TRUE(box.overlaps(eng::Box(100, 100, 10, 10)));  // touching corners meet

    n->setScale(0);
    EXPECT_FALSE(n->box().contains({50, 50}));
    EXPECT_FALSE(n->box().overlaps(eng::Box(0, 0, 1000, 1000)));
    engine().nursery().sweep();
}

TEST_F(NodeGeometry, AnchorAndIgnoredAnchorPositioning) {
    eng::Node* n = boxNode(engine(), 100, 40);
    n->setAnchor({0.5, 0});
    n->setPosition(300, 100);
    EXPECT_DOUBLE_EQ(n->box().minX(), 250);
    EXPECT_DOUBLE_EQ(n->box().minY(), 100);
    n->setPlacedByCorner(true);  // like a layer: position is the corner
    EXPECT_DOUBLE_EQ(n->box().minX(), 300);
    engine().nursery().sweep();
}

TEST_F(EngineTest, TouchIntoALayerSqueezedAboutItsTopCentre) {
    boot();
    eng::Layer* l = layer();
    l->setAnchor({0.5, 1.0});
    l->setScale(1, 0.9);
    // The top edge stays where it was; everything below moves up towards it.
    expectNear(l->localToWorld({512, 768}), {512, 768});
    expectNear(l->localToWorld({0, 0}), {0, 76.8});
    expectNear(l->worldToLocal({100, 76.8}), {100, 0});
    expectNear(l->worldToLocal({300, 422.4}), {300, 384});
    // A child's own transform alone takes a point in the layer into the child.
    eng::Node* child = boxNode(engine(), 10, 10);
    child->setPosition(300, 384);
    l->add(child);
    expectNear(child->worldToLocal({300, 422.4}), {5, 5});
}

TEST_F(Pictures, SizesComeFromPngAndJpegHeaders) {
    const auto dir = std::filesystem::temp_directory_path() / "panipuri-picture-test";
    std::filesystem::create_directories(dir);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R', 0,    0,    1,    44,   0, 0, 0, 90};  // 300 x 90
    std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // SOI, an APP0 segment, then SOF0 with height 77 and width 1025.
    const unsigned char jpg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xC0, 0,
                                 11,   8,    0,    77,   4, 1, 3, 1, 0,    0};
    std::ofstream(dir / "b.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpg), sizeof jpg);
    std::ofstream(dir / "c.png") << "not a picture";

    eng::Size s;
    ASSERT_TRUE(eng::readPictureSize((dir / "a.png").string(), s));
    EXPECT_EQ(s, eng::Size(300, 90));
    ASSERT_TRUE(eng::readPictureSize((dir / "b.jpg").string(), s));
    EXPECT_EQ(s, eng::Size(1025, 77));
    EXPECT_FALSE(eng::readPictureSize((dir / "c.png").string(), s));

    auto& cache = engine().pictures();
    cache.setFolders({dir.string()});
    eng::Sprite* sprite = eng::newSprite(engine(), "a.png");
    EXPECT_EQ(sprite->size(), eng::Size(300, 90));
    sprite->setPicture("b.jpg");
    EXPECT_EQ(sprite->size(), eng::Size(1025, 77));
    EXPECT_EQ(cache.get("missing.png")->size, eng::Size());
    EXPECT_EQ(cache.get("missing.png"), cache.get("missing.png"));  // looked up (and logged) once
    EXPECT_TRUE(cache.findFile("../etc/passwd").empty());
    engine().nursery().sweep();
    std::filesystem::remove_all(dir);
}

TEST_F(NodeTree, ChildrenDrawInZOrderThenOrderAdded) {
    eng::Node* root = eng::newNode(engine());
    root->keep();
    eng::Node* a = eng::newNode(engine());
    eng::Node* b = eng::newNode(engine());
    eng::Node* c = eng::newNode(engine());
    root->add(a, 5);
    root->add(b, 0);
    root->add(c, 5);
    ASSERT_EQ(root->children(), (std::vector<eng::Node*>{b, a, c}));
    b->setZOrder(10);
    EXPECT_EQ(root->children(), (std::vector<eng::Node*>{a, c, b}));
    engine().nursery().sweep();  // the children stay: their parent holds them
    EXPECT_EQ(a->owners(), 1);
    root->letGo();
}

// A node belongs to the engine it is made for, never to the thread's newest one: with a second engine made
// after the fixture's (so the one running on this thread), with a window of another size, every factory
// makes its node (and the node's own children) for the engine it is given, and what such a node runs
// (an action, a timer) runs in the frames of that engine, none in the newer one.
TEST_F(EngineTest, NodesBelongToTheEngineTheyAreMadeForNotTheNewestOne) {
    boot();
    eng::Engine& older = engine();
    eng::Engine newer;
    newer.director().setView(std::make_unique<eng::View>("newer"));
    newer.director().view()->setDesignSize(480, 320, eng::Fit::Stretch);
    ASSERT_EQ(eng::Engine::runningOrNull(), &newer);

    const struct {
        const char* name;
        std::function<eng::Node*()> make;
    } factories[] = {
        {"newNode", [&] { return eng::newNode(older); }},
        {"newSprite", [&] { return eng::newSprite(older, "none.png"); }},
        {"newScene", [&] { return eng::newScene(older); }},
        {"newLayer", [&] { return eng::newLayer(older); }},
        {"newColourLayer",
         [&] {
             return eng::newColourLayer(older, {10, 20, 30, 255});
         }},
        {"newImageButton", [&] { return eng::newImageButton(older, "none.png", "none.png", nullptr); }},
        {"newButtonRow", [&] { return eng::newButtonRow(older); }},
        {"newParticleEffect", [&] { return eng::newParticleEffect(older, eng::ParticleDescription{}); }},
    };
    for (const auto& f : factories) {
        SCOPED_TRACE(f.name);
        eng::Node* node = f.make();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(&node->engine(), &older);
        EXPECT_TRUE(older.nursery().contains(node));
        EXPECT_FALSE(newer.nursery().contains(node));
        for (eng::Node* child : node->children())
            EXPECT_EQ(&child->engine(), &older);
    }
    // Window-sized nodes take the window of their engine.
    EXPECT_EQ(eng::newColourLayer(older, {0, 0, 0, 255})->size(), eng::Size(1024, 768));
    EXPECT_EQ(eng::newScene(older)->size(), eng::Size(1024, 768));
    EXPECT_EQ(eng::newLayer(newer)->size(), eng::Size(480, 320));

    struct Ticker : eng::Node {
        std::vector<uint64_t> fired;
        void fire(float) { fired.push_back(engine().director().frames()); }
    };
    auto* ticker = eng::makeNode<Ticker>(older);
    layer()->add(ticker);
    ticker->run(eng::moveBy(0.5, {60, 0}));
    ticker->callAfter(0.25, &Ticker::fire);
    EXPECT_EQ(older.actions().count(ticker), 1u);
    EXPECT_EQ(newer.actions().count(ticker), 0u);
    EXPECT_EQ(newer.timers().count(), 0u);
    const uint64_t start = older.director().frames();
    driver().step(29);
    EXPECT_LT(ticker->x(), 60);
    driver().step(1);
    EXPECT_DOUBLE_EQ(ticker->x(), 60);
    EXPECT_EQ(ticker->fired, std::vector<uint64_t>{start + 15});
    EXPECT_EQ(newer.director().frames(), 0u);
}

}  // namespace
