// A node that shows one picture; its content size is the picture's size.
#pragma once

#include <string>

#include "engine/node.h"
#include "engine/picture.h"

namespace eng {

class Sprite : public Node {
public:
    using Node::init;
    static Sprite* create(const std::string& file);
    bool init(const std::string& file);

    // Replaces the picture (a new content size with it).
    void setTexture(const std::string& file);
    void setPicture(const Picture* picture);
    const Picture* getPicture() const { return picture_; }
    const std::string& getFileName() const;

    void draw(Renderer& renderer, const Affine& world) const override;
    const char* className() const override { return "Sprite"; }

private:
    const Picture* picture_ = nullptr;
};

}  // namespace eng
