// The offscreen renderer: draws the running scene (and a running transition) into an RGBA8 framebuffer,
// or strip by strip without one.
//
// - The frame has the drawing view's frame size in pixels (1024 x 768 by default), stored top row first,
//   so it can be written to a PNG or uploaded to a window texture as it is. Every pixel of it is opaque.
// - Pictures are decoded once, on first use, and kept by picture until a scene change whose first frame
//   does not draw them (or, when the renderer is told to keep some, until they are the least recently drawn
//   of those past its budget); a picture that is missing or cannot be decoded draws nothing.
// - Sampling is nearest-pixel under the inverse of the world transform; pictures blend over what is drawn
//   (straight alpha) at the node's opacity. Particle effects draw each live particle as a small coloured
//   quad, textured with the effect's picture when it has one.
// - A frame is made in two steps: the frame's draw list (renderer.h) made ready to draw (each item's pixel
//   box and inverse transform, its picture decoded), then drawn band by band of kBandRows rows; a
//   transition mixes its two scenes in each band.
// - It costs nothing unless it is asked to draw: the browser's canvas draws once per displayed frame, a
//   screenshot once when it is due. A screenshot needs no framebuffer: its strips are drawn and handed
//   over one by one (`drawStrips`); which of them need not be drawn again is the screenshot writer's
//   business (screenshot.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"

namespace eng {

class BandPool;
class Engine;
class ParticleEffect;

// An RGBA8 image, top row first.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4

    void resize(int w, int h);
    // Fills `bytes` bytes from p with the colour.
    static void fillRows(uint8_t* p, size_t bytes, Colour color);
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

class SoftwareRenderer {
public:
    // Rows of a band: a frame is drawn band by band (on the band pool's threads when there is one), and a
    // screenshot is drawn and deflated strip by strip of this many rows.
    static constexpr int kBandRows = 32;

    // Framebuffer of the given size in pixels; the design canvas is stretched over it (exact fit).
    explicit SoftwareRenderer(Engine& engine, int width = 1024, int height = 768);
    ~SoftwareRenderer();

    // Sizes: the frame in pixels, the design canvas in points (kept when the frame changes).
    void setFrameSize(int width, int height);
    void setDesignSize(Size design);
    // Takes the frame size and design size of the director's drawing view (when it has one).
    void matchView();
    // Draws the frames on a band pool's threads from now on (none: on the caller's thread alone). The
    // pixels are the same either way.
    void setBandPool(std::shared_ptr<BandPool> pool);
    // Pictures a scene change lets go are kept, up to this many bytes of their pixels, for a screen drawn
    // again soon (the least recently drawn go first); none by default. The pixels are the same either way.
    void keepLetGoPictures(size_t bytes) { keptLetGoBytes_ = bytes; }

    // Draws the director's frame into the framebuffer: its running scene, or the running transition
    // between two scenes. Answers false, leaving the framebuffer as it is, when the frame draws exactly
    // what the one in it drew (the same quads of the same decoded pictures, the same transition, the same
    // size): a still screen is walked, not drawn.
    bool render();
    // The next render() draws even when the frame is the same as the last (what showed it was lost, or a
    // benchmark measures the drawing).
    void redrawNext() { redraw_ = true; }

    // The framebuffer of the last frame rendered (empty before the first).
    const PixelBuffer& frame() const { return frame_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The colour of framebuffer pixel (x, y), with y counted from the top.
    Colour pixel(int x, int y) const;
    // Writes the framebuffer as a PNG.
    bool savePng(const std::string& path) const;
    // Frames made so far.
    uint64_t framesRendered() const { return framesRendered_; }
    // Decoded pictures held now.
    size_t cachedPictures() const { return images_.size(); }

    // A frame drawn strip by strip, without a framebuffer: what a screenshot writes. `walk` walks the
    // director's frame on the game thread (its new pictures decoded, their failures logged) into a
    // WalkedFrame, which holds what it draws and keeps the pictures it draws alive; `drawStrips` then
    // draws it in strips of rows on the band pool's threads and hands each to a sink, on any thread, while
    // the game goes on and the renderer walks other frames.
    class WalkedFrame {
    public:
        WalkedFrame();
        ~WalkedFrame();
        WalkedFrame(const WalkedFrame&) = delete;
        WalkedFrame& operator=(const WalkedFrame&) = delete;
        int width() const;
        int height() const;
        // Lets go of what it draws and the pictures it kept alive, until it is walked again.
        void letGo();

    private:
        friend class SoftwareRenderer;
        struct Held;
        std::unique_ptr<Held> held_;
    };
    class StripSink {
    public:
        virtual ~StripSink() = default;
        // Whether the sink keeps what it has of strip i instead of taking it drawn again: strip i is rows
        // [y0, y1) of `frame`, and its first row is filtered by row y0 - 1.
        virtual bool keep(int strip, const WalkedFrame& frame, int y0, int y1) = 0;
        // Strip i's rows, RGBA, top row first, `stride` bytes apart: `above` is the row just above the
        // strip (null for the first), `rows` its first row.
        virtual void take(int strip, const uint8_t* above, const uint8_t* rows, size_t stride) = 0;
    };
    // What a walked frame of one scene drew (its quads, not its pictures), to tell the rows a later frame
    // draws the same: rows that draw the same quads again have the same pixels.
    class QuadRecord {
    public:
        QuadRecord();
        ~QuadRecord();
        QuadRecord(const QuadRecord&) = delete;
        QuadRecord& operator=(const QuadRecord&) = delete;
        // Holds what `frame` draws, when it is a frame of one scene as it is (no transition); else nothing.
        void hold(const WalkedFrame& frame);
        // Whether `frame` draws over rows [y0, y1) what the frame held drew: both frames of one scene as it
        // is, of one size, drawing the same quads there in the same order.
        bool drawsTheSame(const WalkedFrame& frame, int y0, int y1) const;

    private:
        friend class SoftwareRenderer;
        struct Held;
        std::unique_ptr<Held> held_;
    };
    // Walks the director's frame into `frame`, for drawStrips.
    void walk(WalkedFrame& frame);
    // Draws a walked frame in strips of kBandRows rows (the last one may be shorter), each handed to the
    // sink unless the sink keeps what it has of it.
    static void drawStrips(const WalkedFrame& frame, StripSink& sink);

private:
    struct Image;
    // A draw list's item made ready to draw: the quad [0, w] x [0, h] of its own space, sampling `image`
    // when given, multiplied by `tint` (0..255 per channel, alpha included), over the frame's pixels
    // [x0, x1) x [y0, y1), which `inverse` maps back to that space.
    struct Quad {
        Transform inverse;
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        double w = 0, h = 0;
        const Image* image = nullptr;
        uint64_t imageSerial = 0;  // which decoded picture `image` is (0: none), for comparing frames
        int tint[4] = {};
        QuadBlend blend = QuadBlend::Normal;
        bool withoutPictureDrawsNothing =
            false;  // a sprite's quad, left out if its picture cannot be decoded
    };
    // Rows of the frame held in memory from row `first` on, `width` pixels each.
    struct Rows {
        uint8_t* data = nullptr;
        int width = 0;
        int first = 0;
        uint8_t* at(int x, int y) const {
            return data + (static_cast<size_t>(y - first) * width + static_cast<size_t>(x)) * 4;
        }
    };
    using Frame = WalkedFrame::Held;

    // Walks the director's frame into `frame`: its draw list made ready to draw, the pictures met decoded.
    void walkFrame(Frame& frame);
    // The items' quads, their pictures noted (to be decoded when the walk is done).
    void addItems(const std::vector<DrawItem>& items, std::vector<Quad>& into);
    // Draws rows [y0, y1) of the frame into `out`, which holds them.
    static void drawRows(const Frame& frame, const Rows& out, int y0, int y1);
    static void drawQuads(const std::vector<Quad>& quads, const Rows& out, int y0, int y1);
    // Rows [y0, y1) of `out` take the incoming scene's (`in`) with the weight the transition gives each
    // pixel.
    static void mixRows(const Frame& frame, const Rows& out, const Rows& in, int y0, int y1);
    // Draws the frame into the framebuffer.
    void drawFrame(const Frame& frame);
    // Whether two walked frames draw the same pixels.
    static bool sameFrame(const Frame& a, const Frame& b);
    // The picture's decoded form (decoded once the walk is done, by decodeNewPictures), or null.
    const Image* imageFor(const Picture* picture);
    void decodeNewPictures(Frame& frame);
    // At a scene change: lets go of the pictures the frame did not draw, but those the budget keeps.
    void letGoOfPictures();
    static void findRowSpans(Image& image);
    // Adds the quad [0, w] x [0, h] under `world` (design points) to `into`, unless it draws nothing;
    // answers the quad added, or null.
    Quad* addQuad(std::vector<Quad>& into, const Transform& world, double w, double h, const Image* image,
                  const uint8_t tint[4], QuadBlend blend);
    // Leaves out of a quad's rows those at either end that draw nothing (its picture decoded).
    static void trimClearRows(Quad& q);
    // The steps [from, to) of row y that lie inside the quad (counted from its x0), and the point of its own
    // space that the row's first pixel shows: false when none do.
    static bool rowSteps(const Quad& q, int y, Point& first, int& from, int& to);
    // Whether the quad draws every pixel of row y of a frame `width` pixels wide opaque.
    static bool coversRow(const Quad& q, int y, int width);
    // Draws the rows [rowFrom, rowTo) of a quad.
    static void fillQuad(const Rows& into, const Quad& quad, int rowFrom, int rowTo);
    // Darkens rows [y0, y1) by a black veil of the opacity (0..1).
    static void veilRows(const Rows& into, double opacity, int y0, int y1);
    // Calls band(i, y0, y1) for the bands of kBandRows rows covering [0, height): on `pool` when there is
    // one.
    static void forEachRowBand(BandPool* pool, int height, const std::function<void(int, int, int)>& band);

    Engine& engine_;
    int width_ = 0, height_ = 0;
    PixelBuffer frame_;
    Size design_{1024, 768};
    // Shared with the walked frames that draw them, which may be drawn after the renderer lets them go.
    std::unordered_map<const Picture*, std::shared_ptr<Image>> images_;
    uint64_t imagesMade_ = 0;
    Renderer walker_;
    DrawList list_;                  // the frame's draw list, kept for its room
    WalkedFrame own_;                // the frame render() draws
    WalkedFrame inFramebuffer_;      // the frame render() drew last, which the framebuffer holds
    Frame* walking_ = nullptr;       // the frame being walked into
    std::vector<Image*> undecoded_;  // pictures met in the walk, not decoded yet
    std::shared_ptr<BandPool> bands_;
    uint64_t framesRendered_ = 0;
    size_t keptLetGoBytes_ = 0;
    const Node* lastScene_ = nullptr;  // the running scene of the last frame made
    bool redraw_ = false;
};

}  // namespace eng
