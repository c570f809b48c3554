// Graphics layer standing in for bgfx: the calls Pelmora makes, on OpenGL 4.5 core or a
// recording no-op back end.
//
// Conventions every back end keeps:
// - Work is recorded per view and executed at frame(): views in ascending id, draws,
//   dispatches and blits in submission order within a view (blits first).
// - Uniform values and bindings are latched at submit()/dispatch().
// - Image orientation is top-down everywhere: row 0 of an upload, of a render target and of
//   a read-back is the top of the image; clip-space y = +1 is the top, depth runs 0..1.
// - Every call that creates, changes, submits or destroys belongs to the thread that called
//   init() (the GPU thread); from another thread it is reported as Fatal::DebugCheck and the
//   process aborts. Queries (getCaps, getStats, ...) and copy/alloc/makeRef are free.
// - Everything runs on that thread: there is no render thread, renderFrame() does nothing.
// - Texture and buffer updates take effect at once, before any recorded work of the frame
//   runs: every draw of the frame sees the last update made before frame().
// - A Memory passed to a call is consumed by it; its release callback runs once the layer
//   no longer needs the bytes (for uploads: right after the copy into the driver).
// What it does not support:
// - Renderers other than OpenGL 4.5 core (and the no-op back end): requests fall back.
// - Texture arrays and cube maps: a 2-D texture of more than one layer is refused with an
//   invalid handle; isTextureValid() says so beforehand.
// - Encoders and submission from other threads; a render thread.
// - Transient and instance buffers, indirect draws, occlusion queries, shader binaries
//   (shaders are GLSL text).
#pragma once

#include <cstdint>

#include "platform/gfx/callback.h"
#include "platform/gfx/format.h"

namespace gfx {

inline constexpr uint16_t kInvalidHandle = UINT16_MAX;

#define GFX_HANDLE(name)                                 \
  struct name {                                          \
    uint16_t idx = kInvalidHandle;                       \
    bool operator==(const name &) const = default;       \
  };                                                     \
  inline bool isValid(name h) { return h.idx != kInvalidHandle; }

GFX_HANDLE(TextureHandle)
GFX_HANDLE(FrameBufferHandle)
GFX_HANDLE(ShaderHandle)
GFX_HANDLE(ProgramHandle)
GFX_HANDLE(UniformHandle)
GFX_HANDLE(VertexBufferHandle)
GFX_HANDLE(IndexBufferHandle)
GFX_HANDLE(DynamicVertexBufferHandle)
GFX_HANDLE(DynamicIndexBufferHandle)
GFX_HANDLE(VertexLayoutHandle)
#undef GFX_HANDLE

using ViewId = uint16_t;

struct RendererType {
  enum Enum : uint32_t {
    Noop = 0, Agc = 1, Direct3D11 = 2, Direct3D12 = 3, Gnm = 4, Metal = 5, Nvn = 6,
    OpenGLES = 7, OpenGL = 8, Vulkan = 9, WebGPU = 10, Count = 11
  };
};

// ---- Flags ---------------------------------------------------------------------------

// Sampler bits (low 32) and texture bits (high 32) share one word.
inline constexpr uint64_t SAMPLER_U_MIRROR = 0x1, SAMPLER_U_CLAMP = 0x2, SAMPLER_U_BORDER = 0x3;
inline constexpr uint64_t SAMPLER_V_MIRROR = 0x4, SAMPLER_V_CLAMP = 0x8, SAMPLER_V_BORDER = 0xC;
inline constexpr uint64_t SAMPLER_W_MIRROR = 0x10, SAMPLER_W_CLAMP = 0x20,
                          SAMPLER_W_BORDER = 0x30;
inline constexpr uint64_t SAMPLER_MIN_POINT = 0x40, SAMPLER_MIN_ANISOTROPIC = 0x80;
inline constexpr uint64_t SAMPLER_MAG_POINT = 0x100, SAMPLER_MAG_ANISOTROPIC = 0x200;
inline constexpr uint64_t SAMPLER_MIP_POINT = 0x400;
inline constexpr uint64_t SAMPLER_POINT = SAMPLER_MIN_POINT | SAMPLER_MAG_POINT | SAMPLER_MIP_POINT;
inline constexpr uint64_t SAMPLER_UVW_CLAMP = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP | SAMPLER_W_CLAMP;
inline constexpr uint64_t SAMPLER_BITS_MASK = 0x00000000FFFFFFFFull;

inline constexpr uint64_t TEXTURE_NONE = 0;
inline constexpr uint64_t TEXTURE_RT = 0x0000001000000000ull;
inline constexpr uint64_t TEXTURE_RT_WRITE_ONLY = 0x0000008000000000ull;
inline constexpr uint64_t TEXTURE_COMPUTE_WRITE = 0x0000100000000000ull;
inline constexpr uint64_t TEXTURE_SRGB = 0x0000200000000000ull;
inline constexpr uint64_t TEXTURE_BLIT_DST = 0x0000400000000000ull;
inline constexpr uint64_t TEXTURE_READ_BACK = 0x0000800000000000ull;

// Render state word.
inline constexpr uint64_t STATE_WRITE_R = 0x1, STATE_WRITE_G = 0x2, STATE_WRITE_B = 0x4,
                          STATE_WRITE_A = 0x8;
inline constexpr uint64_t STATE_WRITE_RGB = 0x7;
inline constexpr uint64_t STATE_WRITE_Z = 0x0000004000000000ull;
inline constexpr uint64_t STATE_DEPTH_TEST_SHIFT = 4, STATE_DEPTH_TEST_MASK = 0xF0;
inline constexpr uint64_t STATE_DEPTH_TEST_LESS = 0x10, STATE_DEPTH_TEST_LEQUAL = 0x20,
                          STATE_DEPTH_TEST_EQUAL = 0x30, STATE_DEPTH_TEST_GEQUAL = 0x40,
                          STATE_DEPTH_TEST_GREATER = 0x50, STATE_DEPTH_TEST_NOTEQUAL = 0x60,
                          STATE_DEPTH_TEST_NEVER = 0x70, STATE_DEPTH_TEST_ALWAYS = 0x80;
inline constexpr uint64_t STATE_BLEND_SHIFT = 12, STATE_BLEND_MASK = 0x0FFFF000;
inline constexpr uint64_t STATE_BLEND_ZERO = 0x1, STATE_BLEND_ONE = 0x2,
                          STATE_BLEND_SRC_COLOR = 0x3, STATE_BLEND_INV_SRC_COLOR = 0x4,
                          STATE_BLEND_SRC_ALPHA = 0x5, STATE_BLEND_INV_SRC_ALPHA = 0x6,
                          STATE_BLEND_DST_ALPHA = 0x7, STATE_BLEND_INV_DST_ALPHA = 0x8,
                          STATE_BLEND_DST_COLOR = 0x9, STATE_BLEND_INV_DST_COLOR = 0xA,
                          STATE_BLEND_SRC_ALPHA_SAT = 0xB;
inline constexpr uint64_t STATE_BLEND_EQUATION_SHIFT = 28,
                          STATE_BLEND_EQUATION_MASK = 0x00000003F0000000ull;
inline constexpr uint64_t STATE_BLEND_EQUATION_ADD = 0, STATE_BLEND_EQUATION_SUB = 1,
                          STATE_BLEND_EQUATION_REVSUB = 2, STATE_BLEND_EQUATION_MIN = 3,
                          STATE_BLEND_EQUATION_MAX = 4;
inline constexpr uint64_t STATE_CULL_CW = 0x0000001000000000ull,
                          STATE_CULL_CCW = 0x0000002000000000ull,
                          STATE_CULL_MASK = 0x0000003000000000ull;
inline constexpr uint64_t STATE_PT_TRISTRIP = 0x0001000000000000ull,
                          STATE_PT_LINES = 0x0002000000000000ull,
                          STATE_PT_LINESTRIP = 0x0003000000000000ull,
                          STATE_PT_POINTS = 0x0004000000000000ull,
                          STATE_PT_MASK = 0x0007000000000000ull;
inline constexpr uint64_t STATE_DEFAULT =
    STATE_WRITE_RGB | STATE_WRITE_A | STATE_WRITE_Z | STATE_DEPTH_TEST_LESS | STATE_CULL_CW;

constexpr uint64_t blendFuncSeparate(uint64_t src_rgb, uint64_t dst_rgb, uint64_t src_a,
                                     uint64_t dst_a) {
  return ((src_rgb | (dst_rgb << 4)) | ((src_a | (dst_a << 4)) << 8)) << STATE_BLEND_SHIFT;
}
constexpr uint64_t blendFunc(uint64_t src, uint64_t dst) {
  return blendFuncSeparate(src, dst, src, dst);
}
inline constexpr uint64_t STATE_BLEND_ALPHA =
    blendFunc(STATE_BLEND_SRC_ALPHA, STATE_BLEND_INV_SRC_ALPHA);

// Stencil word (front faces; the back uses the same test when none is given).
inline constexpr uint32_t STENCIL_NONE = 0;
inline constexpr uint32_t STENCIL_FUNC_REF_SHIFT = 0, STENCIL_FUNC_RMASK_SHIFT = 8;
inline constexpr uint32_t STENCIL_TEST_LESS = 0x00010000, STENCIL_TEST_LEQUAL = 0x00020000,
                          STENCIL_TEST_EQUAL = 0x00030000, STENCIL_TEST_GEQUAL = 0x00040000,
                          STENCIL_TEST_GREATER = 0x00050000, STENCIL_TEST_NOTEQUAL = 0x00060000,
                          STENCIL_TEST_NEVER = 0x00070000, STENCIL_TEST_ALWAYS = 0x00080000,
                          STENCIL_TEST_MASK = 0x000F0000;
inline constexpr uint32_t STENCIL_OP_FAIL_S_SHIFT = 20, STENCIL_OP_FAIL_Z_SHIFT = 24,
                          STENCIL_OP_PASS_Z_SHIFT = 28;
// Operations: 0 zero, 1 keep, 2 replace, 3 incr wrap, 4 incr sat, 5 decr wrap, 6 decr sat,
// 7 invert.
inline constexpr uint32_t STENCIL_OP_ZERO = 0, STENCIL_OP_KEEP = 1, STENCIL_OP_REPLACE = 2,
                          STENCIL_OP_INCR = 3, STENCIL_OP_INCRSAT = 4, STENCIL_OP_DECR = 5,
                          STENCIL_OP_DECRSAT = 6, STENCIL_OP_INVERT = 7;

inline constexpr uint16_t CLEAR_NONE = 0, CLEAR_COLOR = 0x1, CLEAR_DEPTH = 0x2,
                          CLEAR_STENCIL = 0x4;

inline constexpr uint8_t DISCARD_NONE = 0, DISCARD_BINDINGS = 0x1, DISCARD_INDEX_BUFFER = 0x2,
                         DISCARD_INSTANCE_DATA = 0x4, DISCARD_STATE = 0x8,
                         DISCARD_TRANSFORM = 0x10, DISCARD_VERTEX_STREAMS = 0x20,
                         DISCARD_ALL = 0xFF;

inline constexpr uint16_t BUFFER_NONE = 0, BUFFER_COMPUTE_FORMAT_32X4 = 0x9,
                          BUFFER_COMPUTE_READ = 0x100, BUFFER_COMPUTE_WRITE = 0x200,
                          BUFFER_COMPUTE_READ_WRITE = 0x300, BUFFER_INDEX32 = 0x1000;

inline constexpr uint32_t RESET_NONE = 0, RESET_VSYNC = 0x80, RESET_HIDPI = 0x20000;

inline constexpr uint8_t FRAME_NONE = 0, FRAME_DEBUG_CAPTURE = 0x1, FRAME_NO_FLIP = 0x4;

// Debug flags are accepted and ignored.
inline constexpr uint32_t DEBUG_NONE = 0, DEBUG_WIREFRAME = 0x1, DEBUG_IFH = 0x2,
                          DEBUG_STATS = 0x4, DEBUG_TEXT = 0x8, DEBUG_PROFILER = 0x10;

inline constexpr uint64_t CAPS_COMPUTE = 0x4, CAPS_FRAGMENT_DEPTH = 0x20,
                          CAPS_INDEX32 = 0x80, CAPS_INSTANCING = 0x100,
                          CAPS_RENDERER_MULTITHREADED = 0x200, CAPS_SWAP_CHAIN = 0x400,
                          CAPS_TEXTURE_2D_ARRAY = 0x800, CAPS_TEXTURE_3D = 0x1000,
                          CAPS_TEXTURE_BLIT = 0x2000, CAPS_TEXTURE_COMPARE_ALL = 0x4000,
                          CAPS_TEXTURE_READ_BACK = 0x40000, CAPS_VERTEX_ATTRIB_HALF = 0x80000,
                          CAPS_IMAGE_RW = 0x1000000;

inline constexpr uint16_t CAPS_FORMAT_TEXTURE_2D = 0x1, CAPS_FORMAT_TEXTURE_2D_SRGB = 0x2,
                          CAPS_FORMAT_TEXTURE_2D_EMULATED = 0x4, CAPS_FORMAT_TEXTURE_3D = 0x8,
                          CAPS_FORMAT_TEXTURE_3D_SRGB = 0x10, CAPS_FORMAT_TEXTURE_VERTEX = 0x200,
                          CAPS_FORMAT_TEXTURE_IMAGE_READ = 0x400,
                          CAPS_FORMAT_TEXTURE_IMAGE_WRITE = 0x800,
                          CAPS_FORMAT_TEXTURE_FRAMEBUFFER = 0x1000;

// ---- Records -------------------------------------------------------------------------

struct Resolution {
  TextureFormat::Enum format = TextureFormat::RGBA8;
  uint32_t width = 1280;
  uint32_t height = 720;
  uint32_t reset = RESET_NONE;
};

// nwh: an SDL_Window* with the OpenGL flag (the layer makes its GL context on it);
// context: an already current SDL_GLContext to use instead. Both null: headless (EGL).
struct PlatformData {
  void *ndt = nullptr;
  void *nwh = nullptr;
  void *context = nullptr;
  void *backBuffer = nullptr;
  void *backBufferDS = nullptr;
};

struct Limits {
  uint16_t maxEncoders = 1;
  uint32_t minResourceCbSize = 64 << 10;
  uint32_t transientVbSize = 6 << 20;
  uint32_t transientIbSize = 2 << 20;
};

struct Init {
  // Count picks the best available (OpenGL). Requests for renderers this layer lacks
  // (Vulkan, Direct3D, Metal, ...) fall back to OpenGL; check getRendererType().
  RendererType::Enum type = RendererType::Count;
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  uint64_t capabilities = UINT64_MAX;
  bool debug = false;
  bool profile = false;
  PlatformData platformData;
  Resolution resolution;
  Limits limits;
  CallbackI *callback = nullptr;
};

struct Caps {
  RendererType::Enum rendererType = RendererType::Noop;
  uint64_t supported = 0;
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  bool homogeneousDepth = false;
  bool originBottomLeft = false;
  uint8_t numGPUs = 1;
  // The driver's own texts (GL_VENDOR, GL_RENDERER, GL_VERSION); empty on the no-op back
  // end. Valid until shutdown.
  const char *vendorName = "";
  const char *deviceName = "";
  const char *driverVersion = "";
  struct Limits {
    uint32_t maxDrawCalls;
    uint32_t maxBlits;
    uint32_t maxTextureSize;
    uint32_t maxTextureLayers;
    uint32_t maxViews;
    uint32_t maxFrameBuffers;
    uint32_t maxFBAttachments;
    uint32_t maxPrograms;
    uint32_t maxShaders;
    uint32_t maxTextures;
    uint32_t maxTextureSamplers;
    uint32_t maxComputeBindings;
    uint32_t maxVertexLayouts;
    uint32_t maxVertexStreams;
    uint32_t maxIndexBuffers;
    uint32_t maxVertexBuffers;
    uint32_t maxDynamicIndexBuffers;
    uint32_t maxDynamicVertexBuffers;
    uint32_t maxUniforms;
    uint32_t maxOcclusionQueries;
    uint32_t maxEncoders;
    uint32_t minResourceCbSize;
    uint32_t transientVbSize;
    uint32_t transientIbSize;
  } limits{};
  uint16_t formats[TextureFormat::Count] = {};
};

struct ViewStats {
  char name[256];
  ViewId view;
  int64_t cpuTimeBegin;
  int64_t cpuTimeEnd;
  int64_t gpuTimeBegin;
  int64_t gpuTimeEnd;
  uint32_t gpuFrameNum;
};

// Times are in nanoseconds. CPU times are of the frame just run; GPU times (on the GPU's own
// clock) are of the latest frame the GPU has finished, named by gpuFrameNum, which is 0 where
// nothing was measured (the no-op back end measures nothing).
struct Stats {
  int64_t cpuTimeFrame = 0;
  int64_t cpuTimeBegin = 0;
  int64_t cpuTimeEnd = 0;
  int64_t cpuTimerFreq = 1000000000;
  int64_t gpuTimeBegin = 0;
  int64_t gpuTimeEnd = 0;
  int64_t gpuTimerFreq = 1000000000;
  int64_t waitRender = 0;
  int64_t waitSubmit = 0;
  uint32_t numDraw = 0;
  uint32_t numCompute = 0;
  uint32_t numBlit = 0;
  uint32_t maxGpuLatency = 0;
  uint32_t gpuFrameNum = 0;
  uint16_t numDynamicIndexBuffers = 0;
  uint16_t numDynamicVertexBuffers = 0;
  uint16_t numFrameBuffers = 0;
  uint16_t numIndexBuffers = 0;
  uint16_t numPrograms = 0;
  uint16_t numShaders = 0;
  uint16_t numTextures = 0;
  uint16_t numUniforms = 0;
  uint16_t numVertexBuffers = 0;
  int64_t textureMemoryUsed = 0;
  int64_t rtMemoryUsed = 0;  // of the textures made as render targets, included in textureMemoryUsed
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t numViews = 0;
  ViewStats *viewStats = nullptr;
};

// Bytes handed to the layer. Made by copy/alloc/makeRef, consumed by the call that takes it.
struct Memory {
  uint8_t *data;
  uint32_t size;
};
using ReleaseFn = void (*)(void *ptr, void *user_data);

const Memory *alloc(uint32_t size);
const Memory *copy(const void *data, uint32_t size);
// The bytes must stay valid until release_fn runs (or, without one, until the next frame()).
const Memory *makeRef(const void *data, uint32_t size, ReleaseFn release_fn = nullptr,
                      void *user_data = nullptr);

struct Attrib {
  enum Enum : uint32_t {
    Position, Normal, Tangent, Bitangent, Color0, Color1, Color2, Color3, Indices, Weight,
    TexCoord0, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6, TexCoord7,
    Count
  };
};
struct AttribType {
  enum Enum : uint32_t { Uint8, Uint10, Int16, Half, Float, Count };
};

class VertexLayout {
 public:
  VertexLayout &begin(RendererType::Enum renderer = RendererType::Noop);
  VertexLayout &add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type,
                    bool normalized = false, bool as_int = false);
  VertexLayout &skip(uint8_t bytes);
  void end();

  bool has(Attrib::Enum attrib) const { return m_attributes[attrib] != 0; }
  uint16_t getOffset(Attrib::Enum attrib) const { return m_offset[attrib]; }
  uint16_t getStride() const { return m_stride; }
  // num (1-4), type, normalised, as-int of an attribute that has() says is present.
  void decode(Attrib::Enum attrib, uint8_t &num, AttribType::Enum &type, bool &normalized,
              bool &as_int) const;

 private:
  uint16_t m_stride = 0;
  uint16_t m_offset[Attrib::Count] = {};
  uint16_t m_attributes[Attrib::Count] = {};  // 0 = absent, else encoded + 1
};

struct UniformType {
  enum Enum : uint32_t { Sampler, End, Vec4, Mat3, Mat4, Count };
};

struct Access {
  enum Enum : uint32_t { Read, Write, ReadWrite, Count };
};

struct ViewMode {
  enum Enum : uint32_t { Default, Sequential, DepthAscending, DepthDescending, Count };
};

struct Attachment {
  Access::Enum access = Access::Write;
  TextureHandle handle;
  uint16_t mip = 0;
  uint16_t layer = 0;
  uint16_t numLayers = 1;
  uint8_t resolve = 0;
  void init(TextureHandle h, Access::Enum a = Access::Write, uint16_t layer_ = 0,
            uint16_t num_layers = 1, uint16_t mip_ = 0, uint8_t resolve_ = 0) {
    handle = h;
    access = a;
    layer = layer_;
    numLayers = num_layers;
    mip = mip_;
    resolve = resolve_;
  }
};

struct TextureInfo {
  TextureFormat::Enum format = TextureFormat::Count;
  uint32_t storageSize = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t depth = 0;
  uint16_t numLayers = 0;
  uint8_t numMips = 0;
  uint8_t bitsPerPixel = 0;
  bool cubeMap = false;
};

// ---- Lifetime ------------------------------------------------------------------------

bool init(const Init &init = {});
void shutdown();
void reset(uint32_t width, uint32_t height, uint32_t flags = RESET_NONE,
           TextureFormat::Enum format = TextureFormat::Count);
// Executes the recorded views, presents (unless FRAME_NO_FLIP) and returns the new frame
// number. Safe to call from code that runs inside a frame's callbacks (it then executes
// whatever was recorded since).
uint32_t frame(uint8_t flags = FRAME_NONE);
// Single-threaded layer: there is no render thread to drive; kept for callers that ask.
enum class RenderFrame { NoContext, Render, Timeout, Exiting };
RenderFrame renderFrame(int32_t msecs = -1);
void setDebug(uint32_t debug);

RendererType::Enum getRendererType();
const char *getRendererName(RendererType::Enum type);
const Caps *getCaps();
const Stats *getStats();

// ---- Resources -----------------------------------------------------------------------

// mem holds GLSL text (a trailing zero is fine); "#version 450 core" is added when missing.
// The stage is named by "#pragma shader_stage(vertex|fragment|compute)", else taken as
// compute when the text declares local_size_x, vertex when it writes gl_Position, else
// fragment. Vertex inputs a_position, a_normal, a_color0..3, a_texcoord0..7, ... are bound
// to the Attrib locations; u_view, u_proj, u_viewProj, u_model, u_modelView,
// u_modelViewProj, u_viewRect and u_viewTexel are set by the layer. Failure: invalid handle,
// reported as Fatal::InvalidShader with the compiler's log.
ShaderHandle createShader(const Memory *mem);
void setName(ShaderHandle handle, const char *name, int32_t len = INT32_MAX);
ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroy_shaders = false);
ProgramHandle createProgram(ShaderHandle csh, bool destroy_shader = false);

UniformHandle createUniform(const char *name, UniformType::Enum type, uint16_t num = 1);

bool isTextureValid(uint16_t depth, bool cube_map, uint16_t num_layers,
                    TextureFormat::Enum format, uint64_t flags);
// num_layers 0 or 1; more is refused (invalid handle, mem released).
TextureHandle createTexture2D(uint16_t width, uint16_t height, bool has_mips, uint16_t num_layers,
                              TextureFormat::Enum format, uint64_t flags = TEXTURE_NONE,
                              const Memory *mem = nullptr);
TextureHandle createTexture3D(uint16_t width, uint16_t height, uint16_t depth, bool has_mips,
                              TextureFormat::Enum format, uint64_t flags = TEXTURE_NONE,
                              const Memory *mem = nullptr);
// pitch: bytes from one row to the next; UINT16_MAX or UINT32_MAX mean width x texel size.
void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y,
                     uint16_t width, uint16_t height, const Memory *mem,
                     uint32_t pitch = UINT32_MAX);
void updateTexture3D(TextureHandle handle, uint8_t mip, uint16_t x, uint16_t y, uint16_t z,
                     uint16_t width, uint16_t height, uint16_t depth, const Memory *mem);
// Copies mip level `mip` into data (tightly packed) after the views of the next frame()
// ran; returns the frame number on which the bytes are there.
uint32_t readTexture(TextureHandle handle, void *data, uint8_t mip = 0);
void setName(TextureHandle handle, const char *name, int32_t len = INT32_MAX);
const TextureInfo *getTextureInfo(TextureHandle handle);

FrameBufferHandle createFrameBuffer(uint16_t width, uint16_t height, TextureFormat::Enum format,
                                    uint64_t texture_flags = SAMPLER_U_CLAMP | SAMPLER_V_CLAMP);
FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle *handles,
                                    bool destroy_textures = false);
FrameBufferHandle createFrameBuffer(uint8_t num, const Attachment *attachment,
                                    bool destroy_textures = false);
TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment = 0);

VertexBufferHandle createVertexBuffer(const Memory *mem, const VertexLayout &layout,
                                      uint16_t flags = BUFFER_NONE);
IndexBufferHandle createIndexBuffer(const Memory *mem, uint16_t flags = BUFFER_NONE);
DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout &layout,
                                                    uint16_t flags = BUFFER_NONE);
void updateDynamicVertexBuffer(DynamicVertexBufferHandle handle, uint32_t start_vertex,
                               const Memory *mem);
DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags = BUFFER_NONE);
void updateDynamicIndexBuffer(DynamicIndexBufferHandle handle, uint32_t start_index,
                              const Memory *mem);

// Destruction is deferred to the end of the next frame() so recorded work can still use
// the object; the handle is free for reuse after that.
void destroy(ShaderHandle handle);
void destroy(ProgramHandle handle);
void destroy(UniformHandle handle);
void destroy(TextureHandle handle);
void destroy(FrameBufferHandle handle);
void destroy(VertexBufferHandle handle);
void destroy(IndexBufferHandle handle);
void destroy(DynamicVertexBufferHandle handle);
void destroy(DynamicIndexBufferHandle handle);

// ---- Views ---------------------------------------------------------------------------

void setViewName(ViewId id, const char *name, int32_t len = INT32_MAX);
void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setViewScissor(ViewId id, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0,
                    uint16_t height = 0);
void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f,
                  uint8_t stencil = 0);
void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
// Column-major 4x4 matrices (as GLSL takes them); null leaves identity.
void setViewTransform(ViewId id, const void *view, const void *proj);
void resetView(ViewId id);
// Makes the view execute (and clear) even when nothing is submitted to it.
void touch(ViewId id);

// ---- Draw and compute state (latched by submit / dispatch) ---------------------------

void setState(uint64_t state, uint32_t rgba = 0);
void setStencil(uint32_t front_stencil, uint32_t back_stencil = STENCIL_NONE);
// Scissor for the next draw in framebuffer pixels; width 0 turns it off.
void setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setTransform(const void *mtx, uint16_t num = 1);
void setUniform(UniformHandle handle, const void *value, uint16_t num = 1);
void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t start_vertex = 0,
                     uint32_t num_vertices = UINT32_MAX);
void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle,
                     uint32_t start_vertex = 0, uint32_t num_vertices = UINT32_MAX);
// Draw without vertex buffers: the vertex shader builds positions from gl_VertexID.
void setVertexCount(uint32_t num_vertices);
void setIndexBuffer(IndexBufferHandle handle, uint32_t first_index = 0,
                    uint32_t num_indices = UINT32_MAX);
void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t first_index = 0,
                    uint32_t num_indices = UINT32_MAX);
// flags UINT32_MAX: the texture's own sampler flags.
void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle,
                uint32_t flags = UINT32_MAX);
void setImage(uint8_t stage, TextureHandle handle, uint8_t mip, Access::Enum access,
              TextureFormat::Enum format = TextureFormat::Count);
void setBuffer(uint8_t stage, VertexBufferHandle handle, Access::Enum access);
void setBuffer(uint8_t stage, DynamicVertexBufferHandle handle, Access::Enum access);
void setBuffer(uint8_t stage, IndexBufferHandle handle, Access::Enum access);
void setBuffer(uint8_t stage, DynamicIndexBufferHandle handle, Access::Enum access);

void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = DISCARD_ALL);
void dispatch(ViewId id, ProgramHandle program, uint32_t num_x = 1, uint32_t num_y = 1,
              uint32_t num_z = 1, uint8_t flags = DISCARD_ALL);
void discard(uint8_t flags = DISCARD_ALL);

// Copies a region between textures of one format at the start of the view.
void blit(ViewId id, TextureHandle dst, uint16_t dst_x, uint16_t dst_y, TextureHandle src,
          uint16_t src_x = 0, uint16_t src_y = 0, uint16_t width = UINT16_MAX,
          uint16_t height = UINT16_MAX);
void blit(ViewId id, TextureHandle dst, uint8_t dst_mip, uint16_t dst_x, uint16_t dst_y,
          uint16_t dst_z, TextureHandle src, uint8_t src_mip = 0, uint16_t src_x = 0,
          uint16_t src_y = 0, uint16_t src_z = 0, uint16_t width = UINT16_MAX,
          uint16_t height = UINT16_MAX, uint16_t depth = UINT16_MAX);

}  // namespace gfx

namespace bgfx = gfx;
