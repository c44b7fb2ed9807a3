// The GPU drawing path: draws the director's frame as textured quads through a QuadBackend (the window's
// SDL renderer, a browser canvas, or a recorder in the benchmarks).
//
// - It draws the same draw list as the software renderer (renderer.h walks the frame into it): every
//   sprite, colour layer and particle is one quad under its world transform, in drawing order; quads that
//   share a texture and a blending are handed over together, up to 1,024 at a time.
// - Pictures are decoded and uploaded once, on first use, and kept until a scene change whose first frame
//   does not draw them (their textures are deleted then). The pictures a frame meets for the first time
//   (a new scene's) are decoded side by side on the band pool's threads, then uploaded before the frame
//   is drawn.
// - A transition draws the outgoing scene into the frame and the incoming one into the backend's layer,
//   then lays the parts of the layer the transition uncovers over the frame (at the weight it gives
//   them); a fade through black draws one scene under a black veil.
// - The frame has the drawing view's frame size in pixels; the design canvas is stretched over it.
// - A frame that would draw exactly what the frame drawn last drew (the same draw list, the same pictures'
//   files, the same frame size) is not drawn: the backend keeps showing the last one, and a still screen
//   costs its walk alone. What the backend shows may be lost (a window exposed or resized): then the next
//   frame is drawn whatever it holds (`redrawNext`).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/picture_codec.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_geometry.h"
#include "engine/render/quad_backend.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"

namespace eng {

class BandPool;
class Engine;

class QuadRenderer {
public:
    // Draws through `backend`, which outlives the renderer.
    QuadRenderer(Engine& engine, QuadBackend& backend);
    ~QuadRenderer();
    QuadRenderer(const QuadRenderer&) = delete;
    QuadRenderer& operator=(const QuadRenderer&) = delete;

    // Decodes new pictures on a band pool's threads from now on (none: on the caller's thread alone).
    void setBandPool(std::shared_ptr<BandPool> pool) { bands_ = std::move(pool); }

    // Draws the director's frame: its running scene, or the running transition between two scenes;
    // answers false, drawing nothing, when it is the frame drawn last (nothing new to show).
    bool renderFrame();
    // The next frame is drawn even when it is the same as the last (what the backend showed was lost).
    void redrawNext() { redraw_ = true; }

    // The frame's size in pixels (the view's), known after the first frame.
    int width() const { return width_; }
    int height() const { return height_; }
    // Frames drawn, and frames found the same as the one drawn before them and left undrawn.
    uint64_t framesRendered() const { return framesRendered_; }
    uint64_t framesKept() const { return framesKept_; }
    // Textures held now.
    size_t cachedTextures() const { return textures_.size(); }

private:
    struct Texture {
        std::string path;  // the file it was made from: a picture object may change its file
        TextureId id = kNoTexture;
        uint64_t drawnInFrame = 0;
    };

    void matchView();
    // Makes the textures of the pictures the frame just walked meets for the first time (or whose file
    // changed): decoded on the band pool, uploaded here in the order met.
    void makeNewTextures();
    void noteNewPictures(const std::vector<const Picture*>& pictures);
    // Whether the frame just walked draws what the frame drawn last drew, at the same size.
    bool sameAsShown() const;
    // Whether every picture of `items` still has the texture made from its file.
    bool texturesCurrent(const std::vector<DrawItem>& items) const;
    // The items' quads, in order.
    void drawItems(const std::vector<DrawItem>& items);
    // A black veil over the frame at the given opacity, 0..1.
    void drawVeil(double opacity);
    // The outgoing scene into the frame, the incoming one into the layer, and the layer laid over the
    // frame where the transition shows it.
    void composeTransition(const DrawList& list);
    // The layer's pixels [x0, x1) x [y0, y1) laid over the frame at weight `alpha`.
    void layerRect(double x0, double y0, double x1, double y1, uint8_t alpha);
    // A new texture of the picture's decoded pixels (none when it could not be decoded).
    void keepTexture(const Picture* picture, const DecodedPicture* pixels);
    TextureId textureFor(const Picture* picture);
    // The quad [0, w] x [0, h] under `world` (design points, y up), textured top row at h.
    void addQuad(const Transform& world, double w, double h, TextureId texture, QuadBlend blend,
                 const uint8_t colour[4]);
    void addVertices(TextureId texture, QuadBlend blend, const QuadVertex (&quad)[4]);
    void flush();

    Engine& engine_;
    QuadBackend& backend_;
    Renderer walker_;
    DrawList list_;   // the frame's draw list, kept for its room
    DrawList shown_;  // the draw list of the frame drawn last
    int shownWidth_ = 0, shownHeight_ = 0;
    Transform shownToPixels_;
    bool redraw_ = false;
    std::vector<CoverRect> cover_;  // a transition's rectangles of the layer, kept for their room
    std::vector<Point> fan_;        // the clock wipe's fan, kept for its room
    int width_ = 1024, height_ = 768;
    Size design_{1024, 768};
    Transform toPixels_;  // design points to frame pixels
    std::unordered_map<const Picture*, Texture> textures_;
    struct NewPicture {
        const Picture* picture = nullptr;
        DecodedPicture pixels;
        std::string failure;  // why it could not be decoded, until this thread logs it
        bool ok = false;
    };
    std::vector<NewPicture> new_;  // the pictures being decoded for the frame
    std::shared_ptr<BandPool> bands_;
    std::vector<QuadVertex> batch_;  // quads waiting for the backend, all of one texture and blending
    TextureId batchTexture_ = kNoTexture;
    QuadBlend batchBlend_ = QuadBlend::Normal;
    uint64_t framesRendered_ = 0;
    uint64_t framesKept_ = 0;
    const Node* lastScene_ = nullptr;
};

}  // namespace eng
