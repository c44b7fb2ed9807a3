#include "engine/render/quad_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/assets/pictures.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/particles/particle_effect.h"
#include "engine/render/band_pool.h"
#include "engine/render/frame_geometry.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/view.h"

namespace eng {
namespace {

// The most quads handed to the backend at once: a batch this big costs the backend no more calls to speak
// of, and stays in the cache while it is filled.
constexpr size_t kBatchQuads = 1024;

}  // namespace

QuadRenderer::QuadRenderer(Engine& engine, QuadBackend& backend) : engine_(engine), backend_(backend) {
    batch_.reserve(4 * kBatchQuads);
}

// The backend is called here, so it has to outlive the renderer.
QuadRenderer::~QuadRenderer() {
    for (auto& [picture, texture] : textures_)
        if (texture.id != kNoTexture) backend_.deleteTexture(texture.id);
}

void QuadRenderer::matchView() {
    if (const View* view = engine_.director().view()) {
        width_ = clampFrameSide(view->frameSize().width);
        height_ = clampFrameSide(view->frameSize().height);
        const Size design = view->designSize();
        if (design.width > 0 && design.height > 0) design_ = design;
    }
    toPixels_ = designToPixels(width_, height_, design_);
}

// --- frames ----------------------------------------------------------------------------------------------

bool QuadRenderer::renderFrame() {
    matchView();
    walker_.walkFrame(engine_.director(), list_);
    if (!redraw_ && sameAsShown()) {
        ++framesKept_;
        return false;
    }
    redraw_ = false;
    makeNewTextures();
    ++framesRendered_;
    backend_.beginFrame(width_, height_);
    if (list_.mixed) {
        composeTransition(list_);
    } else {
        drawItems(list_.items);
        drawVeil(list_.veil);
    }
    flush();
    backend_.endFrame();
    // At a scene change the textures the new frame did not draw are let go, as the software renderer lets
    // go of its decoded pictures.
    if (list_.running != lastScene_) {
        lastScene_ = list_.running;
        std::erase_if(textures_, [this](auto& entry) {
            if (entry.second.drawnInFrame == framesRendered_) return false;
            if (entry.second.id != kNoTexture) backend_.deleteTexture(entry.second.id);
            return true;
        });
    }
    shownWidth_ = width_;
    shownHeight_ = height_;
    shownToPixels_ = toPixels_;
    std::swap(list_, shown_);
    return true;
}

bool QuadRenderer::sameAsShown() const {
    return width_ == shownWidth_ && height_ == shownHeight_ &&
           std::memcmp(&toPixels_, &shownToPixels_, sizeof toPixels_) == 0 && sameDrawing(list_, shown_) &&
           texturesCurrent(list_.items) && texturesCurrent(list_.incoming);
}

// A picture object keeps its address when its file is looked up again: its texture was made from the file
// it named then.
bool QuadRenderer::texturesCurrent(const std::vector<DrawItem>& items) const {
    const Picture* checked = nullptr;
    for (const DrawItem& item : items) {
        const Picture* picture = item.picture;
        if (!picture || picture == checked) continue;
        checked = picture;
        const bool wanted = picture->found && !picture->path.empty();
        const auto it = textures_.find(picture);
        if (wanted != (it != textures_.end())) return false;
        if (wanted && it->second.path != picture->path) return false;
    }
    return true;
}

void QuadRenderer::drawItems(const std::vector<DrawItem>& items) {
    // Items in a row often show one picture: its texture is looked up once for them.
    const Picture* last = nullptr;
    TextureId lastTexture = kNoTexture;
    for (const DrawItem& item : items) {
        if (!item.picture || item.picture != last) {
            last = item.picture;
            lastTexture = textureFor(item.picture);
        }
        const TextureId texture = lastTexture;
        // A sprite without its picture draws nothing; a particle without one draws its colour.
        if (item.pictureRequired && texture == kNoTexture) continue;
        addQuad(item.world, item.w, item.h, texture, item.blend, item.tint);
    }
}

// Lays part of the offscreen layer over the same place in the frame. Texture coordinates come from
// the clipped pixel position, so the layer is never shifted or stretched: on a frame 800 wide, x =
// 200 reads u = 0.25. Empty rectangles are dropped, which lets callers pass them freely.
void QuadRenderer::layerRect(double x0, double y0, double x1, double y1, uint8_t alpha) {
    x0 = std::max(0.0, x0), y0 = std::max(0.0, y0);
    x1 = std::min<double>(width_, x1), y1 = std::min<double>(height_, y1);
    if (x0 >= x1 || y0 >= y1 || alpha == 0) return;
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    auto corner = [&](double x, double y) {
        QuadVertex v;
        v.x = static_cast<float>(x), v.y = static_cast<float>(y);
        v.a = alpha;
        v.u = static_cast<float>(x) / w, v.v = static_cast<float>(y) / h;
        return v;
    };
    const QuadVertex quad[4] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
    addVertices(kLayerTexture, QuadBlend::Normal, quad);
}

// The same weights, pixel for pixel, as the software renderer's composition; here whole rectangles (and
// the clock wipe's fan of triangles) of the layer are laid over the frame.
void QuadRenderer::composeTransition(const DrawList& list) {
    const TransitionKind kind = list.kind;
    const double p = list.progress;
    drawItems(list.items);
    flush();
    backend_.drawIntoLayer(true);
    drawItems(list.incoming);
    flush();
    backend_.drawIntoLayer(false);

    if (kind != TransitionKind::ClockWipe) {
        coverRects(kind, p, width_, height_, cover_);
        for (const CoverRect& r : cover_)
            layerRect(r.x0, r.y0, r.x1, r.y1, r.alpha);
        return;
    }
    // The clock wipe: a fan of triangles of the layer about the centre, or the whole layer at the end.
    const ClockWipe wipe(p, width_, height_);
    if (p >= 1) {
        layerRect(0, 0, width_, height_, 255);
        return;
    }
    wipe.fan(fan_);
    const double w = width_, h = height_;
    auto vertex = [&](Point at) {
        QuadVertex v;
        v.x = static_cast<float>(at.x), v.y = static_cast<float>(at.y);
        v.u = static_cast<float>(at.x / w), v.v = static_cast<float>(at.y / h);
        return v;
    };
    for (size_t i = 0; i + 1 < fan_.size(); ++i) {
        const QuadVertex tri[4] = {vertex(wipe.centre()), vertex(fan_[i]), vertex(fan_[i + 1]),
                                   vertex(fan_[i + 1])};
        addVertices(kLayerTexture, QuadBlend::Normal, tri);
    }
}

// --- pictures --------------------------------------------------------------------------------------------

void QuadRenderer::noteNewPictures(const std::vector<const Picture*>& pictures) {
    for (const Picture* picture : pictures) {
        if (!picture->found || picture->path.empty()) continue;
        const auto it = textures_.find(picture);
        if (it != textures_.end() && it->second.path == picture->path) continue;
        if (std::any_of(new_.begin(), new_.end(),
                        [picture](const NewPicture& n) { return n.picture == picture; }))
            continue;
        new_.emplace_back().picture = picture;
    }
}

void QuadRenderer::makeNewTextures() {
    noteNewPictures(list_.pictures);
    if (new_.empty()) return;
    forEachBand(bands_.get(), static_cast<int>(new_.size()), [this](int i) {
        NewPicture& n = new_[static_cast<size_t>(i)];
        n.ok = engine_.pictureCodec().decode(*n.picture, n.pixels, &n.failure);
    });
    for (NewPicture& n : new_) {
        if (!n.failure.empty()) logAt(kLogWarn, "render", "%s", n.failure.c_str());
        keepTexture(n.picture, n.ok ? &n.pixels : nullptr);
    }
    new_.clear();
}

void QuadRenderer::keepTexture(const Picture* picture, const DecodedPicture* pixels) {
    auto it = textures_.find(picture);
    if (it != textures_.end() && it->second.id != kNoTexture) {
        flush();  // quads waiting may use the texture being replaced
        backend_.deleteTexture(it->second.id);
    }
    Texture texture;
    texture.path = picture->path;
    if (pixels) texture.id = backend_.newTexture(pixels->width, pixels->height, pixels->rgba.data());
    textures_.insert_or_assign(picture, std::move(texture));
}

// --- drawing ---------------------------------------------------------------------------------------------

TextureId QuadRenderer::textureFor(const Picture* picture) {
    if (!picture) return kNoTexture;
    auto it = textures_.find(picture);
    if (!picture->found || picture->path.empty()) {
        // Its file is gone (looked up again and not found): the texture made from it goes too.
        if (it != textures_.end()) {
            flush();
            if (it->second.id != kNoTexture) backend_.deleteTexture(it->second.id);
            textures_.erase(it);
        }
        return kNoTexture;
    }
    if (it == textures_.end() || it->second.path != picture->path) {
        // Not met in the walk (makeNewTextures makes the walked frame's): decoded here.
        DecodedPicture decoded;
        const bool ok = engine_.pictureCodec().decode(*picture, decoded);
        keepTexture(picture, ok ? &decoded : nullptr);
        it = textures_.find(picture);
    }
    it->second.drawnInFrame = framesRendered_;
    return it->second.id;
}

void QuadRenderer::addVertices(TextureId texture, QuadBlend blend, const QuadVertex (&quad)[4]) {
    if (!batch_.empty() &&
        (texture != batchTexture_ || blend != batchBlend_ || batch_.size() >= 4 * kBatchQuads))
        flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
    batch_.insert(batch_.end(), quad, quad + 4);
}

void QuadRenderer::flush() {
    if (batch_.empty()) return;
    backend_.drawQuads(batchTexture_, batchBlend_, batch_.data(), static_cast<int>(batch_.size() / 4));
    batch_.clear();
}

void QuadRenderer::addQuad(const Transform& world, double w, double h, TextureId texture, QuadBlend blend,
                           const uint8_t colour[4]) {
    // Negated so that NaN sizes are refused as well.
    if (!(w > 0 && h > 0) || colour[3] == 0) return;
    const Transform m = toPixels_ * world;
    // Top left first, then clockwise for an unturned node: y is up in node space, so (0, h) is the
    // corner that takes the picture's top row, matching kU and kV below.
    const Point corners[4] = {m.apply({0, h}), m.apply({w, h}), m.apply({w, 0}), m.apply({0, 0})};
    // Quads off the frame (or not finite: a particle flung far away) are left out.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    // Tests the bounding box only; a quad partly on the frame is passed on whole.
    if (!(x1 > 0 && x0 < width_ && y1 > 0 && y0 < height_) || !std::isfinite(x1 - x0) ||
        !std::isfinite(y1 - y0))
        return;
    static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    QuadVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i].x = static_cast<float>(corners[i].x);
        quad[i].y = static_cast<float>(corners[i].y);
        quad[i].r = colour[0], quad[i].g = colour[1], quad[i].b = colour[2], quad[i].a = colour[3];
        quad[i].u = kU[i], quad[i].v = kV[i];
    }
    addVertices(texture, blend, quad);
}

void QuadRenderer::drawVeil(double opacity) {
    if (!(opacity > 0)) return;
    QuadVertex quad[4];
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = xs[i], quad[i].y = ys[i];
        quad[i].r = quad[i].g = quad[i].b = 0;
        quad[i].a = tintChannel(std::min(1.0, opacity) * 255);
    }
    addVertices(kNoTexture, QuadBlend::Normal, quad);
}

}  // namespace eng
