// Where the picture lies in a window of any shape, under the fit the game asks for, and what of the window
// is picture: the window's touches and drawing both go by it.
#include <gtest/gtest.h>

#include "engine/scene/view.h"

namespace {

using eng::Fit;
using eng::PictureArea;
using eng::Point;
using eng::Size;

struct AreaCase {
    Size window;
    Fit fit;
    PictureArea expected;
};

TEST(PictureAreaTest, StretchFillsTheWindowAndKeepAspectCentresThePictureBetweenBars) {
    const AreaCase cases[] = {
        {{1024, 768}, Fit::Stretch, {0, 0, 1024, 768}},
        {{1200, 600}, Fit::Stretch, {0, 0, 1200, 600}},
        {{300, 900}, Fit::Stretch, {0, 0, 300, 900}},
        {{1024, 768}, Fit::KeepAspect, {0, 0, 1024, 768}},
        {{1200, 600}, Fit::KeepAspect, {200, 0, 800, 600}},    // bars left and right
        {{1024, 1024}, Fit::KeepAspect, {0, 128, 1024, 768}},  // bars above and below
        {{0, 600}, Fit::KeepAspect, {0, 0, 0, 0}},             // a window of no size has no picture
    };
    for (const AreaCase& c : cases) {
        const PictureArea a = eng::pictureArea(c.window, {1024, 768}, c.fit);
        EXPECT_DOUBLE_EQ(a.x, c.expected.x) << c.window.width << " x " << c.window.height;
        EXPECT_DOUBLE_EQ(a.y, c.expected.y) << c.window.width << " x " << c.window.height;
        EXPECT_DOUBLE_EQ(a.width, c.expected.width) << c.window.width << " x " << c.window.height;
        EXPECT_DOUBLE_EQ(a.height, c.expected.height) << c.window.width << " x " << c.window.height;
    }
}

TEST(PictureAreaTest, OnlyThePicturesPixelsArePictureAndAFingerOffItStaysOnItsEdge) {
    const PictureArea a = eng::pictureArea({1200, 600}, {1024, 768}, Fit::KeepAspect);
    struct Probe {
        Point pixel;
        bool inside;
        Point clamped;
    };
    const Probe probes[] = {
        {{600, 300}, true, {600, 300}},   {{200, 0}, true, {200, 0}},       {{999, 599}, true, {999, 599}},
        {{199, 300}, false, {200, 300}},  {{1000, 300}, false, {999, 300}}, {{100, -50}, false, {200, 0}},
        {{1300, 700}, false, {999, 599}},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(a.contains(p.pixel), p.inside) << p.pixel.x << ", " << p.pixel.y;
        EXPECT_EQ(a.clamp(p.pixel), p.clamped) << p.pixel.x << ", " << p.pixel.y;
        EXPECT_TRUE(a.contains(a.clamp(p.pixel)));
    }
}

TEST(PictureAreaTest, TheViewKeepsTheFitTheGameAsksFor) {
    eng::View view("test");
    EXPECT_EQ(view.fit(), Fit::Stretch);
    view.setDesignSize(1024, 768, Fit::KeepAspect);
    EXPECT_EQ(view.fit(), Fit::KeepAspect);
    view.setDesignSize(1024, 768, Fit::Stretch);
    EXPECT_EQ(view.fit(), Fit::Stretch);
    EXPECT_EQ(view.designSize(), Size(1024, 768));
}

}  // namespace
