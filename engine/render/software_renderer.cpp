#include "engine/render/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/picture_codec.h"
#include "engine/base/log.h"
#include "engine/particles/particle_effect.h"
#include "engine/render/band_pool.h"
#include "engine/render/frame_geometry.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine/scene/view.h"

namespace eng {
namespace {

uint8_t mix(int src, int dst, int alpha) {
    return static_cast<uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}

// The row of a picture `rows` high (counted from its top) that the point at height y of a quad h high shows;
// vy: the picture's rows a point of the quad.
int pictureRowAt(double y, double h, double vy, int rows) {
    return std::clamp(static_cast<int>((h - y) * vy), 0, rows - 1);
}

// Narrows [lo, hi) to the steps t at which start + t * step lies in [0, limit); answers false when none do.
bool narrowRun(double start, double step, double limit, double& lo, double& hi) {
    if (step == 0) return start >= 0 && start < limit;
    double t0 = (0 - start) / step, t1 = (limit - start) / step;
    if (step < 0) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    return lo < hi;
}

// Blends n texels from s over the frame pixels from d, as blendRun does untinted: each colour channel mixed
// by the texel's alpha (the frame's alpha stays 255). The division by 255 of a sum up to 255 * 255 + 127 is
// exact as (v + 1 + (v >> 8)) >> 8: a loop without a branch, which the compiler vectorises.
void mixOver(uint8_t* __restrict d, const uint8_t* __restrict s, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned a = s[4 * i + 3], keep = 255 - a;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = s[4 * i + c] * a + d[4 * i + c] * keep + 127;
            d[4 * i + c] = static_cast<uint8_t>((v + 1 + (v >> 8)) >> 8);
        }
    }
}

// The same, four texels at a time: four clear ones are skipped and four opaque ones copied (mix's rounding
// keeps the pixel at alpha 0 and takes the texel at 255), the others mixed.
void blendOver(uint8_t* d, const uint8_t* s, int n) {
    constexpr int kStep = 4;
    int i = 0;
    for (; i + kStep <= n; i += kStep) {
        const uint8_t* t = s + 4 * i;
        const unsigned alphas = t[3] | (t[7] << 8) | (t[11] << 16) | (static_cast<unsigned>(t[15]) << 24);
        if (alphas == 0) continue;
        if (alphas == 0xFFFFFFFFu)
            std::memcpy(d + 4 * i, t, 4 * kStep);
        else
            mixOver(d + 4 * i, t, kStep);
    }
    mixOver(d + 4 * i, s + 4 * i, n - i);
}

// Blends n pixels from d: the texel of step i (counted from `first`) multiplied by the tint when tinted,
// over the frame or added to it.
template <bool kTinted, bool kAdditive, class Texel>
void blendRun(uint8_t* d, int n, int first, const Texel& texel, const int tint[4]) {
    for (int i = first; i < first + n; ++i, d += 4) {
        const uint8_t* s = texel(i);
        int r = s[0], g = s[1], b = s[2], a = s[3];
        if constexpr (kTinted) {
            r = r * tint[0] / 255;
            g = g * tint[1] / 255;
            b = b * tint[2] / 255;
            a = a * tint[3] / 255;
        }
        if (a == 0) continue;
        if constexpr (kAdditive) {
            d[0] = static_cast<uint8_t>(std::min(255, d[0] + r * a / 255));
            d[1] = static_cast<uint8_t>(std::min(255, d[1] + g * a / 255));
            d[2] = static_cast<uint8_t>(std::min(255, d[2] + b * a / 255));
        } else if (a == 255) {
            if constexpr (kTinted) {
                d[0] = static_cast<uint8_t>(r);
                d[1] = static_cast<uint8_t>(g);
                d[2] = static_cast<uint8_t>(b);
                d[3] = 255;
            } else {
                std::memcpy(d, s, 4);  // an opaque texel: its alpha is the frame's 255
            }
        } else {
            d[0] = mix(r, d[0], a);
            d[1] = mix(g, d[1], a);
            d[2] = mix(b, d[2], a);
        }
    }
}

}  // namespace

// The texels of a picture row that draw anything: [from, to), all opaque or not.
struct RowSpan {
    int from = 0, to = 0;
    bool opaque = false;
};

struct SoftwareRenderer::Image {
    std::vector<RowSpan> spans;  // one a row
    std::string path;  // the file it was decoded from: a picture object may be replaced at the same address
    const Picture* picture = nullptr;
    int width = 0;
    int height = 0;
    PictureRows rows;
    bool decoded = false;  // tried (ok or not): a picture met in the walk is decoded before the bands draw
    bool ok = false;
    std::string failure;        // why it could not be decoded, until the game thread logs it
    uint64_t drawnInFrame = 0;  // the last frame that drew it
    uint64_t serial = 0;        // which picture decoded by this renderer it is: one number for each

    const uint8_t* row(int y) const { return rows.row(y); }
    // Tried and found undecodable: drawn as a quad without a picture would be.
    bool unreadable() const { return decoded && !ok; }
};

void PixelBuffer::resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
}

void PixelBuffer::fillRows(uint8_t* p, size_t bytes, Colour color) {
    const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    uint32_t word;
    std::memcpy(&word, rgba, 4);
    const size_t n = bytes / 4;
    for (size_t i = 0; i < n; ++i)
        std::memcpy(p + i * 4, &word, 4);
}

SoftwareRenderer::SoftwareRenderer(Engine& engine, int width, int height)
    : engine_(engine), width_(clampFrameSide(width)), height_(clampFrameSide(height)) {}

SoftwareRenderer::~SoftwareRenderer() = default;

struct SoftwareRenderer::QuadRecord::Held {
    int width = 0, height = 0;
    bool valid = false;       // a frame of one scene is held
    std::vector<Quad> quads;  // what it drew
};

SoftwareRenderer::QuadRecord::QuadRecord() : held_(std::make_unique<Held>()) {}
SoftwareRenderer::QuadRecord::~QuadRecord() = default;

// What a frame draws: one scene's quads, darkened by a black veil in a fade through black; or two scenes',
// the outgoing one's in `quads` and the incoming one's in `incoming`, mixed by the transition.
struct SoftwareRenderer::WalkedFrame::Held {
    int width = 0, height = 0;
    std::vector<Quad> quads;
    std::vector<Quad> incoming;
    bool mixed = false;
    TransitionKind kind = TransitionKind::None;
    double progress = 0;
    double veil = 0;
    std::vector<std::shared_ptr<const Image>> pictures;  // those the quads draw, kept alive
    std::shared_ptr<BandPool> bands;                     // the renderer's when it was walked

    // A frame of one scene as it is (no transition), which a later one can be compared with.
    bool plain() const { return !mixed && veil == 0; }
};

SoftwareRenderer::WalkedFrame::WalkedFrame() : held_(std::make_unique<Held>()) {}
SoftwareRenderer::WalkedFrame::~WalkedFrame() = default;
int SoftwareRenderer::WalkedFrame::width() const {
    return held_->width;
}
int SoftwareRenderer::WalkedFrame::height() const {
    return held_->height;
}
void SoftwareRenderer::WalkedFrame::letGo() {
    held_->quads.clear();
    held_->incoming.clear();
    held_->pictures.clear();
    held_->bands.reset();
}

void SoftwareRenderer::setBandPool(std::shared_ptr<BandPool> pool) {
    bands_ = std::move(pool);
}

void SoftwareRenderer::setFrameSize(int width, int height) {
    width_ = clampFrameSide(width);
    height_ = clampFrameSide(height);
}

void SoftwareRenderer::setDesignSize(Size design) {
    if (design.width > 0 && design.height > 0) design_ = design;
}

void SoftwareRenderer::matchView() {
    const View* view = engine_.director().view();
    if (!view) return;
    setFrameSize(clampFrameSide(view->frameSize().width), clampFrameSide(view->frameSize().height));
    setDesignSize(view->designSize());
}

Colour SoftwareRenderer::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= frame_.width || y >= frame_.height || frame_.pixels.empty()) return {};
    const uint8_t* p = frame_.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

bool SoftwareRenderer::savePng(const std::string& path) const {
    if (frame_.pixels.empty()) return false;
    return engine_.pictureCodec().writePng(path, frame_.width, frame_.height, frame_.pixels.data());
}

// --- frames ----------------------------------------------------------------------------------------------

bool SoftwareRenderer::render() {
    walkFrame(*own_.held_);
    if (!redraw_ && sameFrame(*own_.held_, *inFramebuffer_.held_)) return false;
    redraw_ = false;
    drawFrame(*own_.held_);
    std::swap(own_.held_, inFramebuffer_.held_);
    own_.letGo();  // the frame before: its pictures need not stay alive
    return true;
}

void SoftwareRenderer::walk(WalkedFrame& frame) {
    walkFrame(*frame.held_);
}

void SoftwareRenderer::walkFrame(Frame& frame) {
    matchView();
    walker_.walkFrame(engine_.director(), list_);
    ++framesRendered_;
    frame.width = width_;
    frame.height = height_;
    frame.quads.clear();
    frame.incoming.clear();
    frame.pictures.clear();
    frame.bands = bands_;
    frame.mixed = list_.mixed;
    frame.kind = list_.kind;
    frame.progress = list_.progress;
    frame.veil = list_.veil;
    walking_ = &frame;
    addItems(list_.items, frame.quads);
    addItems(list_.incoming, frame.incoming);
    walking_ = nullptr;
    decodeNewPictures(frame);
    for (std::vector<Quad>* quads : {&frame.quads, &frame.incoming})
        for (Quad& q : *quads)
            trimClearRows(q);
    // At a scene change the decoded pictures that the new frame did not draw are let go: the screen they
    // belonged to is gone, and a picture drawn again later is decoded again.
    if (list_.running != lastScene_) {
        lastScene_ = list_.running;
        letGoOfPictures();
    }
}

// Those of the pictures not drawn now that were drawn last are kept while they fit in the budget.
void SoftwareRenderer::letGoOfPictures() {
    std::vector<const Image*> notDrawn;
    for (const auto& entry : images_)
        if (entry.second->drawnInFrame != framesRendered_) notDrawn.push_back(entry.second.get());
    std::sort(notDrawn.begin(), notDrawn.end(), [](const Image* a, const Image* b) {
        return a->drawnInFrame != b->drawnInFrame ? a->drawnInFrame > b->drawnInFrame : a->serial > b->serial;
    });
    size_t kept = 0;
    for (const Image* image : notDrawn) {
        kept += image->rows.pixelBytes();
        // A picture that could not be decoded is tried again when it is drawn again.
        if (!image->ok || kept > keptLetGoBytes_) images_.erase(image->picture);
    }
}

void SoftwareRenderer::addItems(const std::vector<DrawItem>& items, std::vector<Quad>& into) {
    for (const DrawItem& item : items) {
        const Image* image = imageFor(item.picture);
        // A sprite without its picture draws nothing; a particle without one draws its colour.
        if (item.pictureRequired && (!image || image->unreadable())) continue;
        if (image && image->unreadable()) image = nullptr;
        if (Quad* q = addQuad(into, item.world, item.w, item.h, image, item.tint, item.blend))
            q->withoutPictureDrawsNothing = item.pictureRequired;
    }
}

void SoftwareRenderer::drawFrame(const Frame& frame) {
    if (frame_.width != frame.width || frame_.height != frame.height)
        frame_.resize(frame.width, frame.height);
    const Rows out{frame_.pixels.data(), frame.width, 0};
    forEachRowBand(bands_.get(), frame.height,
                   [&frame, &out](int, int y0, int y1) { drawRows(frame, out, y0, y1); });
}

// Each band of rows is cleared and drawn from the lists; a transition's incoming scene is drawn into rows
// of this thread's own and mixed in.
void SoftwareRenderer::drawRows(const Frame& frame, const Rows& out, int y0, int y1) {
    drawQuads(frame.quads, out, y0, y1);
    if (frame.veil > 0) veilRows(out, frame.veil, y0, y1);
    if (!frame.mixed) return;
    thread_local std::vector<uint8_t> incoming;
    incoming.resize(static_cast<size_t>(frame.width) * 4 * static_cast<size_t>(y1 - y0));
    const Rows in{incoming.data(), frame.width, y0};
    drawQuads(frame.incoming, in, y0, y1);
    mixRows(frame, out, in, y0, y1);
}

// Each row starts black, then takes the quads in order; a row that a quad covers with opaque pixels from
// end to end (a background) starts with that quad instead: what was under it is not seen.
void SoftwareRenderer::drawQuads(const std::vector<Quad>& quads, const Rows& out, int y0, int y1) {
    if (y0 >= y1) return;
    thread_local std::vector<int> firstDrawn;  // for each row, the first quad it draws (-1: black first)
    firstDrawn.assign(static_cast<size_t>(y1 - y0), -1);
    for (size_t k = 0; k < quads.size(); ++k)
        for (int y = std::max(y0, quads[k].y0); y < std::min(y1, quads[k].y1); ++y)
            if (coversRow(quads[k], y, out.width))
                firstDrawn[static_cast<size_t>(y - y0)] = static_cast<int>(k);
    const auto startsAt = [&](int y) { return firstDrawn[static_cast<size_t>(y - y0)]; };
    const size_t stride = static_cast<size_t>(out.width) * 4;
    for (int y = y0; y < y1;) {
        while (y < y1 && startsAt(y) >= 0)
            ++y;
        int end = y;
        while (end < y1 && startsAt(end) < 0)
            ++end;
        if (end > y)
            PixelBuffer::fillRows(out.at(0, y), stride * static_cast<size_t>(end - y), {0, 0, 0, 255});
        y = end;
    }
    for (size_t k = 0; k < quads.size(); ++k) {
        const Quad& q = quads[k];
        const int kk = static_cast<int>(k);
        const int to = std::min(y1, q.y1);
        for (int y = std::max(y0, q.y0); y < to;) {
            while (y < to && startsAt(y) > kk)
                ++y;
            int end = y;
            while (end < to && startsAt(end) <= kk)
                ++end;
            if (end > y) fillQuad(out, q, y, end);
            y = end;
        }
    }
}

void SoftwareRenderer::forEachRowBand(BandPool* pool, int height,
                                      const std::function<void(int, int, int)>& band) {
    const int count = (std::max(0, height) + kBandRows - 1) / kBandRows;
    forEachBand(pool, count,
                [&band, height](int i) { band(i, i * kBandRows, std::min(height, (i + 1) * kBandRows)); });
}

namespace {

// The same drawing: every field alike, the numbers bit for bit.
template <class Quad>
bool sameQuad(const Quad& a, const Quad& b) {
    const auto bits = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1 && a.imageSerial == b.imageSerial &&
           a.blend == b.blend && bits(a.inverse, b.inverse) && bits(a.w, b.w) && bits(a.h, b.h) &&
           bits(a.tint, b.tint);
}

// Whether the quads over rows [y0, y1) are the same, in the same order, in both lists.
template <class Quad>
bool sameOverRows(const std::vector<Quad>& a, const std::vector<Quad>& b, int y0, int y1) {
    const auto over = [y0, y1](const Quad& q) { return q.y0 < y1 && q.y1 > y0; };
    auto i = a.begin(), j = b.begin();
    for (;;) {
        while (i != a.end() && !over(*i))
            ++i;
        while (j != b.end() && !over(*j))
            ++j;
        if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
        if (!sameQuad(*i, *j)) return false;
        ++i;
        ++j;
    }
}

template <class Quad>
bool sameQuads(const std::vector<Quad>& a, const std::vector<Quad>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const Quad& x, const Quad& y) { return sameQuad(x, y); });
}

}  // namespace

bool SoftwareRenderer::sameFrame(const Frame& a, const Frame& b) {
    const auto bits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.width == b.width && a.height == b.height && a.mixed == b.mixed && a.kind == b.kind &&
           bits(a.progress, b.progress) && bits(a.veil, b.veil) && sameQuads(a.quads, b.quads) &&
           sameQuads(a.incoming, b.incoming);
}

void SoftwareRenderer::QuadRecord::hold(const WalkedFrame& walked) {
    const Frame& frame = *walked.held_;
    held_->valid = frame.plain();
    held_->width = frame.width;
    held_->height = frame.height;
    if (held_->valid)
        held_->quads = frame.quads;
    else
        held_->quads.clear();
}

bool SoftwareRenderer::QuadRecord::drawsTheSame(const WalkedFrame& walked, int y0, int y1) const {
    const Frame& frame = *walked.held_;
    return held_->valid && frame.plain() && held_->width == frame.width && held_->height == frame.height &&
           sameOverRows(frame.quads, held_->quads, y0, y1);
}

// Each strip is drawn with the row above it, which the PNG filter of its first row reads: the strip's rows
// and that row are drawn again in this thread's rows, and handed to the sink from there.
void SoftwareRenderer::drawStrips(const WalkedFrame& walked, StripSink& sink) {
    const Frame& frame = *walked.held_;
    const size_t stride = static_cast<size_t>(frame.width) * 4;
    forEachRowBand(frame.bands.get(), frame.height, [&](int i, int y0, int y1) {
        const int from = std::max(0, y0 - 1);
        if (sink.keep(i, walked, y0, y1)) return;
        thread_local std::vector<uint8_t> drawn;
        drawn.resize(stride * static_cast<size_t>(y1 - from));
        const Rows out{drawn.data(), frame.width, from};
        drawRows(frame, out, from, y1);
        sink.take(i, y0 > 0 ? out.at(0, from) : nullptr, out.at(0, y0), stride);
    });
}

void SoftwareRenderer::mixRows(const Frame& frame, const Rows& out, const Rows& in, int rowFrom, int rowTo) {
    const int w = frame.width;
    // Pixels [from, to) of row y take the incoming scene with weight a (1..255).
    auto take = [&](int y, int from, int to, int a) {
        uint8_t* d = out.at(from, y);
        const uint8_t* src = in.at(from, y);
        if (a >= 255) {
            std::memcpy(d, src, static_cast<size_t>(to - from) * 4);
            return;
        }
        for (int x = from; x < to; ++x, d += 4, src += 4)
            for (int c = 0; c < 3; ++c)
                d[c] = mix(src[c], d[c], a);
    };
    if (frame.kind == TransitionKind::ClockWipe) {
        const ClockWipe wipe(frame.progress, w, frame.height);
        for (int y = rowFrom; y < rowTo; ++y) {
            int runStart = -1;
            for (int x = 0; x <= w; ++x) {
                const bool uncovered = wipe.uncovers(x, y);
                if (uncovered && runStart < 0) runStart = x;
                if (!uncovered && runStart >= 0) {
                    take(y, runStart, x, 255);
                    runStart = -1;
                }
            }
        }
        return;
    }
    thread_local std::vector<CoverRect> rects;
    coverRects(frame.kind, frame.progress, w, frame.height, rects);
    for (const CoverRect& r : rects)
        for (int y = std::max(rowFrom, r.y0); y < std::min(rowTo, r.y1); ++y)
            take(y, r.x0, r.x1, r.alpha);
}

// --- drawing ---------------------------------------------------------------------------------------------

const SoftwareRenderer::Image* SoftwareRenderer::imageFor(const Picture* picture) {
    if (!picture || !picture->found || picture->path.empty()) return nullptr;
    auto it = images_.find(picture);
    if (it == images_.end() || it->second->path != picture->path) {
        if (it != images_.end()) std::erase(undecoded_, it->second.get());
        auto image = std::make_shared<Image>();
        image->path = picture->path;
        image->picture = picture;
        image->serial = ++imagesMade_;
        undecoded_.push_back(image.get());
        it = images_.insert_or_assign(picture, std::move(image)).first;
    }
    Image& image = *it->second;
    if (image.drawnInFrame != framesRendered_ && walking_) walking_->pictures.push_back(it->second);
    image.drawnInFrame = framesRendered_;
    return &image;
}

// The pictures met for the first time in the walk just made are decoded side by side on the band pool (one
// after the other without it); their failures are logged in the order they were met, and the quads of a
// picture that cannot be decoded are drawn as the picture-less quads were: a sprite's not at all, a
// particle's as a square of its colour.
void SoftwareRenderer::decodeNewPictures(Frame& frame) {
    if (undecoded_.empty()) return;
    forEachBand(bands_.get(), static_cast<int>(undecoded_.size()), [this](int i) {
        Image& image = *undecoded_[static_cast<size_t>(i)];
        if (engine_.pictureCodec().decode(*image.picture, image.rows, &image.failure)) {
            image.width = image.rows.width();
            image.height = image.rows.height();
            image.ok = true;
            findRowSpans(image);
        }
        image.decoded = true;
    });
    bool failed = false;
    for (Image* image : undecoded_) {
        if (!image->failure.empty()) logAt(kLogWarn, "render", "%s", image->failure.c_str());
        image->failure = std::string{};
        failed = failed || !image->ok;
    }
    undecoded_.clear();
    if (!failed) return;
    for (std::vector<Quad>* quads : {&frame.quads, &frame.incoming}) {
        std::erase_if(*quads,
                      [](const Quad& q) { return q.image && !q.image->ok && q.withoutPictureDrawsNothing; });
        for (Quad& q : *quads)
            if (q.image && !q.image->ok) {
                q.image = nullptr;
                q.imageSerial = 0;
            }
    }
}

// Each row's texels of alpha 0 at either end draw nothing, in any blend, and are skipped; a row whose other
// texels are all opaque is copied as it is. Rows that repeat share their span, found once.
void SoftwareRenderer::findRowSpans(Image& image) {
    image.spans.assign(static_cast<size_t>(image.height), RowSpan{});
    std::vector<RowSpan> distinct;
    distinct.reserve(image.rows.distinctRows());
    for (int y = 0; y < image.height; ++y) {
        const size_t index = image.rows.distinctIndex(y);
        if (index < distinct.size()) {
            image.spans[static_cast<size_t>(y)] = distinct[index];
            continue;
        }
        const uint8_t* row = image.row(y);
        int from = 0, to = image.width;
        while (from < to && row[4 * from + 3] == 0)
            ++from;
        while (to > from && row[4 * (to - 1) + 3] == 0)
            --to;
        uint8_t alphas = 255;  // every alpha and-ed together: a loop without a branch
        for (int x = from; x < to; ++x)
            alphas &= row[4 * x + 3];
        const RowSpan span{from, to, alphas == 255};
        distinct.push_back(span);  // distinct rows are numbered in the order they first appear
        image.spans[static_cast<size_t>(y)] = span;
    }
}

// An unturned quad's rows at either end whose picture row is all alpha 0 (the clear margin around a
// drawing) draw nothing: they are left out of its rows, so that rows it only seemed to cover compare the
// same from one frame to the next when it moves. The test is fillQuad's own for each row.
void SoftwareRenderer::trimClearRows(Quad& q) {
    const Image* image = q.image;
    if (!image || !image->ok || q.inverse.b != 0) return;
    const double vy = image->height / q.h;
    const auto drawsNothing = [&](int y) {
        const Point first = q.inverse.apply({q.x0 + 0.5, y + 0.5});
        if (!(first.y >= 0 && first.y < q.h)) return true;
        const int v = pictureRowAt(first.y, q.h, vy, image->height);
        const RowSpan& span = image->spans[static_cast<size_t>(v)];
        return span.from >= span.to;
    };
    while (q.y0 < q.y1 && drawsNothing(q.y0))
        ++q.y0;
    while (q.y1 > q.y0 && drawsNothing(q.y1 - 1))
        --q.y1;
}

SoftwareRenderer::Quad* SoftwareRenderer::addQuad(std::vector<Quad>& into, const Transform& world, double w,
                                                  double h, const Image* image, const uint8_t tint[4],
                                                  QuadBlend blend) {
    if (width_ <= 0 || height_ <= 0) return nullptr;
    if (!(w > 0 && h > 0) || tint[3] == 0) return nullptr;
    const Transform m = designToPixels(width_, height_, design_) * world;
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) return nullptr;

    // The box is clamped to the framebuffer while still in double precision: a quad far off the frame or
    // of an absurd size (a particle flung at 1e6 points a second) must not overflow an int.
    const Box box = m.mapBox(Box(0, 0, w, h));
    const auto side = [](double v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
    };
    if (!(box.minX() < width_ && box.maxX() > 0 && box.minY() < height_ && box.maxY() > 0)) return nullptr;
    Quad q;
    q.x0 = side(std::floor(box.minX()), width_);
    q.x1 = side(std::ceil(box.maxX()), width_);
    q.y0 = side(std::floor(box.minY()), height_);
    q.y1 = side(std::ceil(box.maxY()), height_);
    if (q.x0 >= q.x1 || q.y0 >= q.y1) return nullptr;
    q.inverse = m.inverse();
    q.w = w;
    q.h = h;
    q.image = image;
    q.imageSerial = image ? image->serial : 0;
    for (int c = 0; c < 4; ++c)
        q.tint[c] = tint[c];
    q.blend = blend;
    return &into.emplace_back(q);
}

bool SoftwareRenderer::rowSteps(const Quad& q, int y, Point& first, int& from, int& to) {
    // Along the row the local point moves by (inv.a, inv.b) a pixel: keep the run that lies inside.
    first = q.inverse.apply({q.x0 + 0.5, y + 0.5});
    double lo = 0, hi = q.x1 - q.x0;
    if (!narrowRun(first.x, q.inverse.a, q.w, lo, hi) || !narrowRun(first.y, q.inverse.b, q.h, lo, hi))
        return false;
    from = std::max(0, static_cast<int>(std::ceil(lo)));
    to = std::min(q.x1 - q.x0, static_cast<int>(std::ceil(hi)));
    return from < to;
}

// Unturned, drawn as it is (or a colour of full alpha) over the whole row, and reading a picture row whose
// texels are all opaque: fillQuad then writes every pixel of the row opaque, whatever was there.
bool SoftwareRenderer::coversRow(const Quad& q, int y, int width) {
    if (q.inverse.b != 0 || q.blend != QuadBlend::Normal || q.x0 != 0 || q.x1 != width || q.tint[3] != 255)
        return false;
    const Image* image = q.image;
    if (image && (!image->ok || q.tint[0] != 255 || q.tint[1] != 255 || q.tint[2] != 255)) return false;
    Point first;
    int from = 0, to = 0;
    if (!rowSteps(q, y, first, from, to) || from != 0 || to != width) return false;
    if (!image) return true;
    const int v = pictureRowAt(first.y, q.h, image->height / q.h, image->height);
    const RowSpan& span = image->spans[static_cast<size_t>(v)];
    return span.opaque && span.from == 0 && span.to == image->width;
}

void SoftwareRenderer::fillQuad(const Rows& into, const Quad& quad, int rowFrom, int rowTo) {
    const int y0 = std::max(rowFrom, quad.y0), y1 = std::min(rowTo, quad.y1);
    if (y0 >= y1) return;
    const int x0 = quad.x0, x1 = quad.x1;
    const Transform& inv = quad.inverse;
    const double w = quad.w, h = quad.h;
    const Image* image = quad.image;
    const int* t = quad.tint;
    const QuadBlend blend = quad.blend;
    const bool tinted = t[0] != 255 || t[1] != 255 || t[2] != 255 || t[3] != 255;
    const bool additive = blend == QuadBlend::Additive;
    // Without a picture every pixel takes the tint itself: a white texel, tinted.
    static constexpr uint8_t solid[4] = {255, 255, 255, 255};
    const double ux = image ? image->width / w : 0, vy = image ? image->height / h : 0;
    // Unturned: a row of the frame reads one row of the picture.
    const bool upright = inv.b == 0;
    // Unturned and unslanted: every row reads the same columns of its picture row, found once.
    const bool sameColumns = image && upright && inv.c == 0;
    thread_local std::vector<int> columns;  // the byte offset in a picture row of each frame pixel
    bool columnsFound = false;
    bool columnsInStep = false;  // each one texel on from the one before

    for (int y = y0; y < y1; ++y) {
        Point first;
        int from = 0, to = 0;
        if (!rowSteps(quad, y, first, from, to)) continue;
        uint8_t* d = into.at(x0 + from, y);
        // Blends the steps [a, b) of the row, from out (the frame pixel of step a).
        auto blendSteps = [&](uint8_t* out, int a, int b, auto texel) {
            if (!tinted && !additive) {
                blendRun<false, false>(out, b - a, a, texel, t);
            } else if (!additive) {
                blendRun<true, false>(out, b - a, a, texel, t);
            } else {
                blendRun<true, true>(out, b - a, a, texel, t);
            }
        };
        auto run = [&](auto texel) { blendSteps(d, from, to, texel); };
        if (!image) {
            run([&](int) { return solid; });
        } else if (upright) {
            const int v = pictureRowAt(first.y, h, vy, image->height);
            const uint8_t* row = image->row(v);
            const RowSpan& span = image->spans[static_cast<size_t>(v)];
            if (span.from >= span.to) continue;  // a row of alpha 0
            const int last = image->width - 1;
            const double u0 = first.x * ux;
            // One picture pixel to one frame pixel, from texel `base` on: the steps over the row's texels
            // that draw anything; opaque ones drawn as they are are copied at once.
            const auto oneToOne = [&](int base) {
                const uint8_t* start = row + 4 * base;
                const int a = std::max(from, span.from - base), b = std::min(to, span.to - base);
                if (a >= b) return;
                uint8_t* out = d + 4 * (a - from);
                if (span.opaque && !tinted && !additive) {
                    std::memcpy(out, start + 4 * a, static_cast<size_t>(b - a) * 4);
                    return;
                }
                if (!tinted && !additive) {
                    blendOver(out, start + 4 * a, b - a);
                    return;
                }
                blendSteps(out, a, b, [start](int i) { return start + 4 * i; });
            };
            if (inv.a * ux == 1 && u0 >= 0 && u0 + to <= image->width) {
                oneToOne(static_cast<int>(u0));
                continue;
            }
            if (sameColumns) {
                if (!columnsFound) {
                    columns.resize(static_cast<size_t>(x1 - x0));
                    for (int i = 0; i < x1 - x0; ++i)
                        columns[static_cast<size_t>(i)] =
                            4 * std::clamp(static_cast<int>((first.x + i * inv.a) * ux), 0, last);
                    columnsFound = true;
                    columnsInStep = true;
                    for (int i = 1; i < x1 - x0 && columnsInStep; ++i)
                        columnsInStep =
                            columns[static_cast<size_t>(i)] == columns[static_cast<size_t>(i - 1)] + 4;
                }
                const int* offset = columns.data();
                if (columnsInStep) {
                    // Columns found one apart (a background the frame's size): one to one as well.
                    oneToOne(offset[0] / 4);
                    continue;
                }
                // Columns in increasing order (a picture not flipped): the steps that read the row's texels
                // that draw anything are a run of them.
                int a = from, b = to;
                bool visibleOnly = span.from == 0 && span.to == image->width;
                if (!visibleOnly && offset[from] <= offset[to - 1]) {
                    a = static_cast<int>(std::lower_bound(offset + from, offset + to, 4 * span.from) -
                                         offset);
                    b = static_cast<int>(std::lower_bound(offset + a, offset + to, 4 * span.to) - offset);
                    if (a >= b) continue;
                    visibleOnly = true;
                }
                uint8_t* out = d + 4 * (a - from);
                if (visibleOnly && span.opaque && !tinted && !additive) {
                    // Opaque texels drawn as they are: each is copied.
                    for (int i = a; i < b; ++i)
                        std::memcpy(out + 4 * (i - a), row + offset[i], 4);
                    continue;
                }
                blendSteps(out, a, b, [row, offset](int i) { return row + offset[i]; });
                continue;
            }
            run([&, row, last](int i) {
                return row + 4 * std::clamp(static_cast<int>((first.x + i * inv.a) * ux), 0, last);
            });
        } else {
            run([&](int i) {
                const int u = std::clamp(static_cast<int>((first.x + i * inv.a) * ux), 0, image->width - 1);
                const int v = pictureRowAt(first.y + i * inv.b, h, vy, image->height);
                return image->row(v) + static_cast<size_t>(u) * 4;
            });
        }
    }
}

void SoftwareRenderer::veilRows(const Rows& into, double opacity, int y0, int y1) {
    if (!(opacity > 0) || y0 >= y1) return;
    const int keep = 255 - static_cast<int>(std::lround(std::min(1.0, opacity) * 255));
    uint8_t* px = into.at(0, y0);
    const size_t end = static_cast<size_t>(y1 - y0) * into.width * 4;
    for (size_t i = 0; i < end; i += 4) {
        px[i] = static_cast<uint8_t>((px[i] * keep + 127) / 255);
        px[i + 1] = static_cast<uint8_t>((px[i + 1] * keep + 127) / 255);
        px[i + 2] = static_cast<uint8_t>((px[i + 2] * keep + 127) / 255);
    }
}

}  // namespace eng
