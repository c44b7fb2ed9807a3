/*
 * Resolves a file name to a picture, sizes the node to it and hands both to the renderer.
 */
#include "engine/scene/sprite.h"

#include "engine/render/renderer.h"

namespace eng {

Sprite* newSprite(Engine& engine, const std::string& file) {
    return makeNode<Sprite>(engine, file);
}

bool Sprite::init(const std::string& file) {
    usePicture(engine().pictures().get(file));
    return true;
}

void Sprite::setPicture(const std::string& file) {
    usePicture(engine().pictures().get(file));
}

// Null keeps the current picture and size; so does the same picture again, even if the node was
// resized since.
void Sprite::usePicture(const Picture* picture) {
    if (!picture || picture == picture_) return;
    picture_ = picture;
    if (picture->size != size()) setSize(picture->size);
}

// The result is a reference, so the empty name is a static that outlives the call.
const std::string& Sprite::fileName() const {
    static const std::string none;
    return picture_ ? picture_->name : none;
}

void Sprite::draw(Renderer& renderer, const Transform& world) const {
    if (picture_) renderer.drawPicture(picture_, world, size(), opacity());
}

}  // namespace eng
