// Front end of the graphics layer: handles, views, latched draw state and the frame.
#include "platform/gfx/gfx.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/gfx/backend.h"
#include "platform/gfx/memory_block.h"

namespace gfx {
namespace detail {
namespace {

CallbackI *g_callback = nullptr;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Handles are indices; a freed index is reused only after the frame that freed it.
class HandlePool {
 public:
  uint16_t alloc() {
    uint16_t idx;
    if (!free_.empty()) {
      idx = free_.back();
      free_.pop_back();
    } else {
      if (alive_.size() >= kInvalidHandle) return kInvalidHandle;
      idx = uint16_t(alive_.size());
      alive_.push_back(false);
    }
    alive_[idx] = true;
    ++count_;
    return idx;
  }
  void release(uint16_t idx) {
    alive_[idx] = false;
    free_.push_back(idx);
    --count_;
  }
  bool valid(uint16_t idx) const { return idx < alive_.size() && alive_[idx]; }
  uint16_t count() const { return count_; }
  uint16_t capacity() const { return uint16_t(alive_.size()); }

 private:
  std::vector<bool> alive_;
  std::vector<uint16_t> free_;
  uint16_t count_ = 0;
};

struct ShaderDesc {
  ShaderStage stage = ShaderStage::Vertex;
  bool pending_destroy = false;
};
struct ProgramDesc {
  uint16_t vs = kInvalidHandle, fs = kInvalidHandle;
  bool compute = false;
  bool pending_destroy = false;
};
struct TextureState {
  TextureDesc desc;
  TextureInfo info;
  bool pending_destroy = false;
};
struct FrameBufferDesc {
  std::vector<Attachment> attachments;
  bool destroy_textures = false;
  bool pending_destroy = false;
};
struct BufferDesc {
  uint32_t size = 0;
  uint16_t flags = 0;
  VertexLayout layout;
  bool pending_destroy = false;
};

template <typename T>
void ensure(std::vector<T> &v, uint16_t idx) {
  if (v.size() <= idx) v.resize(size_t(idx) + 1);
}

struct Context {
  std::unique_ptr<Backend> backend;
  Caps caps;
  Stats stats;
  std::vector<ViewStats> view_stats;
  std::thread::id thread;
  Resolution resolution;
  uint32_t frame_number = 0;
  uint32_t sequence = 0;
  int64_t last_frame_ns = 0;

  HandlePool shader_pool, program_pool, texture_pool, fb_pool, uniform_pool;
  HandlePool buffer_pool[size_t(BufferKind::Count)];
  std::vector<ShaderDesc> shaders;
  std::vector<ProgramDesc> programs;
  std::vector<TextureState> textures;
  std::vector<FrameBufferDesc> frame_buffers;
  std::vector<BufferDesc> buffers[size_t(BufferKind::Count)];
  std::vector<UniformDesc> uniforms;
  std::vector<uint32_t> uniform_refs;
  std::unordered_map<std::string, uint16_t> uniform_by_name;

  UniformTable current_uniforms;
  std::shared_ptr<const UniformTable> snapshot;  // null once a value changed

  Item pending;
  std::vector<Item> items;
  std::array<ViewState, kMaxViews> views;
  std::array<bool, kMaxViews> touched{};
  std::vector<ReadRequest> reads;
  std::vector<std::function<void()>> destroys;  // after the next frame's views
};

std::unique_ptr<Context> g_ctx;

void check_thread(const char *call) {
  if (g_ctx && std::this_thread::get_id() != g_ctx->thread)
    GFX_FATAL(Fatal::DebugCheck, "%s called off the graphics thread", call);
}

#define GFX_API(call)       \
  if (!g_ctx) return;       \
  check_thread(call)
#define GFX_API_R(call, ret) \
  if (!g_ctx) return ret;    \
  check_thread(call)

std::shared_ptr<const UniformTable> uniform_snapshot() {
  if (!g_ctx->snapshot) g_ctx->snapshot = std::make_shared<UniformTable>(g_ctx->current_uniforms);
  return g_ctx->snapshot;
}

uint8_t mip_count(uint32_t w, uint32_t h, uint32_t d) {
  uint32_t m = std::max({w, h, d});
  uint8_t n = 1;
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

TextureHandle create_texture(const TextureDesc &desc_in, const Memory *mem) {
  Context &c = *g_ctx;
  TextureDesc desc = desc_in;
  const uint32_t bpp = texel_bytes(desc.format);
  const uint32_t max_size = c.caps.limits.maxTextureSize;
  if (bpp == 0 || desc.width == 0 || desc.height == 0 || desc.depth == 0 ||
      desc.width > max_size || desc.height > max_size || desc.depth > max_size) {
    GFX_WARN("createTexture: invalid size %ux%ux%u or format %s", desc.width, desc.height,
             desc.depth, format_name(desc.format));
    release(mem);
    return {};
  }
  // A caller of an array would read and write layers that do not exist: refused, not reduced.
  if (desc.layers != 1) {
    GFX_WARN("createTexture: texture arrays (%u layers) are not supported", desc.layers);
    release(mem);
    return {};
  }
  const uint16_t idx = c.texture_pool.alloc();
  if (idx == kInvalidHandle) {
    release(mem);
    return {};
  }
  ensure(c.textures, idx);
  TextureState &t = c.textures[idx];
  t = TextureState{};
  t.desc = desc;
  t.info.format = desc.format;
  t.info.width = desc.width;
  t.info.height = desc.height;
  t.info.depth = desc.is3d ? desc.depth : 0;
  t.info.numLayers = 1;
  t.info.numMips = desc.mips;
  t.info.bitsPerPixel = uint8_t(bpp * 8);
  uint64_t storage = 0;
  for (uint8_t m = 0; m < desc.mips; ++m)
    storage += uint64_t(std::max(1, desc.width >> m)) * std::max(1, desc.height >> m) *
               std::max(1, desc.depth >> m) * bpp;
  t.info.storageSize = uint32_t(std::min<uint64_t>(storage, UINT32_MAX));
  c.backend->create_texture(idx, desc, mem != nullptr && mem->size >= storage);

  if (mem != nullptr) {
    // Initial data: the levels one after another, tightly packed.
    uint64_t offset = 0;
    for (uint8_t m = 0; m < desc.mips; ++m) {
      const uint16_t w = uint16_t(std::max(1, desc.width >> m));
      const uint16_t h = uint16_t(std::max(1, desc.height >> m));
      const uint16_t d = uint16_t(std::max(1, desc.depth >> m));
      const uint64_t bytes = uint64_t(w) * h * d * bpp;
      if (offset + bytes > mem->size) break;
      c.backend->update_texture(idx, m, 0, 0, 0, w, h, d, w * bpp, w * h * bpp,
                                mem->data + offset);
      offset += bytes;
    }
    release(mem);
  }
  return {idx};
}

void destroy_texture_now(uint16_t idx) {
  g_ctx->backend->destroy_texture(idx);
  g_ctx->texture_pool.release(idx);
}

uint16_t mip_size(uint16_t size, uint8_t mip) { return uint16_t(std::max(1, size >> mip)); }

Stream &stream_slot(uint8_t stream) {
  Item &p = g_ctx->pending;
  stream = std::min<uint8_t>(stream, kMaxStreams - 1);
  p.num_streams = std::max<uint8_t>(p.num_streams, uint8_t(stream + 1));
  return p.streams[stream];
}

void set_buffer(uint8_t stage, BufferKind kind, uint16_t idx, Access::Enum access) {
  GFX_API("setBuffer");
  if (stage >= kMaxStages) return;
  Binding &b = g_ctx->pending.bindings[stage];
  b = Binding{};
  if (!g_ctx->buffer_pool[size_t(kind)].valid(idx)) return;
  b.kind = Binding::Kind::Buffer;
  b.buffer_kind = kind;
  b.idx = idx;
  b.access = access;
}

void update_buffer(BufferKind kind, uint16_t idx, uint32_t start, const Memory *mem) {
  Context &c = *g_ctx;
  if (!c.buffer_pool[size_t(kind)].valid(idx)) {
    release(mem);
    return;
  }
  const BufferDesc &b = c.buffers[size_t(kind)][idx];
  const uint32_t stride = kind == BufferKind::DynamicVertex
                              ? std::max<uint32_t>(1, b.layout.getStride())
                              : ((b.flags & BUFFER_INDEX32) ? 4u : 2u);
  const uint64_t offset = uint64_t(start) * stride;
  if (offset + mem->size > b.size) {
    GFX_WARN("update of dynamic buffer %u out of range (%llu + %u > %u), dropped", idx,
             (unsigned long long)offset, mem->size, b.size);
  } else {
    c.backend->update_buffer(kind, idx, uint32_t(offset), mem->data, mem->size);
  }
  release(mem);
}

template <typename H>
H create_buffer(BufferKind kind, uint32_t size, const void *data, const VertexLayout *layout,
                uint16_t flags) {
  Context &c = *g_ctx;
  const uint16_t idx = c.buffer_pool[size_t(kind)].alloc();
  if (idx == kInvalidHandle) return {};
  ensure(c.buffers[size_t(kind)], idx);
  BufferDesc &b = c.buffers[size_t(kind)][idx];
  b = BufferDesc{};
  b.size = size;
  b.flags = flags;
  if (layout) b.layout = *layout;
  c.backend->create_buffer(kind, idx, size, data, layout, flags);
  return {idx};
}

void destroy_buffer(BufferKind kind, uint16_t idx) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.buffer_pool[size_t(kind)].valid(idx) || c.buffers[size_t(kind)][idx].pending_destroy)
    return;
  c.buffers[size_t(kind)][idx].pending_destroy = true;
  c.destroys.push_back([kind, idx] {
    g_ctx->backend->destroy_buffer(kind, idx);
    g_ctx->buffer_pool[size_t(kind)].release(idx);
  });
}

void push_item(Item &&item) {
  item.sequence = g_ctx->sequence++;
  g_ctx->items.push_back(std::move(item));
}

}  // namespace

uint32_t uniform_floats(UniformType::Enum type) {
  switch (type) {
    case UniformType::Vec4: return 4;
    case UniformType::Mat3: return 9;
    case UniformType::Mat4: return 16;
    default: return 1;
  }
}

void trace(const char *file, uint16_t line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (g_callback != nullptr) {
    g_callback->traceVargs(file, line, format, args);
  } else if (std::strncmp(format, "WARN", 4) == 0) {
    std::fprintf(stderr, "gfx %s:%u ", file, line);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
  }
  va_end(args);
}

void fatal(const char *file, uint16_t line, Fatal::Enum code, const char *format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_callback != nullptr)
    g_callback->fatal(file, line, code, text);
  else
    std::fprintf(stderr, "gfx fatal %s:%u: %s\n", file, line, text);
  if (code == Fatal::DebugCheck) std::abort();
}

}  // namespace detail

using namespace detail;

// ---- Lifetime ------------------------------------------------------------------------

bool init(const Init &desc) {
  if (g_ctx) {
    GFX_WARN("init: already initialised");
    return false;
  }
  auto ctx = std::make_unique<Context>();
  ctx->thread = std::this_thread::get_id();
  ctx->resolution = desc.resolution;
  g_callback = desc.callback;
  ctx->backend = desc.type == RendererType::Noop ? make_noop_backend() : make_gl_backend();
  Caps &caps = ctx->caps;
  caps.rendererType = ctx->backend->type();
  caps.limits.maxViews = kMaxViews;
  caps.limits.maxFBAttachments = kMaxAttachments;
  caps.limits.maxTextureSamplers = kMaxStages;
  caps.limits.maxComputeBindings = kMaxStages;
  caps.limits.maxVertexStreams = kMaxStreams;
  caps.limits.maxDrawCalls = UINT32_MAX;
  caps.limits.maxBlits = UINT32_MAX;
  caps.limits.maxTextureLayers = 1;
  caps.limits.maxEncoders = 1;
  for (uint32_t *limit : {&caps.limits.maxFrameBuffers, &caps.limits.maxPrograms,
                          &caps.limits.maxShaders, &caps.limits.maxTextures,
                          &caps.limits.maxVertexLayouts, &caps.limits.maxIndexBuffers,
                          &caps.limits.maxVertexBuffers, &caps.limits.maxDynamicIndexBuffers,
                          &caps.limits.maxDynamicVertexBuffers, &caps.limits.maxUniforms})
    *limit = kInvalidHandle;
  caps.limits.minResourceCbSize = desc.limits.minResourceCbSize;
  caps.limits.transientVbSize = desc.limits.transientVbSize;
  caps.limits.transientIbSize = desc.limits.transientIbSize;
  caps.homogeneousDepth = false;
  caps.originBottomLeft = false;
  std::string error;
  g_ctx = std::move(ctx);  // back ends may trace during init
  if (!g_ctx->backend->init(desc, g_ctx->caps, error)) {
    GFX_FATAL(Fatal::UnableToInitialize, "init failed: %s", error.c_str());
    g_ctx.reset();
    g_callback = nullptr;
    return false;
  }
  g_ctx->stats.width = uint16_t(desc.resolution.width);
  g_ctx->stats.height = uint16_t(desc.resolution.height);
  g_ctx->last_frame_ns = now_ns();
  return true;
}

void shutdown() {
  GFX_API("shutdown");
  Context &c = *g_ctx;
  for (auto &d : c.destroys) d();
  c.destroys.clear();
  // Release whatever the application left alive, programs before their shaders.
  for (uint16_t i = 0; i < c.fb_pool.capacity(); ++i)
    if (c.fb_pool.valid(i)) c.backend->destroy_frame_buffer(i);
  for (uint16_t i = 0; i < c.program_pool.capacity(); ++i)
    if (c.program_pool.valid(i)) c.backend->destroy_program(i);
  for (uint16_t i = 0; i < c.shader_pool.capacity(); ++i)
    if (c.shader_pool.valid(i)) c.backend->destroy_shader(i);
  for (uint16_t i = 0; i < c.texture_pool.capacity(); ++i)
    if (c.texture_pool.valid(i)) c.backend->destroy_texture(i);
  for (size_t k = 0; k < size_t(BufferKind::Count); ++k)
    for (uint16_t i = 0; i < c.buffer_pool[k].capacity(); ++i)
      if (c.buffer_pool[k].valid(i)) c.backend->destroy_buffer(BufferKind(k), i);
  c.backend->shutdown();
  g_ctx.reset();
  g_callback = nullptr;
}

void reset(uint32_t width, uint32_t height, uint32_t flags, TextureFormat::Enum format) {
  GFX_API("reset");
  g_ctx->resolution.width = width;
  g_ctx->resolution.height = height;
  g_ctx->resolution.reset = flags;
  if (format != TextureFormat::Count) g_ctx->resolution.format = format;
  g_ctx->stats.width = uint16_t(width);
  g_ctx->stats.height = uint16_t(height);
  g_ctx->backend->reset(width, height, flags);
}

uint32_t frame(uint8_t flags) {
  GFX_API_R("frame", 0);
  Context &c = *g_ctx;
  const int64_t begin = now_ns();

  FrameData frame;
  frame.number = ++c.frame_number;
  frame.flags = flags;
  frame.items = std::move(c.items);
  c.items.clear();
  std::stable_sort(frame.items.begin(), frame.items.end(), [](const Item &a, const Item &b) {
    if (a.view != b.view) return a.view < b.view;
    const bool ablit = a.kind == Item::Kind::Blit, bblit = b.kind == Item::Kind::Blit;
    if (ablit != bblit) return ablit;
    return a.sequence < b.sequence;
  });
  for (const Item &item : frame.items) c.touched[item.view] = true;
  for (uint32_t v = 0; v < kMaxViews; ++v)
    if (c.touched[v]) frame.views.push_back(ViewId(v));
  c.touched.fill(false);
  frame.view_states = &c.views;
  frame.uniforms = &c.uniforms;
  frame.reads = std::move(c.reads);
  c.reads.clear();
  auto destroys = std::move(c.destroys);
  c.destroys.clear();

  ExecStats exec;
  c.backend->execute(frame, exec);
  for (auto &d : destroys) d();

  const int64_t end = now_ns();
  Stats &s = c.stats;
  s.cpuTimeFrame = begin - c.last_frame_ns;
  c.last_frame_ns = begin;
  s.cpuTimeBegin = begin;
  s.cpuTimeEnd = end;
  s.gpuTimeBegin = exec.gpu_begin;
  s.gpuTimeEnd = exec.gpu_end;
  s.maxGpuLatency = exec.gpu_latency;
  s.numDraw = exec.draws;
  s.numCompute = exec.computes;
  s.numBlit = exec.blits;
  s.gpuFrameNum = exec.gpu_frame;
  c.view_stats = std::move(exec.views);
  s.numViews = uint16_t(c.view_stats.size());
  s.viewStats = c.view_stats.data();
  return frame.number;
}

RenderFrame renderFrame(int32_t) { return g_ctx ? RenderFrame::Render : RenderFrame::NoContext; }

void setDebug(uint32_t) {}

RendererType::Enum getRendererType() {
  return g_ctx ? g_ctx->caps.rendererType : RendererType::Noop;
}

const char *getRendererName(RendererType::Enum type) {
  static const char *const names[] = {"Noop",   "AGC",      "Direct3D 11", "Direct3D 12",
                                      "GNM",    "Metal",    "NVN",         "OpenGL ES 3.1",
                                      "OpenGL 4.5", "Vulkan", "WebGPU",    "Unknown"};
  return names[std::min<uint32_t>(type, RendererType::Count)];
}

const Caps *getCaps() { return g_ctx ? &g_ctx->caps : nullptr; }

const Stats *getStats() {
  if (!g_ctx) return nullptr;
  Stats &s = g_ctx->stats;
  s.numTextures = g_ctx->texture_pool.count();
  s.numFrameBuffers = g_ctx->fb_pool.count();
  s.numPrograms = g_ctx->program_pool.count();
  s.numShaders = g_ctx->shader_pool.count();
  s.numUniforms = g_ctx->uniform_pool.count();
  s.numVertexBuffers = g_ctx->buffer_pool[size_t(BufferKind::Vertex)].count();
  s.numIndexBuffers = g_ctx->buffer_pool[size_t(BufferKind::Index)].count();
  s.numDynamicVertexBuffers = g_ctx->buffer_pool[size_t(BufferKind::DynamicVertex)].count();
  s.numDynamicIndexBuffers = g_ctx->buffer_pool[size_t(BufferKind::DynamicIndex)].count();
  int64_t bytes = 0, rt_bytes = 0;
  for (uint16_t i = 0; i < g_ctx->texture_pool.capacity(); ++i) {
    if (!g_ctx->texture_pool.valid(i)) continue;
    const TextureState &t = g_ctx->textures[i];
    bytes += t.info.storageSize;
    if (t.desc.flags & (TEXTURE_RT | TEXTURE_RT_WRITE_ONLY)) rt_bytes += t.info.storageSize;
  }
  s.textureMemoryUsed = bytes;
  s.rtMemoryUsed = rt_bytes;
  return &s;
}

// ---- Shaders and programs ------------------------------------------------------------

ShaderHandle createShader(const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return {};
  }
  check_thread("createShader");
  std::string_view source(reinterpret_cast<const char *>(mem->data), mem->size);
  while (!source.empty() && source.back() == '\0') source.remove_suffix(1);
  // GLSL text carries no stage: "#pragma shader_stage(...)" names it, else it follows from
  // what the source must contain.
  ShaderStage stage = ShaderStage::Fragment;
  auto has = [&](const char *text) { return source.find(text) != std::string_view::npos; };
  if (has("#pragma shader_stage(vertex)"))
    stage = ShaderStage::Vertex;
  else if (has("#pragma shader_stage(compute)"))
    stage = ShaderStage::Compute;
  else if (has("#pragma shader_stage(fragment)"))
    stage = ShaderStage::Fragment;
  else if (has("local_size_x"))
    stage = ShaderStage::Compute;
  else if (has("gl_Position"))
    stage = ShaderStage::Vertex;
  Context &c = *g_ctx;
  const uint16_t idx = c.shader_pool.alloc();
  std::string log;
  if (idx != kInvalidHandle && !c.backend->create_shader(idx, stage, source, log)) {
    c.shader_pool.release(idx);
    GFX_FATAL(Fatal::InvalidShader, "shader compilation failed:\n%s", log.c_str());
    release(mem);
    return {};
  }
  release(mem);
  if (idx == kInvalidHandle) return {};
  ensure(c.shaders, idx);
  c.shaders[idx] = ShaderDesc{stage};
  return {idx};
}

void setName(ShaderHandle, const char *, int32_t) {}

ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroy_shaders) {
  GFX_API_R("createProgram", {});
  Context &c = *g_ctx;
  ProgramHandle result;
  if (c.shader_pool.valid(vsh.idx) && c.shader_pool.valid(fsh.idx) &&
      c.shaders[vsh.idx].stage == ShaderStage::Vertex &&
      c.shaders[fsh.idx].stage == ShaderStage::Fragment) {
    const uint16_t idx = c.program_pool.alloc();
    std::string log;
    if (idx != kInvalidHandle && c.backend->create_program(idx, vsh.idx, fsh.idx, log)) {
      ensure(c.programs, idx);
      c.programs[idx] = ProgramDesc{vsh.idx, fsh.idx, false};
      result = {idx};
    } else {
      if (idx != kInvalidHandle) c.program_pool.release(idx);
      GFX_FATAL(Fatal::InvalidShader, "program link failed:\n%s", log.c_str());
    }
  } else {
    GFX_WARN("createProgram: needs a valid vertex and a valid fragment shader");
  }
  if (destroy_shaders) {
    destroy(vsh);
    destroy(fsh);
  }
  return result;
}

ProgramHandle createProgram(ShaderHandle csh, bool destroy_shader) {
  GFX_API_R("createProgram", {});
  Context &c = *g_ctx;
  ProgramHandle result;
  if (c.shader_pool.valid(csh.idx) && c.shaders[csh.idx].stage == ShaderStage::Compute) {
    const uint16_t idx = c.program_pool.alloc();
    std::string log;
    if (idx != kInvalidHandle && c.backend->create_program(idx, csh.idx, kInvalidHandle, log)) {
      ensure(c.programs, idx);
      c.programs[idx] = ProgramDesc{csh.idx, kInvalidHandle, true};
      result = {idx};
    } else {
      if (idx != kInvalidHandle) c.program_pool.release(idx);
      GFX_FATAL(Fatal::InvalidShader, "compute program link failed:\n%s", log.c_str());
    }
  } else {
    GFX_WARN("createProgram: needs a valid compute shader");
  }
  if (destroy_shader) destroy(csh);
  return result;
}

void destroy(ShaderHandle handle) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.shader_pool.valid(handle.idx) || c.shaders[handle.idx].pending_destroy) return;
  c.shaders[handle.idx].pending_destroy = true;
  c.destroys.push_back([idx = handle.idx] {
    g_ctx->backend->destroy_shader(idx);
    g_ctx->shader_pool.release(idx);
  });
}

void destroy(ProgramHandle handle) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.program_pool.valid(handle.idx) || c.programs[handle.idx].pending_destroy) return;
  c.programs[handle.idx].pending_destroy = true;
  c.destroys.push_back([idx = handle.idx] {
    g_ctx->backend->destroy_program(idx);
    g_ctx->program_pool.release(idx);
  });
}

// ---- Uniforms ------------------------------------------------------------------------

UniformHandle createUniform(const char *name, UniformType::Enum type, uint16_t num) {
  GFX_API_R("createUniform", {});
  Context &c = *g_ctx;
  num = std::max<uint16_t>(num, 1);
  if (auto it = c.uniform_by_name.find(name); it != c.uniform_by_name.end()) {
    UniformDesc &u = c.uniforms[it->second];
    if (u.type != type) GFX_WARN("uniform %s created again with another type", name);
    if (num > u.num) u.num = num;
    ++c.uniform_refs[it->second];
    return {it->second};
  }
  const uint16_t idx = c.uniform_pool.alloc();
  if (idx == kInvalidHandle) return {};
  ensure(c.uniforms, idx);
  ensure(c.uniform_refs, idx);
  if (c.current_uniforms.size() <= idx) c.current_uniforms.resize(size_t(idx) + 1);
  c.uniforms[idx] = UniformDesc{name, type, num, true};
  c.uniform_refs[idx] = 1;
  c.uniform_by_name[name] = idx;
  c.current_uniforms[idx].clear();
  c.snapshot.reset();
  return {idx};
}

void destroy(UniformHandle handle) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.uniform_pool.valid(handle.idx) || c.uniform_refs[handle.idx] == 0) return;
  if (--c.uniform_refs[handle.idx] != 0) return;
  c.destroys.push_back([idx = handle.idx] {
    Context &c = *g_ctx;
    if (c.uniform_refs[idx] != 0 || !c.uniforms[idx].alive) return;  // made again, or gone
    c.uniform_by_name.erase(c.uniforms[idx].name);
    c.uniforms[idx].alive = false;
    c.current_uniforms[idx].clear();
    c.snapshot.reset();
    c.uniform_pool.release(idx);
  });
}

void setUniform(UniformHandle handle, const void *value, uint16_t num) {
  GFX_API("setUniform");
  Context &c = *g_ctx;
  if (!c.uniform_pool.valid(handle.idx) || value == nullptr) return;
  const UniformDesc &u = c.uniforms[handle.idx];
  if (u.type == UniformType::Sampler) return;  // stages come from setTexture
  const uint32_t per = uniform_floats(u.type);
  num = std::min(std::max<uint16_t>(num, 1), u.num);
  std::vector<float> &dst = c.current_uniforms[handle.idx];
  if (dst.size() < size_t(u.num) * per) dst.resize(size_t(u.num) * per, 0.0f);
  std::memcpy(dst.data(), value, size_t(num) * per * sizeof(float));
  c.snapshot.reset();
}

// ---- Textures ------------------------------------------------------------------------

bool isTextureValid(uint16_t depth, bool cube_map, uint16_t num_layers,
                    TextureFormat::Enum format, uint64_t flags) {
  if (!g_ctx || cube_map || num_layers > 1 || format >= TextureFormat::Count) return false;
  const uint16_t caps = g_ctx->caps.formats[format];
  if (depth > 1 && !(caps & CAPS_FORMAT_TEXTURE_3D)) return false;
  if (!(caps & CAPS_FORMAT_TEXTURE_2D)) return false;
  if ((flags & TEXTURE_RT) && !(caps & CAPS_FORMAT_TEXTURE_FRAMEBUFFER)) return false;
  if ((flags & TEXTURE_COMPUTE_WRITE) && !(caps & CAPS_FORMAT_TEXTURE_IMAGE_WRITE)) return false;
  return true;
}

TextureHandle createTexture2D(uint16_t width, uint16_t height, bool has_mips, uint16_t num_layers,
                              TextureFormat::Enum format, uint64_t flags, const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return {};
  }
  check_thread("createTexture2D");
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.depth = 1;
  desc.layers = std::max<uint16_t>(num_layers, 1);
  desc.mips = has_mips ? mip_count(width, height, 1) : 1;
  desc.format = format;
  desc.flags = flags;
  return create_texture(desc, mem);
}

TextureHandle createTexture3D(uint16_t width, uint16_t height, uint16_t depth, bool has_mips,
                              TextureFormat::Enum format, uint64_t flags, const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return {};
  }
  check_thread("createTexture3D");
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.depth = depth;
  desc.is3d = true;
  desc.mips = has_mips ? mip_count(width, height, depth) : 1;
  desc.format = format;
  desc.flags = flags;
  return create_texture(desc, mem);
}

void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y,
                     uint16_t width, uint16_t height, const Memory *mem, uint32_t pitch) {
  if (!g_ctx) {
    release(mem);
    return;
  }
  check_thread("updateTexture2D");
  Context &c = *g_ctx;
  if (!c.texture_pool.valid(handle.idx) || c.textures[handle.idx].desc.is3d) {
    GFX_WARN("updateTexture2D: invalid 2-D texture handle %u", handle.idx);
    release(mem);
    return;
  }
  const TextureDesc &d = c.textures[handle.idx].desc;
  const uint32_t bpp = texel_bytes(d.format);
  const uint32_t row = uint32_t(width) * bpp;
  if (pitch == UINT32_MAX || pitch == UINT16_MAX) pitch = row;
  const uint64_t needed = height == 0 ? 0 : uint64_t(height - 1) * pitch + row;
  if (layer != 0 || mip >= d.mips || uint32_t(x) + width > mip_size(d.width, mip) ||
      uint32_t(y) + height > mip_size(d.height, mip) || pitch < row || needed > mem->size) {
    GFX_WARN("updateTexture2D: region %u,%u %ux%u mip %u pitch %u (%u bytes) does not fit "
             "texture %u (%ux%u); dropped",
             x, y, width, height, mip, pitch, mem->size, handle.idx, d.width, d.height);
  } else if (width != 0 && height != 0) {
    c.backend->update_texture(handle.idx, mip, x, y, 0, width, height, 1, pitch,
                              pitch * height, mem->data);
  }
  release(mem);
}

void updateTexture3D(TextureHandle handle, uint8_t mip, uint16_t x, uint16_t y, uint16_t z,
                     uint16_t width, uint16_t height, uint16_t depth, const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return;
  }
  check_thread("updateTexture3D");
  Context &c = *g_ctx;
  if (!c.texture_pool.valid(handle.idx) || !c.textures[handle.idx].desc.is3d) {
    GFX_WARN("updateTexture3D: invalid 3-D texture handle %u", handle.idx);
    release(mem);
    return;
  }
  const TextureDesc &d = c.textures[handle.idx].desc;
  const uint32_t bpp = texel_bytes(d.format);
  const uint64_t needed = uint64_t(width) * height * depth * bpp;
  if (mip >= d.mips || uint32_t(x) + width > mip_size(d.width, mip) ||
      uint32_t(y) + height > mip_size(d.height, mip) ||
      uint32_t(z) + depth > mip_size(d.depth, mip) || needed > mem->size) {
    GFX_WARN("updateTexture3D: region %u,%u,%u %ux%ux%u mip %u (%u bytes) does not fit "
             "texture %u; dropped",
             x, y, z, width, height, depth, mip, mem->size, handle.idx);
  } else if (needed != 0) {
    c.backend->update_texture(handle.idx, mip, x, y, z, width, height, depth, width * bpp,
                              width * height * bpp, mem->data);
  }
  release(mem);
}

uint32_t readTexture(TextureHandle handle, void *data, uint8_t mip) {
  GFX_API_R("readTexture", 0);
  Context &c = *g_ctx;
  if (!c.texture_pool.valid(handle.idx) || data == nullptr ||
      mip >= c.textures[handle.idx].desc.mips) {
    GFX_WARN("readTexture: invalid texture %u or mip %u", handle.idx, mip);
    return c.frame_number;
  }
  c.reads.push_back({handle.idx, mip, data});
  return c.frame_number + 1;
}

void setName(TextureHandle, const char *, int32_t) {}

const TextureInfo *getTextureInfo(TextureHandle handle) {
  if (!g_ctx || !g_ctx->texture_pool.valid(handle.idx)) return nullptr;
  return &g_ctx->textures[handle.idx].info;
}

void destroy(TextureHandle handle) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.texture_pool.valid(handle.idx) || c.textures[handle.idx].pending_destroy) return;
  c.textures[handle.idx].pending_destroy = true;
  c.destroys.push_back([idx = handle.idx] { destroy_texture_now(idx); });
}

// ---- Frame buffers -------------------------------------------------------------------

FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat::Enum format,
                                    uint64_t texture_flags) {
  GFX_API_R("createFrameBuffer", {});
  TextureHandle tex = createTexture2D(width, height, false, 1, format,
                                      (texture_flags & ~TEXTURE_RT_WRITE_ONLY) | TEXTURE_RT);
  if (!isValid(tex)) return {};
  FrameBufferHandle fb = createFrameBuffer(1, &tex, true);
  if (!isValid(fb)) destroy(tex);  // nobody else holds it
  return fb;
}

FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle *handles,
                                    bool destroy_textures) {
  GFX_API_R("createFrameBuffer", {});
  Attachment attachments[kMaxAttachments];
  if (num > kMaxAttachments) num = kMaxAttachments + 1;  // rejected below
  for (uint8_t i = 0; i < std::min<uint8_t>(num, kMaxAttachments); ++i)
    attachments[i].init(handles[i]);
  return num > kMaxAttachments ? FrameBufferHandle{}
                               : createFrameBuffer(num, attachments, destroy_textures);
}

FrameBufferHandle createFrameBuffer(uint8_t num, const Attachment *attachments,
                                    bool destroy_textures) {
  GFX_API_R("createFrameBuffer", {});
  Context &c = *g_ctx;
  if (num == 0 || num > kMaxAttachments) {
    GFX_WARN("createFrameBuffer: %u attachments (1..%u)", num, kMaxAttachments);
    return {};
  }
  for (uint8_t i = 0; i < num; ++i) {
    const uint16_t t = attachments[i].handle.idx;
    if (!c.texture_pool.valid(t) || !(c.textures[t].desc.flags & TEXTURE_RT)) {
      GFX_WARN("createFrameBuffer: attachment %u is not a render-target texture", i);
      return {};
    }
  }
  const uint16_t idx = c.fb_pool.alloc();
  if (idx == kInvalidHandle) return {};
  if (!c.backend->create_frame_buffer(idx, attachments, num)) {
    c.fb_pool.release(idx);
    GFX_WARN("createFrameBuffer: incomplete frame buffer");
    return {};
  }
  ensure(c.frame_buffers, idx);
  c.frame_buffers[idx] =
      FrameBufferDesc{std::vector<Attachment>(attachments, attachments + num), destroy_textures};
  return {idx};
}

TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment) {
  if (!g_ctx || !g_ctx->fb_pool.valid(handle.idx)) return {};
  const auto &att = g_ctx->frame_buffers[handle.idx].attachments;
  return attachment < att.size() ? att[attachment].handle : TextureHandle{};
}

void destroy(FrameBufferHandle handle) {
  GFX_API("destroy");
  Context &c = *g_ctx;
  if (!c.fb_pool.valid(handle.idx) || c.frame_buffers[handle.idx].pending_destroy) return;
  FrameBufferDesc &fb = c.frame_buffers[handle.idx];
  fb.pending_destroy = true;
  if (fb.destroy_textures)
    for (const Attachment &a : fb.attachments) destroy(a.handle);
  c.destroys.push_back([idx = handle.idx] {
    g_ctx->backend->destroy_frame_buffer(idx);
    g_ctx->fb_pool.release(idx);
  });
}

// ---- Buffers -------------------------------------------------------------------------

VertexBufferHandle createVertexBuffer(const Memory *mem, const VertexLayout &layout,
                                      uint16_t flags) {
  if (!g_ctx) {
    release(mem);
    return {};
  }
  check_thread("createVertexBuffer");
  auto h = create_buffer<VertexBufferHandle>(BufferKind::Vertex, mem->size, mem->data, &layout,
                                             flags);
  release(mem);
  return h;
}

IndexBufferHandle createIndexBuffer(const Memory *mem, uint16_t flags) {
  if (!g_ctx) {
    release(mem);
    return {};
  }
  check_thread("createIndexBuffer");
  auto h = create_buffer<IndexBufferHandle>(BufferKind::Index, mem->size, mem->data, nullptr,
                                            flags);
  release(mem);
  return h;
}

DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout &layout,
                                                    uint16_t flags) {
  GFX_API_R("createDynamicVertexBuffer", {});
  return create_buffer<DynamicVertexBufferHandle>(
      BufferKind::DynamicVertex, num * std::max<uint32_t>(1, layout.getStride()), nullptr,
      &layout, flags);
}

void updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t start_vertex,
                               const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return;
  }
  check_thread("updateDynamicVertexBuffer");
  update_buffer(BufferKind::DynamicVertex, handle.idx, start_vertex, mem);
}

DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags) {
  GFX_API_R("createDynamicIndexBuffer", {});
  return create_buffer<DynamicIndexBufferHandle>(
      BufferKind::DynamicIndex, num * ((flags & BUFFER_INDEX32) ? 4 : 2), nullptr, nullptr,
      flags);
}

void updateDynamicIndexBuffer(DynamicIndexBufferHandle handle, uint32_t start_index,
                              const Memory *mem) {
  if (!g_ctx) {
    release(mem);
    return;
  }
  check_thread("updateDynamicIndexBuffer");
  update_buffer(BufferKind::DynamicIndex, handle.idx, start_index, mem);
}

void destroy(VertexBufferHandle h) { destroy_buffer(BufferKind::Vertex, h.idx); }
void destroy(IndexBufferHandle h) { destroy_buffer(BufferKind::Index, h.idx); }
void destroy(DynamicVertexBufferHandle h) { destroy_buffer(BufferKind::DynamicVertex, h.idx); }
void destroy(DynamicIndexBufferHandle h) { destroy_buffer(BufferKind::DynamicIndex, h.idx); }

// ---- Views ---------------------------------------------------------------------------

#define GFX_VIEW(call)  \
  GFX_API(call);        \
  if (id >= kMaxViews) { \
    GFX_WARN("%s: view %u out of range", call, id); \
    return;             \
  }                     \
  ViewState &v = g_ctx->views[id]

void setViewName(ViewId id, const char *name, int32_t len) {
  GFX_VIEW("setViewName");
  v.name = len == INT32_MAX ? std::string(name) : std::string(name, size_t(std::max(len, 0)));
}

void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  GFX_VIEW("setViewRect");
  v.rect = {x, y, width, height};
}

void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  GFX_VIEW("setViewScissor");
  v.scissor = {x, y, width, height};
}

void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil) {
  GFX_VIEW("setViewClear");
  v.clear_flags = flags;
  v.clear_rgba = rgba;
  v.clear_depth = depth;
  v.clear_stencil = stencil;
}

void setViewMode(ViewId id, ViewMode::Enum mode) {
  GFX_VIEW("setViewMode");
  v.mode = mode;
}

void setViewFrameBuffer(ViewId id, FrameBufferHandle handle) {
  GFX_VIEW("setViewFrameBuffer");
  v.frame_buffer = handle.idx;
}

void setViewTransform(ViewId id, const void *view, const void *proj) {
  GFX_VIEW("setViewTransform");
  const ViewState identity;
  if (view)
    std::memcpy(v.view.data(), view, sizeof v.view);
  else
    v.view = identity.view;
  if (proj)
    std::memcpy(v.proj.data(), proj, sizeof v.proj);
  else
    v.proj = identity.proj;
}

void resetView(ViewId id) {
  GFX_VIEW("resetView");
  v = ViewState{};
}

void touch(ViewId id) {
  GFX_API("touch");
  if (id < kMaxViews) g_ctx->touched[id] = true;
}

// ---- Draw state ----------------------------------------------------------------------

void setState(uint64_t state, uint32_t rgba) {
  GFX_API("setState");
  g_ctx->pending.state = state;
  g_ctx->pending.blend_rgba = rgba;
}

void setStencil(uint32_t front_stencil, uint32_t back_stencil) {
  GFX_API("setStencil");
  g_ctx->pending.stencil_front = front_stencil;
  g_ctx->pending.stencil_back = back_stencil;
}

void setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
  GFX_API("setScissor");
  g_ctx->pending.scissor = {x, y, width, height};
}

void setTransform(const void *mtx, uint16_t) {
  GFX_API("setTransform");
  if (mtx == nullptr) return;
  std::memcpy(g_ctx->pending.model.data(), mtx, sizeof(float) * 16);
  g_ctx->pending.has_model = true;
}

void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t start, uint32_t num) {
  GFX_API("setVertexBuffer");
  stream_slot(stream) = Stream{BufferKind::Vertex, handle.idx, start, num};
}

void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t start,
                     uint32_t num) {
  GFX_API("setVertexBuffer");
  stream_slot(stream) = Stream{BufferKind::DynamicVertex, handle.idx, start, num};
}

void setVertexCount(uint32_t num_vertices) {
  GFX_API("setVertexCount");
  g_ctx->pending.vertex_count = num_vertices;
}

void setIndexBuffer(IndexBufferHandle handle, uint32_t first, uint32_t num) {
  GFX_API("setIndexBuffer");
  g_ctx->pending.index = Stream{BufferKind::Index, handle.idx, first, num};
}

void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t first, uint32_t num) {
  GFX_API("setIndexBuffer");
  g_ctx->pending.index = Stream{BufferKind::DynamicIndex, handle.idx, first, num};
}

void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags) {
  GFX_API("setTexture");
  if (stage >= kMaxStages) return;
  Binding &b = g_ctx->pending.bindings[stage];
  b = Binding{};
  b.sampler = sampler.idx;
  // An invalid texture leaves the stage empty; the sampler still gets its stage number.
  if (g_ctx->texture_pool.valid(handle.idx)) {
    b.kind = Binding::Kind::Texture;
    b.idx = handle.idx;
    b.sampler_flags = flags;
  }
}

void setImage(uint8_t stage, TextureHandle handle, uint8_t mip, Access::Enum access,
              TextureFormat::Enum format) {
  GFX_API("setImage");
  if (stage >= kMaxStages) return;
  Binding &b = g_ctx->pending.bindings[stage];
  b = Binding{};
  if (!g_ctx->texture_pool.valid(handle.idx)) return;
  b.kind = Binding::Kind::Image;
  b.idx = handle.idx;
  b.mip = mip;
  b.access = access;
  b.format = format == TextureFormat::Count ? g_ctx->textures[handle.idx].desc.format : format;
}

void setBuffer(uint8_t stage, VertexBufferHandle h, Access::Enum a) {
  set_buffer(stage, BufferKind::Vertex, h.idx, a);
}
void setBuffer(uint8_t stage, DynamicVertexBufferHandle h, Access::Enum a) {
  set_buffer(stage, BufferKind::DynamicVertex, h.idx, a);
}
void setBuffer(uint8_t stage, IndexBufferHandle h, Access::Enum a) {
  set_buffer(stage, BufferKind::Index, h.idx, a);
}
void setBuffer(uint8_t stage, DynamicIndexBufferHandle h, Access::Enum a) {
  set_buffer(stage, BufferKind::DynamicIndex, h.idx, a);
}

void discard(uint8_t flags) {
  GFX_API("discard");
  Item &p = g_ctx->pending;
  const Item fresh;
  if (flags & DISCARD_BINDINGS) p.bindings = fresh.bindings;
  if (flags & DISCARD_INDEX_BUFFER) p.index = fresh.index;
  if (flags & DISCARD_STATE) {
    p.state = fresh.state;
    p.blend_rgba = 0;
    p.stencil_front = p.stencil_back = STENCIL_NONE;
    p.scissor = fresh.scissor;
  }
  if (flags & DISCARD_TRANSFORM) p.has_model = false;
  if (flags & DISCARD_VERTEX_STREAMS) {
    p.streams = fresh.streams;
    p.num_streams = 0;
    p.vertex_count = UINT32_MAX;
  }
}

void submit(ViewId id, ProgramHandle program, uint32_t, uint8_t flags) {
  GFX_API("submit");
  Context &c = *g_ctx;
  if (id >= kMaxViews) {
    GFX_WARN("submit: view %u out of range", id);
  } else if (!c.program_pool.valid(program.idx) || c.programs[program.idx].compute) {
    c.touched[id] = true;  // an invalid program only touches the view
  } else {
    Item item = c.pending;
    item.kind = Item::Kind::Draw;
    item.view = id;
    item.program = program.idx;
    item.uniforms = uniform_snapshot();
    push_item(std::move(item));
  }
  discard(flags);
}

void dispatch(ViewId id, ProgramHandle program, uint32_t num_x, uint32_t num_y, uint32_t num_z,
              uint8_t flags) {
  GFX_API("dispatch");
  Context &c = *g_ctx;
  if (id >= kMaxViews) {
    GFX_WARN("dispatch: view %u out of range", id);
  } else if (!c.program_pool.valid(program.idx) || !c.programs[program.idx].compute) {
    GFX_WARN("dispatch: %u is not a compute program", program.idx);
  } else {
    Item item;
    item.kind = Item::Kind::Compute;
    item.view = id;
    item.program = program.idx;
    item.bindings = c.pending.bindings;
    item.uniforms = uniform_snapshot();
    item.groups = {num_x, num_y, num_z};
    push_item(std::move(item));
  }
  discard(flags);
}

void blit(ViewId id, TextureHandle dst, uint16_t dst_x, uint16_t dst_y, TextureHandle src,
          uint16_t src_x, uint16_t src_y, uint16_t width, uint16_t height) {
  blit(id, dst, 0, dst_x, dst_y, 0, src, 0, src_x, src_y, 0, width, height, 0);
}

void blit(ViewId id, TextureHandle dst, uint8_t dst_mip, uint16_t dst_x, uint16_t dst_y,
          uint16_t dst_z, TextureHandle src, uint8_t src_mip, uint16_t src_x, uint16_t src_y,
          uint16_t src_z, uint16_t width, uint16_t height, uint16_t depth) {
  GFX_API("blit");
  Context &c = *g_ctx;
  if (id >= kMaxViews || !c.texture_pool.valid(dst.idx) || !c.texture_pool.valid(src.idx)) {
    GFX_WARN("blit: invalid view or texture");
    return;
  }
  const TextureDesc &s = c.textures[src.idx].desc;
  const TextureDesc &d = c.textures[dst.idx].desc;
  if (s.format != d.format || src_mip >= s.mips || dst_mip >= d.mips) {
    GFX_WARN("blit: textures differ in format (%s, %s) or mip out of range",
             format_name(s.format), format_name(d.format));
    return;
  }
  auto extent = [](uint16_t want, uint16_t s_size, uint16_t s_off, uint16_t d_size,
                   uint16_t d_off) -> uint16_t {
    const int avail = std::min(int(s_size) - s_off, int(d_size) - d_off);
    return uint16_t(std::clamp(int(want), 0, std::max(avail, 0)));
  };
  Item item;
  item.kind = Item::Kind::Blit;
  item.view = id;
  Item::Blit &b = item.blit;
  b.dst = dst.idx;
  b.src = src.idx;
  b.dst_mip = dst_mip;
  b.src_mip = src_mip;
  b.dst_x = dst_x, b.dst_y = dst_y, b.dst_z = dst_z;
  b.src_x = src_x, b.src_y = src_y, b.src_z = src_z;
  b.width = extent(width, mip_size(s.width, src_mip), src_x, mip_size(d.width, dst_mip), dst_x);
  b.height =
      extent(height, mip_size(s.height, src_mip), src_y, mip_size(d.height, dst_mip), dst_y);
  b.depth = extent(depth == 0 ? 1 : depth, s.is3d ? mip_size(s.depth, src_mip) : 1, src_z,
                   d.is3d ? mip_size(d.depth, dst_mip) : 1, dst_z);
  if (b.width == 0 || b.height == 0 || b.depth == 0) return;
  push_item(std::move(item));
}

}  // namespace gfx
