// pelmora::plugins::ui::TextureImage: a toolkit image over a GPU texture, made again whenever the
// texture's handle or size changes.
#pragma once

#include <memory>

#include "corvane/gpu/Texture.h"
#include "platform/vg/vg.h"
#include "vunt/Image.h"

namespace pelmora::plugins::ui {

class TextureImage {
 public:
  TextureImage() = default;
  ~TextureImage();
  TextureImage(const TextureImage &) = delete;
  TextureImage &operator=(const TextureImage &) = delete;

  void set(vg::Context *vg, std::shared_ptr<corvane::gpu::Texture> texture);
  // READY with the image once there is a valid texture, else MISSING.
  vunt::Image::ImageSpec spec();
  const std::shared_ptr<corvane::gpu::Texture> &texture() const { return m_texture; }

 private:
  void release();
  vg::Context *m_vg = nullptr;
  std::shared_ptr<corvane::gpu::Texture> m_texture;
  vg::ImageHandle m_image;
  uint16_t m_made_for = 0xffff;
  int32_t m_width = 0, m_height = 0;
};

}  // namespace pelmora::plugins::ui
