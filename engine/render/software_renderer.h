// The offscreen renderer: draws the running scene (and a running transition) into an RGBA8 framebuffer.
//
// - The framebuffer has the drawing view's frame size in pixels (1024 x 768 by default), stored top row
//   first, so it can be written to a PNG or uploaded to a window texture as it is.
// - Pictures are decoded once, on first use, and kept by picture until a scene change whose first frame
//   does not draw them; a picture that is missing or cannot be decoded draws nothing.
// - Sampling is nearest-pixel under the inverse of the world transform; pictures blend over what is drawn
//   (straight alpha) at the node's opacity. Particle effects draw each live particle as a small coloured
//   quad, textured with the effect's picture when it has one.
// - A frame is composed from the director's state: the running scene alone, or during a transition both
//   scenes, each in a buffer of its own where the transition mixes them.
// - It costs nothing unless it is asked to draw: the window draws once per displayed frame, a screenshot
//   once when it is due.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    void fill(Colour color);
    // Fills `bytes` bytes from p with the colour.
    static void fillRows(uint8_t* p, size_t bytes, Colour color);
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

class SoftwareRenderer : public Renderer {
public:
    // Framebuffer of the given size in pixels; the design canvas is stretched over it (exact fit).
    explicit SoftwareRenderer(Engine& engine, int width = 1024, int height = 768);
    ~SoftwareRenderer() override;

    // Sizes: the framebuffer in pixels, the design canvas in points (kept when the framebuffer changes).
    void setFrameSize(int width, int height);
    void setDesignSize(Size design);
    // Takes the frame size and design size of the director's drawing view (when it has one).
    void matchView();
    // Draws the frames on a band pool's threads from now on (none: on the caller's thread alone). The
    // pixels are the same either way.
    void setBandPool(std::shared_ptr<BandPool> pool);

    // Draws the director's frame: its running scene, or the running transition between two scenes.
    void render();
    // Draws one tree over a cleared (black) framebuffer.
    void renderTree(const Node* root);

    // As the director's renderer.
    void renderFrame() override { render(); }

    void drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) override;
    void drawRect(const Transform& world, Size size, Colour color) override;
    void drawVeil(double opacity) override;
    void drawParticles(const ParticleEffect& effect, const Transform& world) override;

    const PixelBuffer& frame() const { return frame_; }
    int width() const { return frame_.width; }
    int height() const { return frame_.height; }
    // The colour of framebuffer pixel (x, y), with y counted from the top.
    Colour pixel(int x, int y) const;
    // Writes the framebuffer as a PNG.
    bool savePng(const std::string& path) const;
    // Hands the framebuffer's pixels over (a screenshot keeps them without a copy); the framebuffer is
    // empty until the next frame is drawn, or holds `next`, a buffer of an earlier frame handed back: the
    // next frame is drawn into it when it has the frame's size, without a new one to allocate and clear.
    std::vector<uint8_t> takeFramePixels(std::vector<uint8_t> next = {});
    // Frames composed so far.
    uint64_t framesRendered() const { return framesRendered_; }
    // Forgets the decoded pictures (a scene change forgets those its first frame does not draw).
    void clearPictureCache();
    // Decoded pictures held now.
    size_t cachedPictures() const { return images_.size(); }

private:
    struct Image;
    enum class Blend { Normal, Additive };
    // What a tree draws, in order: the quad [0, w] x [0, h] of its own space, sampling `image` when given,
    // multiplied by `tint` (0..255 per channel, alpha included), over the framebuffer's pixels
    // [x0, x1) x [y0, y1), which `inverse` maps back to that space; or, when `veil` is above 0, a black
    // veil of that opacity over the frame.
    struct Quad {
        Transform inverse;
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        double w = 0, h = 0;
        const Image* image = nullptr;
        int tint[4] = {};
        Blend blend = Blend::Normal;
        double veil = 0;
        bool withoutPictureDrawsNothing =
            false;  // a sprite's quad, left out if its picture cannot be decoded
    };

    // Walks the tree into the list of quads, then draws them band by band into `into`.
    void drawScene(const Node* scene, PixelBuffer& into);
    void composeTransition(TransitionKind kind, double progress, const Node* outgoing, const Node* incoming);
    // The picture's decoded form (decoded once the walk is done, by decodeNewPictures), or null.
    const Image* imageFor(const Picture* picture);
    void decodeNewPictures();
    static void findRowSpans(Image& image);
    // Adds the quad [0, w] x [0, h] under `world` (design points) to the list, unless it draws nothing;
    // answers the quad added, or null.
    Quad* addQuad(const Transform& world, double w, double h, const Image* image, const double tint[4],
                  Blend blend);
    // Draws the rows [rowFrom, rowTo) of a quad.
    void fillQuad(PixelBuffer& into, const Quad& quad, int rowFrom, int rowTo) const;
    // Darkens rows [y0, y1) by a black veil of the opacity (0..1).
    static void veilRows(PixelBuffer& into, double opacity, int y0, int y1);
    void veilFrame(double opacity);
    // Calls rows(y0, y1) for bands of rows covering [0, height): on the band pool when there is one.
    void forRowBands(int height, const std::function<void(int, int)>& rows);

    Engine& engine_;
    PixelBuffer frame_;
    PixelBuffer scratch_;  // the second scene of a transition
    PixelBuffer* target_;  // where drawing goes
    Size design_{1024, 768};
    std::unordered_map<const Picture*, std::unique_ptr<Image>> images_;
    std::vector<Quad> quads_;        // what the tree being drawn draws
    std::vector<Image*> undecoded_;  // pictures met in the walk, not decoded yet
    std::shared_ptr<BandPool> bands_;
    uint64_t framesRendered_ = 0;
    const Node* lastScene_ = nullptr;  // the running scene of the last frame drawn
};

}  // namespace eng
