#include "engine/render/frame_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {
namespace {

constexpr int kMaxFrameSide = 8192;
// Rows of tiles of the fade-down transition, and how many rows fade at once.
constexpr int kTileRows = 12;
constexpr double kTileSoftRows = 3;

uint8_t weight(double t) {
    return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
}

}  // namespace

int clampFrameSide(double pixels) {
    if (!(pixels >= 1)) return 1;
    return static_cast<int>(std::min<double>(kMaxFrameSide, std::lround(pixels)));
}

Transform designToPixels(int width, int height, Size design) {
    return Transform{width / design.width, 0, 0, -height / design.height, 0, static_cast<double>(height)};
}

void coverRects(TransitionKind kind, double p, int w, int h, std::vector<CoverRect>& out) {
    out.clear();
    const auto add = [&out, w, h](int x0, int y0, int x1, int y1, uint8_t alpha) {
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(w, x1), y1 = std::min(h, y1);
        if (x0 < x1 && y0 < y1 && alpha > 0) out.push_back({x0, y0, x1, y1, alpha});
    };
    const double cx = w / 2.0, cy = h / 2.0;
    switch (kind) {
        case TransitionKind::Blend:
            add(0, 0, w, h, weight(p));
            break;
        case TransitionKind::TilesTopDown: {
            // Rows of tiles, counted from the top, fade out one after another as the front moves down:
            // pixel row y belongs to tile row min(11, y * 12 / h), so tile rows start at ceil(r * h / 12).
            const double front = p * (kTileRows + kTileSoftRows);
            for (int row = 0; row < kTileRows; ++row) {
                const int top = (row * h + kTileRows - 1) / kTileRows;
                const int bottom = row + 1 == kTileRows ? h : ((row + 1) * h + kTileRows - 1) / kTileRows;
                add(0, top, w, bottom, weight((front - row) / kTileSoftRows));
            }
            break;
        }
        case TransitionKind::GrowFromCentre:
        case TransitionKind::ShrinkToCentre: {
            // A centred box: the incoming scene growing from nothing, or the outgoing one shrinking. Pixel x
            // is inside when |x + 0.5 - cx| < s * cx, and row y when |y + 0.5 - cy| < s * cy.
            const bool growing = kind == TransitionKind::GrowFromCentre;
            const double s = growing ? p : 1 - p;
            const int left = static_cast<int>(std::floor(cx - s * cx - 0.5)) + 1;
            const int right = static_cast<int>(std::ceil(cx + s * cx - 0.5));
            const int top = static_cast<int>(std::floor(cy - s * cy - 0.5)) + 1;
            const int bottom = static_cast<int>(std::ceil(cy + s * cy - 0.5));
            if (growing) {
                add(left, top, right, bottom, 255);
            } else if (top >= bottom || left >= right) {
                add(0, 0, w, h, 255);
            } else {
                add(0, 0, w, top, 255);
                add(0, bottom, w, h, 255);
                add(0, top, left, bottom, 255);
                add(right, top, w, bottom, 255);
            }
            break;
        }
        default:
            add(0, 0, w, h, 255);
            break;
    }
}

ClockWipe::ClockWipe(double p, int width, int height)
    : p_(p),
      phi_(p * 2 * std::numbers::pi),
      sn_(std::sin(phi_)),
      cs_(std::cos(phi_)),
      cx_(width / 2.0),
      cy_(height / 2.0),
      width_(width),
      height_(height) {}

// A point at angle theta (clockwise from up) is uncovered when theta < phi.
bool ClockWipe::uncovers(int x, int y) const {
    if (x >= width_ || !(p_ > 0)) return false;
    if (p_ >= 1) return true;
    const double dy = cy_ - (y + 0.5);
    const double dx = x + 0.5 - cx_;
    const bool right = dx > 0 || (dx == 0 && dy > 0);  // theta in [0, pi)
    const bool beforeHand = dx * cs_ - dy * sn_ < 0;
    return phi_ <= std::numbers::pi ? right && beforeHand : right || beforeHand;
}

void ClockWipe::fan(std::vector<Point>& out) const {
    out.clear();
    if (!(p_ > 0)) return;
    if (p_ >= 1) return;
    const double w = width_, h = height_;
    const double corner = std::atan2(cx_, cy_);  // angle of the top-right corner
    struct Edge {
        double angle;
        Point at;
    };
    const Edge corners[4] = {{corner, {w, 0}},
                             {std::numbers::pi - corner, {w, h}},
                             {std::numbers::pi + corner, {0, h}},
                             {2 * std::numbers::pi - corner, {0, 0}}};
    out.push_back({cx_, 0});
    for (const Edge& c : corners)
        if (c.angle < phi_) out.push_back(c.at);
    // Where the hand meets the frame's edge.
    const double t = std::min(std::abs(sn_) > 1e-12 ? cx_ / std::abs(sn_) : 1e300,
                              std::abs(cs_) > 1e-12 ? cy_ / std::abs(cs_) : 1e300);
    out.push_back({cx_ + t * sn_, cy_ - t * cs_});
}

}  // namespace eng
