/*
 * Checks how nodes map points between their own space, their parent and the world, how picture
 * sizes are read from files and reach sprites, and in which order a parent keeps its children. The
 * y axis points up and rotation counts clockwise in degrees. New nodes are held by the release
 * pool until it is drained, so the tests without the engine fixture drain it themselves, and a
 * node that is to survive a drain needs a retain or a parent.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/picture.h"
#include "engine/sprite.h"
#include "tests/engine/engine_fixture.h"

namespace {

using enginetest::EngineTest;

// The caller gets no reference of its own. The anchor stays at its default, the centre, which the
// expected numbers below depend on.
eng::Node* boxNode(double w, double h) {
    eng::Node* n = eng::Node::create();
    n->setContentSize({w, h});
    return n;
}

void expectNear(eng::Vec2 got, eng::Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

TEST(NodeGeometry, BoundingBoxUnderRotationAndNonUniformScale) {
    eng::Node* n = boxNode(100, 50);
    n->setPosition(200, 300);
    n->setScale(2, 0.5);
    // Scaling makes the box 200 by 25 around the centre (200, 300), hence x from 100 to 300 and y
    // from 287.5 to 312.5.
    eng::Rect box = n->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.minX(), 100);
    EXPECT_DOUBLE_EQ(box.maxX(), 300);
    EXPECT_DOUBLE_EQ(box.minY(), 287.5);
    EXPECT_DOUBLE_EQ(box.maxY(), 312.5);

    n->setScale(1);
    n->setRotation(90);  // clockwise: the box stands up
    box = n->getBoundingBox();
    EXPECT_NEAR(box.size.width, 50, 1e-9);
    EXPECT_NEAR(box.size.height, 100, 1e-9);
    EXPECT_NEAR(box.midX(), 200, 1e-9);
    // A clockwise quarter turn takes the node's right edge down.
    expectNear(n->convertToWorldSpace({100, 25}), {200, 250});
    eng::ReleasePool::instance().drain();
}

TEST(NodeGeometry, EdgesAreInsideAndScaleZeroContainsNothing) {
    eng::Node* n = boxNode(100, 100);
    n->setPosition(50, 50);
    const eng::Rect box = n->getBoundingBox();
    for (eng::Vec2 p : {eng::Vec2(0, 0), eng::Vec2(100, 100), eng::Vec2(0, 100), eng::Vec2(100, 50)})
        EXPECT_TRUE(box.containsPoint(p)) << p.x << "," << p.y;
    EXPECT_FALSE(box.containsPoint({100.001, 50}));
    EXPECT_TRUE(box.intersectsRect(eng::Rect(100, 100, 10, 10)));  // touching corners meet

    n->setScale(0);
    // At scale 0 the box shrinks to the point (50, 50), yet it does not contain even that point: a
    // box without area counts as empty, although edges otherwise belong to it.
    EXPECT_FALSE(n->getBoundingBox().containsPoint({50, 50}));
    EXPECT_FALSE(n->getBoundingBox().intersectsRect(eng::Rect(0, 0, 1000, 1000)));
    eng::ReleasePool::instance().drain();
}

TEST(NodeGeometry, AnchorAndIgnoredAnchorPositioning) {
    eng::Node* n = boxNode(100, 40);
    n->setAnchorPoint({0.5, 0});
    n->setPosition(300, 100);
    // The anchor lies halfway along the width, so the left edge is at 300 - 0.5 * 100 = 250;
    // vertically it is the bottom edge, so y stays 100.
    EXPECT_DOUBLE_EQ(n->getBoundingBox().minX(), 250);
    EXPECT_DOUBLE_EQ(n->getBoundingBox().minY(), 100);
    n->setIgnoreAnchorPointForPosition(true);  // like a layer: position is the corner
    EXPECT_DOUBLE_EQ(n->getBoundingBox().minX(), 300);
    eng::ReleasePool::instance().drain();
}

TEST_F(EngineTest, TouchIntoALayerSqueezedAboutItsTopCentre) {
    boot();
    eng::Layer* l = layer();
    l->setAnchorPoint({0.5, 1.0});
    l->setScale(1, 0.9);
    // The top edge stays where it was; everything below moves up towards it.
    expectNear(l->convertToWorldSpace({512, 768}), {512, 768});
    // Distances from the top edge shrink to nine tenths: 768 - 0.9 * 768 = 76.8.
    expectNear(l->convertToWorldSpace({0, 0}), {0, 76.8});
    expectNear(l->convertToNodeSpace({100, 76.8}), {100, 0});
    // The way back for the middle of the layer: 768 - 0.9 * 384 = 422.4, so 422.4 in the world is
    // 384 in the layer.
    expectNear(l->convertToNodeSpace({300, 422.4}), {300, 384});
    // A child's own transform alone takes a point in the layer into the child.
    eng::Node* child = boxNode(10, 10);
    child->setPosition(300, 384);
    l->addChild(child);
    // The world point is (300, 384) in the layer, just where the child's anchor sits, so it lands
    // in the middle of the 10 by 10 box.
    expectNear(child->convertToNodeSpace({300, 422.4}), {5, 5});
}

TEST(Pictures, SizesComeFromPngAndJpegHeaders) {
    const auto dir = std::filesystem::temp_directory_path() / "panipuri-picture-test";
    std::filesystem::create_directories(dir);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R', 0,    0,    1,    44,   0, 0, 0, 90};  // 300 x 90
    std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // SOI, an APP0 segment, then SOF0 with height 77 and width 1025.
    const unsigned char jpg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xC0, 0,
                                 11,   8,    0,    77,   4, 1, 3, 1, 0,    0};
    std::ofstream(dir / "b.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpg), sizeof jpg);
    // Has the name of a picture but not the content, so the reader has to reject it by its bytes.
    std::ofstream(dir / "c.png") << "not a picture";

    eng::Size s;
    ASSERT_TRUE(eng::readPictureSize((dir / "a.png").string(), s));
    EXPECT_EQ(s, eng::Size(300, 90));
    ASSERT_TRUE(eng::readPictureSize((dir / "b.jpg").string(), s));
    EXPECT_EQ(s, eng::Size(1025, 77));
    EXPECT_FALSE(eng::readPictureSize((dir / "c.png").string(), s));

    auto& cache = eng::PictureCache::instance();
    cache.setSearchPaths({dir.string()});
    eng::Sprite* sprite = eng::Sprite::create("a.png");
    EXPECT_EQ(sprite->getContentSize(), eng::Size(300, 90));
    sprite->setTexture("b.jpg");
    // Changing the texture also takes over the size of the new picture.
    EXPECT_EQ(sprite->getContentSize(), eng::Size(1025, 77));
    // A missing picture still gives an entry, with an empty size, and not a null pointer.
    EXPECT_EQ(cache.get("missing.png")->size, eng::Size());
    EXPECT_EQ(cache.get("missing.png"), cache.get("missing.png"));  // looked up (and logged) once
    EXPECT_TRUE(cache.findFile("../etc/passwd").empty());
    eng::ReleasePool::instance().drain();
    std::filesystem::remove_all(dir);
}

TEST(NodeTree, ChildrenDrawInZOrderThenOrderAdded) {
    eng::Node* root = eng::Node::create();
    // Keeps the root alive through the drain below, as it has no parent to hold it.
    root->retain();
    eng::Node* a = eng::Node::create();
    eng::Node* b = eng::Node::create();
    eng::Node* c = eng::Node::create();
    root->addChild(a, 5);
    root->addChild(b, 0);
    root->addChild(c, 5);
    // b has the lowest order; a and c tie at 5 and keep the order in which they were added.
    ASSERT_EQ(root->getChildren(), (std::vector<eng::Node*>{b, a, c}));
    b->setLocalZOrder(10);
    EXPECT_EQ(root->getChildren(), (std::vector<eng::Node*>{a, c, b}));
    eng::ReleasePool::instance().drain();  // the children stay: their parent holds them
    // The drain took the reference from creation, which leaves the one held by the parent.
    EXPECT_EQ(a->referenceCount(), 1);
    root->release();
}

}  // namespace
