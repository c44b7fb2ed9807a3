// A node that shows one picture; its content size is the picture's size.
#pragma once

#include <string>

#include "engine/assets/pictures.h"
#include "engine/scene/node.h"

namespace eng {

class Sprite : public Node {
public:
    using Node::init;
    bool init(const std::string& file);

    // Replaces the picture (a new content size with it).
    void setPicture(const std::string& file);
    void usePicture(const Picture* picture);
    const Picture* picture() const { return picture_; }
    const std::string& fileName() const;

    void draw(Renderer& renderer, const Transform& world) const override;
    const char* typeName() const override { return "Sprite"; }

private:
    const Picture* picture_ = nullptr;
};

// A sprite showing the picture file `file` (an empty sprite of size 0 when it is missing).
Sprite* newSprite(Engine& engine, const std::string& file);

}  // namespace eng
