#include "engine/render/renderer.h"

#include "engine/scene/node.h"

namespace eng {

void Renderer::visit(const Node* node, const Transform& parentWorld) {
    if (!node->visible()) return;
    const Transform world = parentWorld * node->toParent();
    const auto& children = node->children();
    size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        visit(children[i], world);
    node->draw(*this, world);
    for (; i < children.size(); ++i)
        visit(children[i], world);
}

}  // namespace eng
