#include "pelmora/ExportReadBack.h"

#include <string>

namespace pelmora {

corvane::Result<Image> read_back_texture(const corvane::gpu::Texture &texture) {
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

  Image image = Image::allocate(uint32_t(texture.width), uint32_t(texture.height), bits);
  if (!image.pixels) return corvane::Error("export", "Out of memory for the exported image.");
  // The graphics layer reads any texture, render targets too, after the views of the next
  // frame: a render recorded in this very frame is finished by then. Reading the whole level
  // and pointing into it costs less than a copy of the region on the GPU, and the memory of one.
  const uint32_t available = bgfx::readTexture(texture.handle, image.pixels.get());
  while (bgfx::frame() < available) {
  }
  image.offset = (size_t(r.y) * uint32_t(texture.width) + uint32_t(r.x)) * 4 * (bits / 8);
  image.width = uint32_t(r.width);
  image.height = uint32_t(r.height);
  return image;
}

}  // namespace pelmora
