#include "pelmora/ExportReadBack.h"

#include <string>

namespace pelmora {

namespace {

// The view whose blits copy textures for reading, as the texture's own read-back uses.
constexpr bgfx::ViewId k_read_back_view = 1;

}  // namespace

corvane::Result<Image> read_back_texture(const corvane::gpu::Texture &texture, corvane::gpu::Texture &staging) {
  if (texture.dimensions != 2 || texture.width <= 0 || texture.height <= 0 || !bgfx::isValid(texture.handle))
    return corvane::Error("export", "The render has no texture to read back.");
  uint8_t bits = 0;
  if (texture.format == bgfx::TextureFormat::RGBA8)
    bits = 8;
  else if (texture.format == bgfx::TextureFormat::RGBA16)
    bits = 16;
  else
    return corvane::Error("export", std::string("Cannot export a texture of format ") + bgfx::format_name(texture.format));
  // Only the region holding valid content is the picture.
  corvane::gpu::Texture::Region r = texture.region;
  if (r.width <= 0 || r.height <= 0) r = {0, 0, texture.width, texture.height};
  if (r.x < 0 || r.y < 0 || r.x + r.width > texture.width || r.y + r.height > texture.height)
    return corvane::Error("export", "The render's valid region lies outside its texture.");

  Image image = Image::allocate(uint32_t(r.width), uint32_t(r.height), bits);
  if (!image.pixels) return corvane::Error("export", "Out of memory for the exported image.");
  // A texture made for reading is read as it is. A render target is copied into one first,
  // which is kept for the next export: making a texture of this size costs more than the copy
  // and the read together.
  const bool direct = (texture.flags & bgfx::TEXTURE_READ_BACK) != 0 && r.x == 0 && r.y == 0 &&
                      r.width == texture.width && r.height == texture.height;
  // The render may have been recorded in this very frame, in views that run after the copy's:
  // that frame goes first, so the copy and the read see the finished picture.
  bgfx::frame();
  bgfx::TextureHandle source = texture.handle;
  if (!direct) {
    staging.allocate_2d(r.width, r.height, false, texture.format, bgfx::TEXTURE_BLIT_DST | bgfx::TEXTURE_READ_BACK);
    bgfx::blit(k_read_back_view, staging.handle, 0, 0, texture.handle, uint16_t(r.x), uint16_t(r.y),
               uint16_t(r.width), uint16_t(r.height));
    source = staging.handle;
  }
  const uint32_t available = bgfx::readTexture(source, image.pixels.get());
  while (bgfx::frame() < available) {
  }
  return image;
}

}  // namespace pelmora
