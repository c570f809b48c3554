// gfx::detail::Backend: what a back end of the graphics layer implements; the front end
// (gfx.cpp) owns handles, views and latched state and hands a sorted frame over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx::detail {

inline constexpr uint32_t kMaxViews = 256;
inline constexpr uint32_t kMaxStages = 16;
inline constexpr uint32_t kMaxStreams = 4;
inline constexpr uint32_t kMaxAttachments = 8;

enum class ShaderStage : uint8_t { Vertex, Fragment, Compute };
enum class BufferKind : uint8_t { Vertex, Index, DynamicVertex, DynamicIndex, Count };

struct TextureDesc {
  uint16_t width = 0, height = 0, depth = 1;
  uint16_t layers = 1;
  uint8_t mips = 1;
  bool is3d = false;
  TextureFormat::Enum format = TextureFormat::Count;
  uint64_t flags = 0;
};

struct UniformDesc {
  std::string name;
  UniformType::Enum type = UniformType::Vec4;
  uint16_t num = 0;
  bool alive = false;
};

uint32_t uniform_floats(UniformType::Enum type);  // per element: Vec4 4, Mat3 9, Mat4 16

// Values of every uniform as they stood at a submit; empty means never set.
using UniformTable = std::vector<std::vector<float>>;

struct Binding {
  enum class Kind : uint8_t { None, Texture, Image, Buffer } kind = Kind::None;
  uint16_t idx = kInvalidHandle;  // texture, or buffer of buffer_kind
  BufferKind buffer_kind = BufferKind::Vertex;
  uint16_t sampler = kInvalidHandle;  // uniform that receives the stage number
  uint32_t sampler_flags = UINT32_MAX;
  uint8_t mip = 0;
  Access::Enum access = Access::Read;
  TextureFormat::Enum format = TextureFormat::Count;
};

struct Stream {
  BufferKind kind = BufferKind::Vertex;
  uint16_t idx = kInvalidHandle;
  uint32_t start = 0;
  uint32_t num = UINT32_MAX;
};

struct Item {
  enum class Kind : uint8_t { Draw, Compute, Blit } kind = Kind::Draw;
  ViewId view = 0;
  uint32_t sequence = 0;
  uint16_t program = kInvalidHandle;
  uint64_t state = STATE_DEFAULT;
  uint32_t blend_rgba = 0;
  uint32_t stencil_front = STENCIL_NONE, stencil_back = STENCIL_NONE;
  std::array<uint16_t, 4> scissor{};  // width 0: none
  std::array<float, 16> model{};
  bool has_model = false;
  std::array<Stream, kMaxStreams> streams{};
  uint8_t num_streams = 0;
  uint32_t vertex_count = UINT32_MAX;
  Stream index{BufferKind::Index};
  std::array<Binding, kMaxStages> bindings{};
  std::shared_ptr<const UniformTable> uniforms;
  std::array<uint32_t, 3> groups{};
  struct Blit {
    uint16_t dst = kInvalidHandle, src = kInvalidHandle;
    uint8_t dst_mip = 0, src_mip = 0;
    uint16_t dst_x = 0, dst_y = 0, dst_z = 0, src_x = 0, src_y = 0, src_z = 0;
    uint16_t width = 0, height = 0, depth = 0;
  } blit;
};

struct ViewState {
  std::string name;
  std::array<uint16_t, 4> rect{};
  std::array<uint16_t, 4> scissor{};
  uint16_t clear_flags = CLEAR_NONE;
  uint32_t clear_rgba = 0x000000ff;
  float clear_depth = 1.0f;
  uint8_t clear_stencil = 0;
  ViewMode::Enum mode = ViewMode::Default;
  uint16_t frame_buffer = kInvalidHandle;
  std::array<float, 16> view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 16> proj{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct ReadRequest {
  uint16_t texture = kInvalidHandle;
  uint8_t mip = 0;
  void *dst = nullptr;
};

// One frame's work: views to run in ascending id, items sorted by (view, blits first,
// sequence), read-backs to do after the views.
struct FrameData {
  uint32_t number = 0;
  uint8_t flags = FRAME_NONE;
  std::vector<ViewId> views;
  const std::array<ViewState, kMaxViews> *view_states = nullptr;
  std::vector<Item> items;
  std::vector<ReadRequest> reads;
  const std::vector<UniformDesc> *uniforms = nullptr;
};

struct ExecStats {
  uint32_t draws = 0, computes = 0, blits = 0;
  // Views of this frame: CPU times of this frame, GPU times of the latest frame the GPU has
  // finished (gpuFrameNum 0 where there are none).
  std::vector<ViewStats> views;
  int64_t gpu_begin = 0, gpu_end = 0;  // the span of that finished frame
  uint32_t gpu_frame = 0;
  uint32_t gpu_latency = 0;  // frames it lies behind this one
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual RendererType::Enum type() const = 0;
  // Fills the caps the back end knows (formats, limits, vendor); false with a reason.
  virtual bool init(const Init &init, Caps &caps, std::string &error) = 0;
  virtual void shutdown() = 0;
  virtual void reset(uint32_t width, uint32_t height, uint32_t flags) = 0;

  virtual bool create_shader(uint16_t idx, ShaderStage stage, std::string_view source,
                             std::string &log) = 0;
  virtual void destroy_shader(uint16_t idx) = 0;
  // fs == kInvalidHandle: a compute program from vs.
  virtual bool create_program(uint16_t idx, uint16_t vs, uint16_t fs, std::string &log) = 0;
  virtual void destroy_program(uint16_t idx) = 0;

  // `filled`: every level is written right after, so any earlier contents may stand in.
  virtual void create_texture(uint16_t idx, const TextureDesc &desc, bool filled) = 0;
  // Rows `row_pitch` bytes apart, slices `slice_pitch` apart; the region was checked.
  virtual void update_texture(uint16_t idx, uint8_t mip, uint16_t x, uint16_t y, uint16_t z,
                              uint16_t width, uint16_t height, uint16_t depth,
                              uint32_t row_pitch, uint32_t slice_pitch, const uint8_t *data) = 0;
  virtual void destroy_texture(uint16_t idx) = 0;

  virtual bool create_frame_buffer(uint16_t idx, const Attachment *attachments, uint8_t num) = 0;
  virtual void destroy_frame_buffer(uint16_t idx) = 0;

  virtual void create_buffer(BufferKind kind, uint16_t idx, uint32_t size, const void *data,
                             const VertexLayout *layout, uint16_t flags) = 0;
  virtual void update_buffer(BufferKind kind, uint16_t idx, uint32_t offset, const void *data,
                             uint32_t size) = 0;
  virtual void destroy_buffer(BufferKind kind, uint16_t idx) = 0;

  virtual void execute(const FrameData &frame, ExecStats &stats) = 0;
};

std::unique_ptr<Backend> make_gl_backend();
std::unique_ptr<Backend> make_noop_backend();

// Reports through the application's callback (or stderr without one).
void trace(const char *file, uint16_t line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void fatal(const char *file, uint16_t line, Fatal::Enum code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace gfx::detail

#define GFX_TRACE(...) ::gfx::detail::trace(__FILE__, __LINE__, __VA_ARGS__)
#define GFX_WARN(fmt, ...) ::gfx::detail::trace(__FILE__, __LINE__, "WARN " fmt, ##__VA_ARGS__)
#define GFX_FATAL(code, ...) ::gfx::detail::fatal(__FILE__, __LINE__, code, __VA_ARGS__)
