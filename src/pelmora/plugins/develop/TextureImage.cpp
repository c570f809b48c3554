/*
 * Wraps a GPU texture in a vector-graphics image on demand: set stores the context and texture,
 * and spec builds the image, keeping it until the texture's handle index or size differs from the
 * recorded one.
 */
#include "pelmora/plugins/develop/TextureImage.h"

namespace pelmora::plugins::ui {

TextureImage::~TextureImage() { release(); }

void TextureImage::release() {
  if (m_vg && vg::isValid(m_image)) vg::deleteImage(m_vg, m_image);
  m_image = vg::ImageHandle{};
  // 0xffff is bgfx's invalid index, so the next spec call with a valid texture makes a new image.
  m_made_for = 0xffff;
}

void TextureImage::set(vg::Context *vg, std::shared_ptr<corvane::gpu::Texture> texture) {
  // Must run before m_vg changes, since release deletes the image through the context that made
  // it.
  if (vg != m_vg) release();
  m_vg = vg;
  m_texture = std::move(texture);
}

vunt::Image::ImageSpec TextureImage::spec() {
  vunt::Image::ImageSpec s;
  if (!m_vg || !m_texture || !bgfx::isValid(m_texture->handle)) return s;
  if (m_made_for != m_texture->handle.idx || m_width != m_texture->width || m_height != m_texture->height) {
    release();
    m_image = vg::createImage(m_vg, vg::ImageFlags::None, m_texture->handle);
    m_made_for = m_texture->handle.idx;
    m_width = m_texture->width, m_height = m_texture->height;
  }
  if (!vg::isValid(m_image)) return s;
  s.kind = vunt::Image::ImageSpec::READY;
  s.handle = m_image.idx;
  s.width = m_width;
  s.height = m_height;
  return s;
}

}  // namespace pelmora::plugins::ui
