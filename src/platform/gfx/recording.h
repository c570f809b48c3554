// gfx::noop::Recording: what the no-op back end saw executed, for host-side tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx::noop {

struct RecordedBinding {
  uint8_t stage = 0;
  enum class Kind : uint8_t { Texture, Image, Buffer } kind = Kind::Texture;
  uint16_t handle = kInvalidHandle;
  Access::Enum access = Access::Read;
};

struct RecordedItem {
  enum class Kind : uint8_t { Draw, Compute, Blit } kind = Kind::Draw;
  uint32_t frame = 0;
  ViewId view = 0;
  std::string view_name;
  uint16_t program = kInvalidHandle;
  uint64_t state = 0;
  uint16_t frame_buffer = kInvalidHandle;
  std::vector<RecordedBinding> bindings;
  std::map<std::string, std::vector<float>> uniforms;  // values latched at submit
  uint32_t groups[3] = {0, 0, 0};
  uint16_t blit_src = kInvalidHandle, blit_dst = kInvalidHandle;
};

struct Recording {
  std::vector<ViewId> views;  // in execution order, every frame appended
  std::vector<RecordedItem> items;
  uint32_t frames = 0;
  uint32_t textures_created = 0, textures_destroyed = 0;
  uint32_t uploads = 0, reads = 0;  // of textures
  uint32_t buffer_updates = 0;
};

// The recording of the current no-op session (cleared by init()).
const Recording &recording();
void clear_recording();

}  // namespace gfx::noop
