#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include "engine/particles/particle_effect.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {

void Renderer::walkFrame(const Director& director, DrawList& list, MadeItems* made) {
    const Node* running = director.currentScene();
    const Node* outgoing = director.inTransition() ? director.outgoingScene() : nullptr;
    list.pictures.clear();
    std::fill(std::begin(recent_), std::end(recent_), nullptr);
    changed_ = false;
    bool mixed = false;
    TransitionKind kind = TransitionKind::None;
    double progress = 0, veil = 0;
    if (outgoing && running && outgoing != running) {
        const double p = std::clamp(director.transitionProgress(), 0.0, 1.0);
        kind = director.transitionKind();
        if (kind == TransitionKind::ThroughBlack || kind == TransitionKind::None) {
            // Through black: the outgoing scene darkens over the first half, the incoming one lightens over
            // the second.
            walkScene(p < 0.5 ? outgoing : running, list.items, list.pictures, made);
            walkScene(nullptr, list.incoming, list.pictures, nullptr);
            veil = p < 0.5 ? p * 2 : (1 - p) * 2;
            kind = TransitionKind::None;
        } else {
            walkScene(outgoing, list.items, list.pictures, nullptr);
            walkScene(running, list.incoming, list.pictures, nullptr);
            mixed = true;
            progress = p;
        }
    } else {
        walkScene(running, list.items, list.pictures, made);
        walkScene(nullptr, list.incoming, list.pictures, nullptr);
    }
    list.unchanged = !changed_ && list.running == running && list.mixed == mixed && list.kind == kind &&
                     std::memcmp(&list.progress, &progress, sizeof progress) == 0 &&
                     std::memcmp(&list.veil, &veil, sizeof veil) == 0;
    list.running = running;
    list.mixed = mixed;
    list.kind = kind;
    list.progress = progress;
    list.veil = veil;
}

void Renderer::walkScene(const Node* scene, std::vector<DrawItem>& into,
                         std::vector<const Picture*>& pictures, MadeItems* made) {
    into_ = &into;
    placed_ = 0;
    made_ = made;
    pictures_ = &pictures;
    carried_ = 255;
    if (scene) visit(scene, Transform{});
    if (placed_ != into.size()) {
        changed_ = true;
        into.erase(into.begin() + static_cast<std::ptrdiff_t>(placed_), into.end());
    }
    if (changed_ && made) made->itemsMade(into, placed_);
    into_ = nullptr;
    made_ = nullptr;
    pictures_ = nullptr;
}

DrawItem& Renderer::beginComparedItem() {
    std::vector<DrawItem>& into = *into_;
    if (placed_ == into.size()) {
        changed_ = true;
        ++placed_;
        return into.emplace_back();
    }
    DrawItem& item = into[placed_++];
    if (!changed_) {
        replaced_ = item;
        comparing_ = true;
    }
    item = DrawItem{};
    return item;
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
    DrawItem& item = beginItem();
    item.world = world;
    item.w = size.width;
    item.h = size.height;
    item.picture = picture;
    notePicture(picture);
    item.tint[3] = opacity;
    item.pictureRequired = true;
    endItem(item);
}

void Renderer::drawRect(const Transform& world, Size size, Colour color) {
    color.a = faded(color.a);
    if (!into_ || color.a == 0) return;
    DrawItem& item = beginItem();
    item.world = world;
    item.w = size.width;
    item.h = size.height;
    item.tint[0] = color.r;
    item.tint[1] = color.g;
    item.tint[2] = color.b;
    item.tint[3] = color.a;
    endItem(item);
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
        DrawItem& item = beginItem();
        item.world = world * local;
        item.w = item.h = p.size;
        item.picture = effect.picture();
        notePicture(item.picture);
        item.tint[0] = tintChannel(std::clamp(p.color.r, 0.0, 1.0) * 255);
        item.tint[1] = tintChannel(std::clamp(p.color.g, 0.0, 1.0) * 255);
        item.tint[2] = tintChannel(std::clamp(p.color.b, 0.0, 1.0) * 255);
        item.tint[3] = tintChannel(std::clamp(p.color.a, 0.0, 1.0) * faded(255));
        item.blend = blend;
        endItem(item);
    }
}

}  // namespace eng
