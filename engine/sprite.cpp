/*
 * Draws one picture, looked up by file name in the shared cache and held by plain pointer.
 */
#include "engine/sprite.h"

#include "engine/renderer.h"

namespace eng {

Sprite* Sprite::create(const std::string& file) {
    return makeNode<Sprite>(file);
}

bool Sprite::init(const std::string& file) {
    setPicture(PictureCache::instance().get(file));
    // Succeeds even if the cache gives null: the sprite then has no picture and draws nothing.
    return true;
}

void Sprite::setTexture(const std::string& file) {
    setPicture(PictureCache::instance().get(file));
}

void Sprite::setPicture(const Picture* picture) {
    // Null keeps the current picture, and setting the same one again does not reset a content size
    // changed since.
    if (!picture || picture == picture_) return;
    picture_ = picture;
    if (picture->size != getContentSize()) setContentSize(picture->size);
}

const std::string& Sprite::getFileName() const {
    static const std::string none;
    return picture_ ? picture_->name : none;
}

void Sprite::draw(Renderer& renderer, const Affine& world) const {
    if (picture_) renderer.drawPicture(picture_, world, getContentSize(), getOpacity());
}

}  // namespace eng
