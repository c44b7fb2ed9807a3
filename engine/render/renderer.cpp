/*
 * Walks a scene tree depth first, composing world transforms and passing faded opacity down
 * through `carried_`.
 */
#include "engine/render/renderer.h"

#include "engine/scene/node.h"

namespace eng {

void Renderer::visit(const Node* node, const Transform& parentWorld) {
    if (!node->visible()) return;
    const Transform world = parentWorld * node->toParent();
    const uint8_t own = carried_;
    const uint8_t inner = node->opacityReachesChildren() ? faded(node->opacity()) : own;
    const auto& children = node->children();
    size_t i = 0;
    carried_ = inner;
    // Stops at the first child of z-order 0 or more, so children must already be sorted.
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        visit(children[i], world);
    // The node applies its own opacity itself; `inner` would count it twice.
    carried_ = own;
    node->draw(*this, world);
    carried_ = inner;
    for (; i < children.size(); ++i)
        visit(children[i], world);
    // Siblings visited next must not inherit this node's fade.
    carried_ = own;
}

}  // namespace eng
