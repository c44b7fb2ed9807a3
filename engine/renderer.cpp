/*
 * Walks a node tree depth first, giving each visible node a world transform built up from its
 * ancestors' before it draws itself.
 */
#include "engine/renderer.h"

#include "engine/node.h"

namespace eng {

void Renderer::visit(const Node* node, const Affine& parentWorld) {
    if (!node->isVisible()) return;
    const Affine world = parentWorld * node->nodeToParentTransform();
    const auto& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z-order: the first one at 0 or above ends this loop.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visit(children[i], world);
    node->draw(*this, world);
    for (; i < children.size(); ++i)
        visit(children[i], world);
}

}  // namespace eng
