// Loading_Screen: the animated title card of the first 10 seconds, with the connectivity probe.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/scene/sprite.h"

namespace eng {
class Http;
class HttpReply;
}  // namespace eng

class Loading_Screen : public Screen<Loading_Screen> {
public:
    static constexpr ScreenTraits kTraits{"Loading_Screen", 1.0, 1.0, BackKey::LogThenExitDialog};

    // The address probed when the settings name none.
    static constexpr const char* kDefaultProbeUrl = "https://www.wikipedia.org/";

    bool init() override;

    // Leaves for the Main screen through a 1 s fade.
    void Replace_scene(float dt);
    // The probe's reply: logs whether the device is online, and ends the scale polling early when the
    // factor is already known.
    void onHttpRequestCompleted(eng::Http* client, eng::HttpReply* response);

    eng::Size win_size;
    float x_scale = 0;
    float y_scale = 0;
    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* bird1 = nullptr;
    eng::Sprite* bird2 = nullptr;
    eng::Sprite* bird3 = nullptr;
    eng::Sprite* boy = nullptr;
    eng::Sprite* girl = nullptr;
    eng::Sprite* loading = nullptr;
    eng::Sprite* tree1 = nullptr;
    eng::Sprite* tree2 = nullptr;
    eng::Sprite* tree3 = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* cloud1 = nullptr;
    eng::Sprite* cloud2 = nullptr;
    eng::Sprite* cloud3 = nullptr;

private:
    // A point of the 768 x 1024 reference grid, in window points.
    eng::Point reference(double x, double y) const;
    // Creates a sprite at a reference point with the common scale and adds it.
    eng::Sprite* placeSprite(const char* file, double x, double y);
    void sendProbe();
};
