#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/particles/particle_effect.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {

void Renderer::walkFrame(const Director& director, DrawList& list) {
    const Node* running = director.currentScene();
    const Node* outgoing = director.inTransition() ? director.outgoingScene() : nullptr;
    list.items.clear();
    list.incoming.clear();
    list.pictures.clear();
    list.mixed = false;
    list.kind = TransitionKind::None;
    list.progress = list.veil = 0;
    list.running = running;
    if (outgoing && running && outgoing != running) {
        const double p = std::clamp(director.transitionProgress(), 0.0, 1.0);
        const TransitionKind kind = director.transitionKind();
        if (kind == TransitionKind::ThroughBlack || kind == TransitionKind::None) {
            // Through black: the outgoing scene darkens over the first half, the incoming one lightens over
            // the second.
            walkScene(p < 0.5 ? outgoing : running, list.items, list.pictures);
            list.veil = p < 0.5 ? p * 2 : (1 - p) * 2;
        } else {
            walkScene(outgoing, list.items, list.pictures);
            walkScene(running, list.incoming, list.pictures);
            list.mixed = true;
            list.kind = kind;
            list.progress = p;
        }
    } else {
        walkScene(running, list.items, list.pictures);
    }
}

void Renderer::walkScene(const Node* scene, std::vector<DrawItem>& into,
                         std::vector<const Picture*>& pictures) {
    into_ = &into;
    pictures_ = &pictures;
    carried_ = 255;
    if (scene) visit(scene, Transform{});
    into_ = nullptr;
    pictures_ = nullptr;
}

namespace {

// How many children ahead of the one being visited the walk asks for the memory of: a big layer's
// sprites come from main memory, and asking early overlaps the waits.
constexpr size_t kReadAhead = 8;

// The first 256 bytes of the child `ahead` places after `i`, which its visit reads (a sprite's node
// fields and its picture), if there is one.
void readAhead(const std::vector<Node*>& children, size_t i) {
    if (i + kReadAhead >= children.size()) return;
    const char* at = reinterpret_cast<const char*>(children[i + kReadAhead]);
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(at + 64 * line);
}

}  // namespace

void Renderer::visit(const Node* node, const Transform& parentWorld) {
    if (!node->visible()) return;
    const Transform world = parentWorld * node->toParent();
    const uint8_t own = carried_;
    const uint8_t inner = node->opacityReachesChildren() ? faded(node->opacity()) : own;
    const auto& children = node->children();
    size_t i = 0;
    carried_ = inner;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i) {
        readAhead(children, i);
        visit(children[i], world);
    }
    carried_ = own;
    node->draw(*this, world);
    carried_ = inner;
    for (; i < children.size(); ++i) {
        readAhead(children, i);
        visit(children[i], world);
    }
    carried_ = own;
}

void Renderer::drawPicture(const Picture* picture, const Transform& world, Size size, uint8_t opacity) {
    opacity = faded(opacity);
    if (!into_ || opacity == 0 || !picture) return;
    DrawItem& item = into_->emplace_back();
    item.world = world;
    item.w = size.width;
    item.h = size.height;
    item.picture = picture;
    notePicture(picture);
    item.tint[3] = opacity;
    item.pictureRequired = true;
}

void Renderer::drawRect(const Transform& world, Size size, Colour color) {
    color.a = faded(color.a);
    if (!into_ || color.a == 0) return;
    DrawItem& item = into_->emplace_back();
    item.world = world;
    item.w = size.width;
    item.h = size.height;
    item.tint[0] = color.r;
    item.tint[1] = color.g;
    item.tint[2] = color.b;
    item.tint[3] = color.a;
}

// Each live particle: a square of its size centred on its place, turned by its rotation, in its colour (the
// effect's picture tinted by it, when there is one). Additive when the description blends onto the frame.
void Renderer::drawParticles(const ParticleEffect& effect, const Transform& world) {
    if (!into_ || effect.particleCount() == 0) return;
    const Transform toNode = effect.particleSpaceToNode();
    const QuadBlend blend =
        effect.description().blendDestination == 1 ? QuadBlend::Additive : QuadBlend::Normal;
    for (const Particle& p : effect.particles()) {
        if (!(p.size > 0)) continue;
        const Point c = toNode.apply(p.start + p.pos);
        const double rad = p.rotation * std::numbers::pi / 180.0;
        const double cs = std::cos(rad), sn = std::sin(rad), half = p.size / 2;
        // Clockwise turn about the centre, like a node's rotation.
        Transform local{cs, -sn, sn, cs, 0, 0};
        local.tx = c.x - (local.a * half + local.c * half);
        local.ty = c.y - (local.b * half + local.d * half);
        DrawItem& item = into_->emplace_back();
        item.world = world * local;
        item.w = item.h = p.size;
        item.picture = effect.picture();
        notePicture(item.picture);
        item.tint[0] = tintChannel(std::clamp(p.color.r, 0.0, 1.0) * 255);
        item.tint[1] = tintChannel(std::clamp(p.color.g, 0.0, 1.0) * 255);
        item.tint[2] = tintChannel(std::clamp(p.color.b, 0.0, 1.0) * 255);
        item.tint[3] = tintChannel(std::clamp(p.color.a, 0.0, 1.0) * faded(255));
        item.blend = blend;
    }
}

}  // namespace eng
