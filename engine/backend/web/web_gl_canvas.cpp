/*
 * Draws textured, tinted quads on a browser canvas through WebGL. Opening the canvas makes the
 * context, one shader program, the shared buffers and a white texel, and leaves them bound, so
 * that later draws set only the texture, the blending and the vertices. A frame starts with
 * beginFrame, which fixes the size that the viewport, the clip transform and the layer all use;
 * quads then go to the canvas or to the offscreen layer, whichever was chosen last. Textures are
 * known to callers by ids that index a table of GL names. Until a context exists, the texture and
 * drawing calls do nothing.
 */
#include "engine/backend/web/web_gl_canvas.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/base/log.h"
#include "engine/render/frame_geometry.h"

namespace eng {
namespace {

// Quads in one draw call at most: their corners are numbered by 16-bit indices, which WebGL 1 always has.
constexpr int kQuadsPerCall = 16384;

// The attribute pointers set up in open read this exact layout: two floats for the corner at byte
// 0, four colour bytes at 8, two floats for the texture point at 12. Padding or a reordered field
// would stop the build here instead of garbling the picture.
static_assert(sizeof(QuadVertex) == 20);
static_assert(offsetof(QuadVertex, r) == 8 && offsetof(QuadVertex, u) == 12);

// toClip holds a scale in xy and a shift in zw. On a frame 1024 wide, corner x 512 gives 512 *
// 2/1024 - 1 = 0, the middle of clip space.
constexpr const char* kVertexShader = R"(
attribute vec2 corner;
attribute vec4 tint;
attribute vec2 spot;
uniform vec4 toClip;
varying vec4 tintOut;
varying vec2 spotOut;
void main() {
    gl_Position = vec4(corner * toClip.xy + toClip.zw, 0.0, 1.0);
    tintOut = tint;
    spotOut = spot;
}
)";

// Texel and tint are multiplied with alpha still separate from colour, which is what the blend
// factors in drawQuads expect.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D picture;
varying vec4 tintOut;
varying vec2 spotOut;
void main() {
    gl_FragColor = texture2D(picture, spotOut) * tintOut;
}
)";

// The canvas's box on the page in device pixels, rounded as the browser rounds its backing store.
// clang-format off
EM_JS(void, panipuri_gl_page_size, (const char* selector, int* width, int* height), {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return;
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    HEAP32[width >> 2] = Math.max(1, Math.round(box.width * ratio));
    HEAP32[height >> 2] = Math.max(1, Math.round(box.height * ratio));
});
// clang-format on

unsigned compile(GLenum kind, const char* source) {
    // Zero stands for failure, since GL gives no shader that name; open tests for it before
    // linking.
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char why[512] = {};
        glGetShaderInfoLog(shader, sizeof why, nullptr, why);
        logAt(kLogWarn, "webgl", "a shader did not compile: %s", why);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Works on the texture bound at the moment, so bind first. Clamping and a filter without mipmaps
// are what WebGL 1 demands of textures whose sides are not powers of two; otherwise they would
// sample as black.
void setTextureSampling() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// The textures, buffers and program belong to the context and go with it, so they are not deleted
// one by one.
WebGlCanvas::~WebGlCanvas() {
    if (context_ > 0)
        emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

bool WebGlCanvas::open(const char* selector) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;  // the frame is opaque
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    // This smooths the canvas's own buffer only; quads drawn into the layer's texture get no
    // antialiasing.
    attributes.antialias = EM_TRUE;  // the edges of turned pictures
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    // The newer version is tried first, and version_ is set only when a context was really made.
    for (int version : {2, 1}) {
        attributes.majorVersion = version;
        context = emscripten_webgl_create_context(selector, &attributes);
        if (context > 0) {
            version_ = version;
            break;
        }
    }
    if (context <= 0) return false;
    context_ = context;
    // Only the pointer is kept and matchPage reads it again, so the caller's string must outlive
    // this object.
    selector_ = selector;
    emscripten_webgl_make_context_current(context);

    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    // Locations take effect only at linking, so they are bound before it. The numbers 0, 1 and 2
    // are the ones the attribute pointers use below.
    glBindAttribLocation(program_, 0, "corner");
    glBindAttribLocation(program_, 1, "tint");
    glBindAttribLocation(program_, 2, "spot");
    glLinkProgram(program_);
    // GL only marks the shaders here; they live on while the program has them attached.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        logAt(kLogWarn, "webgl", "the drawing program did not link");
        return false;
    }
    glUseProgram(program_);
    toClip_ = glGetUniformLocation(program_, "toClip");
    glUniform1i(glGetUniformLocation(program_, "picture"), 0);

    // Every quad's two triangles, numbered once.
    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerCall) * 6);
    for (int q = 0; q < kQuadsPerCall; ++q) {
        const auto v = static_cast<uint16_t>(q * 4);
        // Quad 1 starts at vertex 4 and gives 4, 5, 6 and 4, 6, 7, so a quad's corners must come
        // in order around its edge.
        const uint16_t corners[6] = {v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                                     v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)};
        std::copy(corners, corners + 6, indices.begin() + static_cast<ptrdiff_t>(q) * 6);
    }
    // Both buffers stay bound from here on. drawQuads uploads and draws without binding them
    // again, so code that binds another buffer must restore these.
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    // GL_TRUE scales the bytes to 0..1, so a tint byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, r)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));

    // A quad without a picture samples one white texel: its tint is its colour.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white_);
    setTextureSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glEnable(GL_BLEND);
    // Without a depth test, later quads cover earlier ones. Culling must be off because the canvas
    // and the layer flip y differently, which reverses the winding of the same quad.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

Size WebGlCanvas::matchPage() {
    int width = 0, height = 0;
    panipuri_gl_page_size(selector_, &width, &height);
    // No larger drawing buffer than the quad renderer draws.
    width = clampFrameSide(width);
    height = clampFrameSide(height);
    int now = 0, nowHeight = 0;
    emscripten_get_canvas_element_size(selector_, &now, &nowHeight);
    // Setting a canvas's size clears its drawing buffer even when the size is the same, so it is
    // done only on a change.
    if (now != width || nowHeight != height) emscripten_set_canvas_element_size(selector_, width, height);
    return Size(width, height);
}

TextureId WebGlCanvas::newTexture(int width, int height, const uint8_t* rgba) {
    if (!context_ || width <= 0 || height <= 0 || !rgba) return kNoTexture;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture) return kNoTexture;
    glBindTexture(GL_TEXTURE_2D, texture);
    setTextureSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // An id is its slot in textures_ plus one, and the id freed last is reused first. After ids 1,
    // 2 and 3, deleting 2 makes the next texture 2 again, so a caller must drop an id once it has
    // deleted it.
    if (!freeIds_.empty()) {
        const TextureId id = freeIds_.back();
        freeIds_.pop_back();
        textures_[id - 1] = texture;
        return id;
    }
    textures_.push_back(texture);
    return static_cast<TextureId>(textures_.size());
}

void WebGlCanvas::deleteTexture(TextureId texture) {
    // A second deletion of the same id stops here; otherwise the id would enter freeIds_ twice and
    // be given to two textures.
    if (texture == kNoTexture || texture > textures_.size() || !textures_[texture - 1]) return;
    glDeleteTextures(1, &textures_[texture - 1]);
    textures_[texture - 1] = 0;
    freeIds_.push_back(texture);
}

// Framebuffer, viewport, transform and intoLayer_ change together here, so that they cannot
// disagree.
void WebGlCanvas::useTarget(bool layer) {
    glBindFramebuffer(GL_FRAMEBUFFER, layer ? layerFramebuffer_ : 0);
    glViewport(0, 0, frameWidth_, frameHeight_);
    // Frame pixels (y down) to clip space. The layer is drawn upside down, so that its texture's first row
    // is the frame's top row, as a picture's is.
    const float sx = 2.0f / static_cast<float>(frameWidth_);
    const float sy = 2.0f / static_cast<float>(frameHeight_);
    if (layer)
        glUniform4f(toClip_, sx, sy, -1.0f, -1.0f);
    else
        glUniform4f(toClip_, sx, -sy, -1.0f, 1.0f);
    intoLayer_ = layer;
}

bool WebGlCanvas::makeLayer() {
    // The layer is kept from frame to frame and gets new storage only when the frame's size has
    // changed.
    if (layerFramebuffer_ && layerWidth_ == frameWidth_ && layerHeight_ == frameHeight_) return true;
    if (!layerTexture_) glGenTextures(1, &layerTexture_);
    if (!layerFramebuffer_) glGenFramebuffers(1, &layerFramebuffer_);
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    setTextureSampling();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frameWidth_, frameHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // This leaves the canvas bound, whatever was bound before, so the caller must follow with
    // useTarget to draw into the layer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A zero size marks the layer unusable: drawQuads then skips it, and the next call here tries
    // again, as a frame side is at least 1.
    layerWidth_ = complete ? frameWidth_ : 0;
    layerHeight_ = complete ? frameHeight_ : 0;
    return complete;
}

void WebGlCanvas::beginFrame(int width, int height) {
    if (!context_) return;
    emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
    // At least 1, because useTarget divides by both sides.
    frameWidth_ = std::max(1, width);
    frameHeight_ = std::max(1, height);
    useTarget(false);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void WebGlCanvas::drawIntoLayer(bool layer) {
    if (!context_) return;
    // When the layer cannot be made, the target stays as it was and the quads that follow land on
    // the canvas.
    if (layer && !makeLayer()) return;
    useTarget(layer);
    if (layer) {
        // Entering the layer wipes its earlier content; going back to the canvas keeps what the
        // frame already holds.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

void WebGlCanvas::drawQuads(TextureId texture, QuadBlend blend, const QuadVertex* vertices, int count) {
    if (!context_ || count <= 0) return;
    GLuint bound = white_;
    if (texture == kLayerTexture) {
        // The layer is read while the frame is drawn, never while it is drawn into.
        if (!layerWidth_ || intoLayer_) return;
        bound = layerTexture_;
    } else if (texture != kNoTexture) {
        // An unknown or deleted id draws nothing, rather than falling back to the white texel.
        if (texture > textures_.size() || !textures_[texture - 1]) return;
        bound = textures_[texture - 1];
    }
    glBindTexture(GL_TEXTURE_2D, bound);
    // Straight alpha over what is there, or added to it; the frame's alpha stays as it is (opaque).
    if (blend == QuadBlend::Additive)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Each run is uploaded to the start of the vertex buffer, so the same index list serves them
    // all. A count of 40000 is drawn as 16384, 16384 and 7232 quads.
    for (int first = 0; first < count; first += kQuadsPerCall) {
        const int n = std::min(kQuadsPerCall, count - first);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(n) * 4 * static_cast<GLsizeiptr>(sizeof(QuadVertex)),
                     vertices + static_cast<ptrdiff_t>(first) * 4, GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
    }
}

void WebGlCanvas::endFrame() {
    // Nothing is swapped here: the browser shows the canvas once the program returns to it. This
    // only leaves the layer if the caller was still drawing into it.
    if (context_ && intoLayer_) useTarget(false);
}

}  // namespace eng
