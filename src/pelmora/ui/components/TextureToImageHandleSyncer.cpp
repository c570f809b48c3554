/*
 * Keeps a texture, the image made from it and the texture serial that image was made for in one
 * shared state. The setters only record what is wanted; the image is made or replaced in
 * State::update, reached through get_image_spec or a spec provider. Providers see later changes
 * because they look at the same state, but they do not keep it alive between calls.
 */
#include "pelmora/ui/components/TextureToImageHandleSyncer.h"

#include "corvane/gpu/Texture.h"
#include "pelmora/logging.h"
#include "platform/vg/vg.h"

namespace pelmora {

TextureToImageHandleSyncer::TextureToImageHandleSyncer(vg::Context *vg) : m_state(std::make_shared<State>()) {
  m_state->vg = vg;
  m_state->spec.kind = NONE;
  m_state->spec.handle = k_invalid_handle;
}

TextureToImageHandleSyncer::~TextureToImageHandleSyncer() {
  // The image is made from the texture's handle, so it is destroyed before the texture reference
  // is dropped.
  m_state->destroy_image();
  m_state->texture.reset();
}

void TextureToImageHandleSyncer::State::destroy_image() {
  if (spec.handle != k_invalid_handle && vg) vg::deleteImage(vg, vg::ImageHandle{spec.handle});
  spec.handle = k_invalid_handle;
}

// Passing the same texture again keeps the existing image; a change of its content is noticed
// through the serial in update.
void TextureToImageHandleSyncer::set_texture(std::shared_ptr<corvane::gpu::Texture> texture) {
  State &s = *m_state;
  if (texture != s.texture) {
    if (s.spec.kind == IMAGE) s.destroy_image();
    s.texture = std::move(texture);
    s.synced_version = -1;
  }
  // The size is available at once, before the image itself has been made.
  if (s.texture) {
    s.spec.width = s.texture->width;
    s.spec.height = s.texture->height;
  }
  s.spec.name.clear();
  s.spec.kind = IMAGE;
}

void TextureToImageHandleSyncer::set_error(const corvane::Error &error) {
  State &s = *m_state;
  if (s.spec.kind == IMAGE) {
    s.destroy_image();
    s.texture.reset();
  }
  s.spec.handle = k_invalid_handle;
  s.spec.kind = TEXT;
  // Message "Load failed" with reason "no file" becomes "Load failed, because no file".
  s.spec.name = error.reason.empty() ? error.message : error.message + ", because " + error.reason;
  s.synced_version = -1;
}

// An error text is returned as it is until set_texture switches the kind back. Otherwise the
// serial decides: synced at 4 and still 4 returns the same image, while a move to 5 destroys it
// and makes a new one.
vunt::Image::ImageSpec TextureToImageHandleSyncer::State::update() {
  if (!texture || spec.kind == TEXT) return spec;
  const int64_t version = int64_t(texture->serial);
  if (spec.kind == IMAGE && version != synced_version) destroy_image();
  if (spec.handle == k_invalid_handle && vg) {
    const vg::ImageHandle image = vg::createImage(vg, vg::ImageFlags::None, texture->handle);
    spec.handle = image.idx;
    spec.width = texture->width;
    spec.height = texture->height;
    spec.kind = IMAGE;
    log::pm().debug("Create image: {}", spec.handle);
    synced_version = version;
  }
  return spec;
}

vunt::Image::ImageSpec TextureToImageHandleSyncer::get_image_spec() { return m_state->update(); }

void TextureToImageHandleSyncer::release() {
  State &s = *m_state;
  if (s.spec.kind == IMAGE) {
    s.destroy_image();
    s.texture.reset();
  }
  s.spec.handle = k_invalid_handle;
  s.spec.kind = NONE;
  s.spec.name.clear();
  s.synced_version = -1;
}

std::function<vunt::Image::ImageSpec()> TextureToImageHandleSyncer::make_spec_provider() const {
  // A strong reference would keep the state, and with it the texture, alive after the syncer is
  // gone.
  std::weak_ptr<State> state = m_state;
  return [state]() -> vunt::Image::ImageSpec {
    if (const std::shared_ptr<State> s = state.lock()) return s->update();
    vunt::Image::ImageSpec none;
    none.kind = NONE;
    return none;
  };
}

}  // namespace pelmora
