// pelmora::TextureToImageHandleSyncer: keeps a toolkit image in step with a GPU texture, or carries an error text instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "vunt/Image.h"

namespace corvane::gpu {
class Texture;
}
namespace vg {
struct Context;
}

namespace pelmora {

// UI thread only: images are made and destroyed where every graphics call runs.
class TextureToImageHandleSyncer {
 public:
  enum Kind : int32_t { NONE = vunt::Image::ImageSpec::LOADING, TEXT = vunt::Image::ImageSpec::MISSING,
                        IMAGE = vunt::Image::ImageSpec::READY };
  static constexpr uint16_t k_invalid_handle = 0xffff;

  // Images are made in `vg`, which must outlive the syncer.
  explicit TextureToImageHandleSyncer(vg::Context *vg);
  ~TextureToImageHandleSyncer();
  TextureToImageHandleSyncer(const TextureToImageHandleSyncer &) = delete;
  TextureToImageHandleSyncer &operator=(const TextureToImageHandleSyncer &) = delete;

  // Never empty. The image follows at the first get_image_spec.
  void set_texture(std::shared_ptr<corvane::gpu::Texture> texture);
  // The message, and ", because " and the reason when there is one.
  void set_error(const corvane::Error &error);
  // Brings the image up to date (at most one image per texture version) and returns it.
  vunt::Image::ImageSpec get_image_spec();
  // Destroys the image, drops the texture: kind NONE.
  void release();
  // A function for vunt::Image::spec_provider. It holds the syncer's state weakly: once the
  // syncer is gone it yields an empty spec instead of reading freed memory.
  std::function<vunt::Image::ImageSpec()> make_spec_provider() const;

  int32_t kind() const { return m_state->spec.kind; }
  uint16_t handle() const { return m_state->spec.handle; }
  const std::string &text() const { return m_state->spec.name; }
  const std::shared_ptr<corvane::gpu::Texture> &texture() const { return m_state->texture; }

 private:
  struct State {
    vg::Context *vg = nullptr;
    vunt::Image::ImageSpec spec;  // kind, handle, width, height, text
    int64_t synced_version = -1;
    std::shared_ptr<corvane::gpu::Texture> texture;

    void destroy_image();
    vunt::Image::ImageSpec update();
  };
  std::shared_ptr<State> m_state;
};

}  // namespace pelmora
