// OpenGL 4.5 core back end of the graphics layer (direct state access throughout).
//
// Orientation: glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE) makes clip-space y = +1 land on
// memory row 0 of every render target, the row that uploads fill first and read-backs
// return first; so all targets are top-down. The window's default framebuffer is bottom-up,
// so the back buffer is an offscreen target copied to it flipped at present.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "platform/gfx/backend.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/gl_view_timer.h"

namespace gfx::detail {
namespace {

// How one texture format looks to GL: `internal` is the storage on the GPU, `format` and `type`
// describe the bytes in client memory for uploads and read-backs. `integer` marks formats that
// shaders read as whole numbers, which GL can sample only with nearest filtering.
struct GlFormat {
  GLenum internal, format, type;
  bool integer;
};

// Indexed directly by TextureFormat, so the rows must stay in the order of that enum; a row out of
// place would give every format after it the wrong storage. The two GL_RGBA8 rows differ only in
// client byte order: GL_BGRA swaps red and blue during the transfer.
constexpr GlFormat kGlFormats[TextureFormat::Count] = {
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE, true},
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, true},
    {GL_R8_SNORM, GL_RED, GL_BYTE, false},
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT, false},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT, true},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, true},
    {GL_R16F, GL_RED, GL_HALF_FLOAT, false},
    {GL_R16_SNORM, GL_RED, GL_SHORT, false},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false},
    {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, false},
    {GL_R32I, GL_RED_INTEGER, GL_INT, true},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, true},
    {GL_R32F, GL_RED, GL_FLOAT, false},
    {GL_RG32F, GL_RG, GL_FLOAT, false},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, false},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, false},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, false},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, true},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, true},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false},
    {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, false},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, true},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, true},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, false},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false},
};

// TEXTURE_SRGB changes the storage of the two 8-bit RGBA formats only; on any other format the
// flag is ignored and the table's format is used.
GLenum internal_format(TextureFormat::Enum f, uint64_t flags) {
  if ((flags & TEXTURE_SRGB) && (f == TextureFormat::RGBA8 || f == TextureFormat::BGRA8))
    return GL_SRGB8_ALPHA8;
  return kGlFormats[f].internal;
}

// Uniforms the back end fills by itself from the view and the item, chosen by their name in the
// shader rather than by a handle.
enum class Predefined : uint8_t {
  None, ViewRect, ViewTexel, View, Proj, ViewProj, Model, ModelView, ModelViewProj
};

// The match is exact, so create_program must strip a "[0]" suffix before asking. Any other name
// yields None and is later looked up among the application's uniforms.
Predefined predefined(const std::string &name) {
  static const std::unordered_map<std::string, Predefined> names = {
      {"u_viewRect", Predefined::ViewRect}, {"u_viewTexel", Predefined::ViewTexel},
      {"u_view", Predefined::View},         {"u_proj", Predefined::Proj},
      {"u_viewProj", Predefined::ViewProj}, {"u_model", Predefined::Model},
      {"u_modelView", Predefined::ModelView}, {"u_modelViewProj", Predefined::ModelViewProj}};
  auto it = names.find(name);
  return it == names.end() ? Predefined::None : it->second;
}

// Vertex inputs are bound to fixed locations by name, so layouts need no reflection.
constexpr const char *kAttribNames[Attrib::Count] = {
    "a_position", "a_normal",    "a_tangent",   "a_bitangent", "a_color0",    "a_color1",
    "a_color2",   "a_color3",    "a_indices",   "a_weight",    "a_texcoord0", "a_texcoord1",
    "a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7"};

using Mat4 = std::array<float, 16>;

// Element (row, c) lies at c * 4 + row. The product applies b first and then a, which is why the
// callers write mul(proj, mul(view, model)).
Mat4 mul(const Mat4 &a, const Mat4 &b) {  // column-major a * b
  Mat4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  return r;
}

constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The clock is monotonic, so a view's cpuTimeEnd cannot come before its cpuTimeBegin even when the
// system time is changed.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One active uniform of a linked program. `pre` is fixed at link time, while `user` is the index
// of the application's uniform of the same name and is looked up again each frame by
// resolve_uniforms; kInvalidHandle means no living uniform has that name.
struct GlUniform {
  std::string name;
  GLint location = -1;
  GLenum type = 0;
  GLint size = 1;
  // When this is not None it wins: bind_resources sets the built-in value and never looks at
  // `user`.
  Predefined pre = Predefined::None;
  uint16_t user = kInvalidHandle;
};

// A slot with id 0 is empty, and draws or dispatches that name it are skipped. Bit a of
// attrib_mask is set when the vertex shader reads location a; for example, a_texcoord0 sits at
// location 10 and gives 0x400. resolved_frame is the frame whose uniform lookup the `user` fields
// hold, UINT32_MAX before the first.
struct GlProgram {
  GLuint id = 0;
  bool compute = false;
  std::vector<GlUniform> uniforms;
  uint32_t attrib_mask = 0;
  uint32_t resolved_frame = UINT32_MAX;
};

// `target` follows desc.is3d and is kept because glCopyImageSubData needs it for both sides of a
// blit.
struct GlTexture {
  GLuint id = 0;
  GLenum target = GL_TEXTURE_2D;
  TextureDesc desc;
};

// width and height are the area that all attachments share, and a view without a rectangle covers
// exactly that. `colors` counts the colour attachments, which are numbered from 0 without gaps, so
// clearing can loop over them.
struct GlFrameBuffer {
  GLuint id = 0;
  uint16_t width = 0, height = 0;
  uint8_t colors = 0;
  bool depth = false, stencil = false;
};

// `size` is the size asked for, not the storage allocated, which is at least 16 bytes; vertex and
// index counts are derived from it.
struct GlBuffer {
  GLuint id = 0;
  uint32_t size = 0;
  uint16_t flags = 0;
  VertexLayout layout;
};

// Destroyed sampled textures, kept for a while so that one of the same description created
// with all of its levels' bytes skips the driver's allocation and clearing of new storage
// (large photo levels: most of their upload). Render targets and the like are never kept,
// since a frame buffer may still refer to them.
class RecycledTextures {
 public:
  // The limits are 512 MiB in total and 600 frames of age, about ten seconds at 60 frames per
  // second.
  static constexpr uint64_t k_max_bytes = uint64_t(512) << 20;
  static constexpr uint32_t k_max_frames = 600;

  // The id of a kept texture of exactly this description, or 0.
  GLuint take(const TextureDesc &desc) {
    // Searches from the newest entry back. The entry is removed and its bytes are subtracted, so
    // ownership of the id passes to the caller and one texture is never handed out twice.
    for (size_t i = kept_.size(); i-- > 0;)
      if (same(kept_[i].desc, desc)) {
        const GLuint id = kept_[i].id;
        bytes_ -= kept_[i].bytes;
        kept_.erase(kept_.begin() + std::ptrdiff_t(i));
        return id;
      }
    return 0;
  }

  // False when the texture is not kept (the caller deletes it).
  bool keep(GLuint id, const TextureDesc &desc, uint32_t frame) {
    // A texture with any of these flags may be attached to a frame buffer or be the target of
    // image writes or copies, so keep refuses it and the caller deletes it.
    constexpr uint64_t k_bound_elsewhere = TEXTURE_RT | TEXTURE_RT_WRITE_ONLY | TEXTURE_COMPUTE_WRITE |
                                           TEXTURE_BLIT_DST | TEXTURE_READ_BACK;
    const uint64_t bytes = storage_bytes(desc);
    // A texture larger than the whole budget is refused before the loop below, which would
    // otherwise throw out every kept entry and still find no room.
    if (id == 0 || (desc.flags & k_bound_elsewhere) || bytes > k_max_bytes) return false;
    while (!kept_.empty() && bytes_ + bytes > k_max_bytes) drop_oldest();
    // Appending keeps the list ordered by the frame of destruction, and expire and drop_oldest
    // rely on the front being the oldest. With 300 MiB kept, another 300 MiB would exceed 512 MiB,
    // so old entries go first until it fits.
    kept_.push_back({id, desc, bytes, frame});
    bytes_ += bytes;
    return true;
  }

  // Textures not asked for within k_max_frames frames are given back.
  void expire(uint32_t frame) {
    while (!kept_.empty() && frame - kept_.front().frame > k_max_frames) drop_oldest();
  }

  // Deletes GL objects, so it has to run while the context still exists; shutdown calls it before
  // releasing that context.
  void clear() {
    while (!kept_.empty()) drop_oldest();
  }

 private:
  // `frame` is the frame number at destruction, from which the age is counted; `bytes` is stored
  // so that removal subtracts exactly what keep added.
  struct Kept {
    GLuint id;
    TextureDesc desc;
    uint64_t bytes;
    uint32_t frame;
  };

  // Every field has to match because the storage of a texture is immutable: size, level count and
  // format cannot be changed on reuse. Comparing the flags also separates sRGB from linear
  // storage.
  static bool same(const TextureDesc &a, const TextureDesc &b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.layers == b.layers &&
           a.mips == b.mips && a.is3d == b.is3d && a.format == b.format && a.flags == b.flags;
  }

  // Sums the mip levels, halving each side down to no less than 1. A 4 x 4 texture with three
  // levels at 4 bytes a texel has 16 + 4 + 1 = 21 texels, so 84 bytes. It is an estimate for the
  // budget; the driver may use more.
  static uint64_t storage_bytes(const TextureDesc &d) {
    uint64_t bytes = 0;
    for (uint8_t m = 0; m < d.mips; ++m)
      bytes += uint64_t(std::max(1, d.width >> m)) * uint64_t(std::max(1, d.height >> m)) *
               uint64_t(std::max(1, d.depth >> m)) * texel_bytes(d.format);
    return bytes;
  }

  // Needs a non-empty list, which each caller checks in its loop condition.
  void drop_oldest() {
    glDeleteTextures(1, &kept_.front().id);
    bytes_ -= kept_.front().bytes;
    kept_.erase(kept_.begin());
  }

  std::vector<Kept> kept_;
  uint64_t bytes_ = 0;
};

// Writes the same wrap and filter settings either into a texture or into a sampler object. Wrap
// modes are two bits each for S, T and R from bit 0 up: flags of 10 (binary 001010) give S = 2, T
// = 2 and R = 0, so clamp to edge twice and repeat.
void apply_sampler_flags(GLuint obj, uint64_t flags, bool integer, bool is_sampler) {
  auto set = [&](GLenum p, GLint v) {
    if (is_sampler)
      glSamplerParameteri(obj, p, v);
    else
      glTextureParameteri(obj, p, v);
  };
  static constexpr GLint wraps[4] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                     GL_CLAMP_TO_BORDER};
  set(GL_TEXTURE_WRAP_S, wraps[flags & 3]);
  set(GL_TEXTURE_WRAP_T, wraps[(flags >> 2) & 3]);
  set(GL_TEXTURE_WRAP_R, wraps[(flags >> 4) & 3]);
  // Integer textures are forced to nearest on all three filters, since GL treats them as
  // incomplete with linear filtering and the shader would not get their texels.
  const bool min_point = integer || (flags & SAMPLER_MIN_POINT);
  const bool mag_point = integer || (flags & SAMPLER_MAG_POINT);
  const bool mip_point = integer || (flags & SAMPLER_MIP_POINT);
  // A mipmapping filter is used even for textures of one level; that works because create_texture
  // sets GL_TEXTURE_MAX_LEVEL to the last level that exists.
  GLint min = min_point ? (mip_point ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                        : (mip_point ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  set(GL_TEXTURE_MIN_FILTER, min);
  set(GL_TEXTURE_MAG_FILTER, mag_point ? GL_NEAREST : GL_LINEAR);
}

// Mesa's llvmpipe allocates and frees the vertices of every draw and the bins of every frame
// from the heap. glibc hands the heap's top back to the kernel once 128 KiB of it are free, so
// each draw faulted its pages in anew (measured: two fifths of the thread's time in the vector
// layer's frame). The limits are those glibc settles on by itself once it has freed a large
// block; setting them makes them hold from the first frame.
void keep_heap_for_software_rasteriser() {
  // Requests below 32 MiB come from the heap instead of a mapping of their own, and the heap's top
  // is trimmed only once more than 64 MiB of it are free. Setting either limit also stops glibc
  // from adjusting them itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Maps a four-bit factor from the item's state. 0 means the state names no factor and becomes
// GL_ONE, as do the values past the table, 14 and 15.
GLenum blend_factor(uint32_t f) {
  static constexpr GLenum map[] = {GL_ONE,
                                   GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_CONSTANT_COLOR,
                                   GL_ONE_MINUS_CONSTANT_COLOR};
  return f < std::size(map) ? map[f] : GL_ONE;
}

// Three bits can hold 0 to 7 but the table ends at 4; the rest fall back to plain addition.
GLenum blend_equation(uint32_t e) {
  static constexpr GLenum map[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                   GL_MIN, GL_MAX};
  return e < std::size(map) ? map[e] : GL_FUNC_ADD;
}

// Used for both depth and stencil tests. 0 means that no test was asked for and maps to GL_ALWAYS,
// which apply_state needs when an item writes depth without testing it.
GLenum compare_func(uint32_t f) {
  static constexpr GLenum map[] = {GL_ALWAYS, GL_LESS,     GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_NEVER,  GL_ALWAYS};
  return f < std::size(map) ? map[f] : GL_ALWAYS;
}

// The caller passes the whole stencil word shifted down, so higher fields are still in `op`; the
// mask keeps the low three bits and the index within the eight entries.
GLenum stencil_op(uint32_t op) {
  static constexpr GLenum map[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR_WRAP,
                                   GL_INCR, GL_DECR_WRAP, GL_DECR, GL_INVERT};
  return map[op & 7];
}

GLenum access_of(Access::Enum a) {
  return a == Access::Read ? GL_READ_ONLY : a == Access::Write ? GL_WRITE_ONLY : GL_READ_WRITE;
}

// Keeps GL objects in vectors indexed by handle, where id 0 marks an empty slot. Resources are
// created and destroyed between frames, and execute then runs a sorted frame: per view it binds
// and clears the target and runs the items, after that come the read-backs and the present. All
// methods need the context made by init to be current, so init comes first and shutdown last.
// Bindings, the vertex array and the view's values live in members across items, so each item must
// set or undo what an earlier one left.
class GlBackend final : public Backend {
 public:
  RendererType::Enum type() const override { return RendererType::OpenGL; }

  bool init(const Init &init, Caps &caps, std::string &error) override {
    // A native window handle selects a context that can present; without one the context is
    // headless, execute never presents and CAPS_SWAP_CHAIN stays off.
    if (init.platformData.nwh != nullptr)
      context_ = GlContext::create_window(init.platformData.nwh, init.platformData.context,
                                          error);
    else
      context_ = GlContext::create_headless(error);
    if (!context_) return false;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.5 gives 45 and passes, 4.3 gives 43 and is turned down. The direct-state-access
    // calls and glClipControl used throughout are core only from 4.5, so the context is dropped
    // before any of them runs.
    if (major * 10 + minor < 45) {
      error = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " < 4.5";
      context_.reset();
      return false;
    }
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const char *vendor = reinterpret_cast<const char *>(glGetString(GL_VENDOR));
    trace(__FILE__, __LINE__, "OpenGL %d.%d: %s (%s)", major, minor, renderer ? renderer : "?",
          vendor ? vendor : "?");
    const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    caps.vendorName = vendor ? vendor : "";
    caps.deviceName = renderer ? renderer : "";
    caps.driverVersion = version ? version : "";
    std::string v = vendor ? vendor : "";
    // Looks for known names in the driver's vendor string, first match first. A missing or unknown
    // vendor gets 0x0001, also when it is real hardware.
    caps.vendorId = v.find("NVIDIA") != std::string::npos  ? 0x10de
                    : v.find("AMD") != std::string::npos   ? 0x1002
                    : v.find("Intel") != std::string::npos ? 0x8086
                                                           : 0x0001;  // software rasteriser
    caps.deviceId = 0;
    if (renderer && std::strstr(renderer, "llvmpipe")) keep_heap_for_software_rasteriser();
    GLint max_size = 0, max_3d = 0, max_units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_3d);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &max_units);
    GLint max_attribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &max_attribs);
    // Usually 16: the last texture coordinates (6, 7) are then not available.
    max_attribs_ = std::min<uint32_t>(Attrib::Count, uint32_t(max_attribs));
    caps.limits.maxTextureSize = uint32_t(max_size);
    // The limit must come in with a value already set: the driver can only lower it, never raise
    // it.
    caps.limits.maxTextureSamplers =
        std::min<uint32_t>(caps.limits.maxTextureSamplers, uint32_t(max_units));
    caps.supported = CAPS_COMPUTE | CAPS_INDEX32 | CAPS_INSTANCING | CAPS_TEXTURE_3D |
                     CAPS_TEXTURE_BLIT | CAPS_TEXTURE_READ_BACK | CAPS_VERTEX_ATTRIB_HALF |
                     CAPS_IMAGE_RW | CAPS_FRAGMENT_DEPTH | CAPS_TEXTURE_COMPARE_ALL |
                     (context_->has_window() ? CAPS_SWAP_CHAIN : 0);
    // Asks the driver about each format in turn. Vertex-stage sampling is taken from plain 2D
    // support, and image and render-target bits are set only for full support, so a format with
    // caveats is reported as not usable there. Depth formats are never offered as 3D.
    for (uint32_t f = 0; f < TextureFormat::Count; ++f) {
      const GlFormat &g = kGlFormats[f];
      uint16_t bits = 0;
      GLint v2 = 0, v3 = 0, fb = 0, load = 0, store = 0;
      glGetInternalformativ(GL_TEXTURE_2D, g.internal, GL_INTERNALFORMAT_SUPPORTED, 1, &v2);
      glGetInternalformativ(GL_TEXTURE_3D, g.internal, GL_INTERNALFORMAT_SUPPORTED, 1, &v3);
      glGetInternalformativ(GL_TEXTURE_2D, g.internal, GL_FRAMEBUFFER_RENDERABLE, 1, &fb);
      glGetInternalformativ(GL_TEXTURE_2D, g.internal, GL_SHADER_IMAGE_LOAD, 1, &load);
      glGetInternalformativ(GL_TEXTURE_2D, g.internal, GL_SHADER_IMAGE_STORE, 1, &store);
      if (v2 == GL_TRUE) bits |= CAPS_FORMAT_TEXTURE_2D | CAPS_FORMAT_TEXTURE_VERTEX;
      if (v3 == GL_TRUE && !is_depth_format(TextureFormat::Enum(f)))
        bits |= CAPS_FORMAT_TEXTURE_3D;
      if (fb == GL_FULL_SUPPORT) bits |= CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
      if (load == GL_FULL_SUPPORT) bits |= CAPS_FORMAT_TEXTURE_IMAGE_READ;
      if (store == GL_FULL_SUPPORT) bits |= CAPS_FORMAT_TEXTURE_IMAGE_WRITE;
      // GL has an sRGB form only of 8-bit RGBA.
      if (f == TextureFormat::RGBA8 || f == TextureFormat::BGRA8)
        bits |= CAPS_FORMAT_TEXTURE_2D_SRGB | CAPS_FORMAT_TEXTURE_3D_SRGB;
      caps.formats[f] = bits;
    }
    if (init.debug) {
      // Driver-reported errors reach the application's log as warnings.
      glEnable(GL_DEBUG_OUTPUT);
      glDebugMessageCallback(
          [](GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar *message,
             const void *) {
            // Compile errors come back through createShader with the whole log.
            if (type == GL_DEBUG_TYPE_ERROR && source != GL_DEBUG_SOURCE_SHADER_COMPILER)
              trace(__FILE__, __LINE__, "WARN GL error: %s", message);
          },
          nullptr);
    }
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Rows are packed without padding. At GL's default alignment of 4 a row of five 3-byte texels
    // would be taken as 16 bytes instead of 15, and each following row would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The scissor test stays on for the whole run, so the code always sets a rectangle instead of
    // switching the test; only present turns it off for a moment.
    glEnable(GL_SCISSOR_TEST);
    // Render targets made with TEXTURE_SRGB store what shaders write sRGB-encoded.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // One vertex array serves every draw, since the core profile does not draw without one. Its
    // formats and bindings therefore persist from draw to draw, and run_draw rewrites them each
    // time.
    glCreateVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    width_ = init.resolution.width;
    height_ = init.resolution.height;
    context_->set_swap_interval((init.resolution.reset & RESET_VSYNC) ? 1 : 0);
    make_back_buffer();
    return true;
  }

  // The GL objects are deleted while the context is alive; context_ is released last because the
  // delete calls before it need it.
  void shutdown() override {
    timer_.destroy();
    recycled_.clear();
    for (auto &[flags, sampler] : samplers_) glDeleteSamplers(1, &sampler);
    samplers_.clear();
    destroy_back_buffer();
    glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
    context_.reset();
  }

  void reset(uint32_t width, uint32_t height, uint32_t flags) override {
    // Done before the size check, so a change of vsync alone takes effect without rebuilding the
    // back buffer.
    context_->set_swap_interval((flags & RESET_VSYNC) ? 1 : 0);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    destroy_back_buffer();
    make_back_buffer();
  }

  bool create_shader(uint16_t idx, ShaderStage stage, std::string_view source,
                     std::string &log) override {
    // Indexed by ShaderStage, so the order must follow that enum.
    static constexpr GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    GLuint id = glCreateShader(types[int(stage)]);
    // The copy supplies the terminating zero that glShaderSource needs with a null length array; a
    // string_view does not promise one. Source that does not begin with a #version line gets 4.50
    // core.
    std::string text(source);
    if (text.rfind("#version", 0) != 0) text = "#version 450 core\n" + text;
    const char *src = text.c_str();
    glShaderSource(id, 1, &src, nullptr);
    glCompileShader(id);
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      log = info_log(id, false);
      glDeleteShader(id);
      return false;
    }
    // The slot is written only after a successful compile; on failure it keeps what it had and the
    // driver's message goes back in `log`.
    ensure(shaders_, idx) = id;
    return true;
  }

  void destroy_shader(uint16_t idx) override {
    glDeleteShader(shaders_[idx]);
    shaders_[idx] = 0;
  }

  // Links a vertex and a fragment shader, or a lone compute shader when fs is kInvalidHandle, then
  // records the active uniforms and vertex inputs so that draws need no further queries by name.
  // Both shaders must have been created already, as their slots are read unchecked.
  bool create_program(uint16_t idx, uint16_t vs, uint16_t fs, std::string &log) override {
    GLuint id = glCreateProgram();
    glAttachShader(id, shaders_[vs]);
    if (fs != kInvalidHandle) {
      glAttachShader(id, shaders_[fs]);
      // Must happen before linking, as locations bound later have no effect until the next link.
      // It stops at max_attribs_ because GL rejects an index at or above its own limit.
      for (uint32_t a = 0; a < max_attribs_; ++a) glBindAttribLocation(id, a, kAttribNames[a]);
    }
    glLinkProgram(id);
    // Detached after the link, so that a shader destroyed later is really freed; while attached,
    // GL would only mark it for deletion.
    glDetachShader(id, shaders_[vs]);
    if (fs != kInvalidHandle) glDetachShader(id, shaders_[fs]);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      log = info_log(id, true);
      glDeleteProgram(id);
      return false;
    }
    GlProgram p;
    p.id = id;
    p.compute = fs == kInvalidHandle;
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLsizei len = 0;
      GlUniform u;
      glGetActiveUniform(id, GLuint(i), sizeof name, &len, &u.size, &u.type, name);
      u.name.assign(name, size_t(len));
      // GL reports an array by its first element, so "u_lights[0]" is stored as "u_lights", the
      // form under which the application's and the predefined names are looked up.
      if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "[0]") == 0)
        u.name.resize(u.name.size() - 3);
      u.location = glGetUniformLocation(id, u.name.c_str());
      if (u.location < 0) continue;  // block member
      u.pre = predefined(u.name);
      p.uniforms.push_back(std::move(u));
    }
    if (!p.compute) {
      glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
      for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(id, GLuint(i), sizeof name, &len, &size, &type, name);
        const GLint loc = glGetAttribLocation(id, name);
        // Built-in inputs such as gl_VertexID report location -1 and are left out. The mask then
        // tells run_draw which locations need a stream.
        if (loc >= 0 && loc < GLint(Attrib::Count)) p.attrib_mask |= 1u << loc;
      }
    }
    ensure(programs_, idx) = std::move(p);
    return true;
  }

  void destroy_program(uint16_t idx) override {
    // GL ignores id 0. The emptied slot makes later items that name this program do nothing.
    glDeleteProgram(programs_[idx].id);
    programs_[idx] = GlProgram{};
  }

  void create_texture(uint16_t idx, const TextureDesc &desc, bool filled) override {
    GlTexture &t = ensure(textures_, idx);
    t = GlTexture{};
    t.desc = desc;
    t.target = desc.is3d ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    // Old contents may stand in only because `filled` promises that every level is written right
    // after. The match covers the whole description, so storage and target are already right and
    // just the parameters are set again.
    if (filled && (t.id = recycled_.take(desc)) != 0) {
      glTextureParameteri(t.id, GL_TEXTURE_MAX_LEVEL, desc.mips - 1);
      apply_sampler_flags(t.id, desc.flags, kGlFormats[desc.format].integer, false);
      return;
    }
    glCreateTextures(t.target, 1, &t.id);
    const GLenum ifmt = internal_format(desc.format, desc.flags);
    // The storage is immutable: its contents can change later, but size, format and level count
    // cannot, which is what makes reuse by an equal description possible.
    if (desc.is3d)
      glTextureStorage3D(t.id, desc.mips, ifmt, desc.width, desc.height, desc.depth);
    else
      glTextureStorage2D(t.id, desc.mips, ifmt, desc.width, desc.height);
    glTextureParameteri(t.id, GL_TEXTURE_MAX_LEVEL, desc.mips - 1);
    apply_sampler_flags(t.id, desc.flags, kGlFormats[desc.format].integer, false);
  }

  void update_texture(uint16_t idx, uint8_t mip, uint16_t x, uint16_t y, uint16_t z,
                      uint16_t width, uint16_t height, uint16_t depth, uint32_t row_pitch,
                      uint32_t slice_pitch, const uint8_t *data) override {
    const GlTexture &t = textures_[idx];
    const GlFormat &f = kGlFormats[t.desc.format];
    const uint32_t bpp = texel_bytes(t.desc.format);
    // GL counts the row length in texels, so a pitch of 4096 bytes at 4 bytes a texel becomes
    // 1024. The image height is the number of rows per slice, which requires a row_pitch above
    // zero.
    if (row_pitch % bpp == 0) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(row_pitch / bpp));
      glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(slice_pitch / row_pitch));
      if (t.desc.is3d)
        glTextureSubImage3D(t.id, mip, x, y, z, width, height, depth, f.format, f.type, data);
      else
        glTextureSubImage2D(t.id, mip, x, y, width, height, f.format, f.type, data);
      // Both settings belong to the context, not to the texture; left in place they would change
      // how the next upload, including the row-by-row path below, steps through memory.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
      return;
    }
    // A pitch that is no whole number of texels: one row at a time.
    for (uint16_t d = 0; d < depth; ++d)
      for (uint16_t r = 0; r < height; ++r) {
        // With 8-byte texels and a pitch of 100 bytes, 100 % 8 is 4 and no row length fits, so row
        // 2 is read from byte 200 directly. Each call uploads a single row, so GL never needs to
        // know the pitch.
        const uint8_t *row = data + size_t(d) * slice_pitch + size_t(r) * row_pitch;
        if (t.desc.is3d)
          glTextureSubImage3D(t.id, mip, x, y + r, z + d, width, 1, 1, f.format, f.type, row);
        else
          glTextureSubImage2D(t.id, mip, x, y + r, width, 1, f.format, f.type, row);
      }
  }

  void destroy_texture(uint16_t idx) override {
    GlTexture &t = textures_[idx];
    // When keep returns true the recycler owns the id and must delete it; otherwise it is deleted
    // here. Either way the slot is cleared, so that the id is not used through this handle again.
    if (!recycled_.keep(t.id, t.desc, frame_number_)) glDeleteTextures(1, &t.id);
    t = GlTexture{};
  }

  // Builds a frame buffer from existing textures, whose slots are read unchecked, and returns
  // false without storing anything if the driver finds the combination incomplete. `num` may be at
  // most kMaxAttachments, the size of `draw`.
  bool create_frame_buffer(uint16_t idx, const Attachment *attachments, uint8_t num) override {
    GlFrameBuffer fb;
    glCreateFramebuffers(1, &fb.id);
    GLenum draw[kMaxAttachments];
    // Starts at the largest value so that the minimum over the attachments wins: level 2 of a
    // 1024-wide texture beside level 0 of a 300-wide one gives min(256, 300) = 256.
    fb.width = fb.height = UINT16_MAX;
    for (uint8_t i = 0; i < num; ++i) {
      const GlTexture &t = textures_[attachments[i].handle.idx];
      const uint8_t mip = attachments[i].mip;
      fb.width = std::min<uint16_t>(fb.width, uint16_t(std::max(1, t.desc.width >> mip)));
      fb.height = std::min<uint16_t>(fb.height, uint16_t(std::max(1, t.desc.height >> mip)));
      GLenum point;
      if (t.desc.format == TextureFormat::D24S8) {
        point = GL_DEPTH_STENCIL_ATTACHMENT;
        fb.depth = fb.stencil = true;
      } else if (t.desc.format == TextureFormat::D32F) {
        point = GL_DEPTH_ATTACHMENT;
        fb.depth = true;
      } else {
        // Colour outputs are numbered by colour attachments alone: with colour, depth, colour the
        // third attachment becomes GL_COLOR_ATTACHMENT1, not 2.
        point = GL_COLOR_ATTACHMENT0 + fb.colors;
        draw[fb.colors++] = point;
      }
      // Of a 3D texture a single slice is attached, the one named by `layer`; for a 2D texture
      // `layer` is not used.
      if (t.desc.is3d)
        glNamedFramebufferTextureLayer(fb.id, point, t.id, mip, attachments[i].layer);
      else
        glNamedFramebufferTexture(fb.id, point, t.id, mip);
    }
    // A new frame buffer draws to its first colour attachment only, so the list is needed for
    // further outputs. With depth alone the count is 0 and no colour is written.
    glNamedFramebufferDrawBuffers(fb.id, fb.colors, draw);
    if (glCheckNamedFramebufferStatus(fb.id, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &fb.id);
      return false;
    }
    ensure(frame_buffers_, idx) = fb;
    return true;
  }

  void destroy_frame_buffer(uint16_t idx) override {
    glDeleteFramebuffers(1, &frame_buffers_[idx].id);
    // With the id back at 0, a view that still names this handle draws to the back buffer instead.
    frame_buffers_[idx] = GlFrameBuffer{};
  }

  void create_buffer(BufferKind kind, uint16_t idx, uint32_t size, const void *data,
                     const VertexLayout *layout, uint16_t flags) override {
    GlBuffer &b = ensure(buffers_[size_t(kind)], idx);
    b = GlBuffer{};
    b.size = size;
    b.flags = flags;
    if (layout) b.layout = *layout;
    glCreateBuffers(1, &b.id);
    // Storage of size zero is an error in GL, hence the minimum of 16 bytes, while b.size keeps
    // the true size so that an empty buffer yields no vertices. GL_DYNAMIC_STORAGE_BIT is what
    // allows glNamedBufferSubData here and in update_buffer.
    glNamedBufferStorage(b.id, std::max<uint32_t>(size, 16), nullptr, GL_DYNAMIC_STORAGE_BIT);
    if (data != nullptr && size != 0) glNamedBufferSubData(b.id, 0, size, data);
  }

  void update_buffer(BufferKind kind, uint16_t idx, uint32_t offset, const void *data,
                     uint32_t size) override {
    glNamedBufferSubData(buffers_[size_t(kind)][idx].id, offset, size, data);
  }

  void destroy_buffer(BufferKind kind, uint16_t idx) override {
    glDeleteBuffers(1, &buffers_[size_t(kind)][idx].id);
    buffers_[size_t(kind)][idx] = GlBuffer{};
  }

  // Runs one frame in a fixed order: uniform names, views with their items, read-backs, present.
  // The frame's items must be sorted by view, and the views must be in ascending order, because
  // both lists are walked once side by side.
  void execute(const FrameData &frame, ExecStats &stats) override {
    frame_number_ = frame.number;
    recycled_.expire(frame.number);
    // Rebuilt every frame, since uniforms come and go between frames. Dead entries are left out;
    // if two living ones share a name, the one with the higher index wins.
    uniform_names_.clear();
    for (size_t i = 0; i < frame.uniforms->size(); ++i)
      if ((*frame.uniforms)[i].alive) uniform_names_[(*frame.uniforms)[i].name] = uint16_t(i);
    timer_.begin_frame(frame.number);
    // Carried from view to view and never moved back. Items whose view is not in frame.views are
    // stepped over before the next listed one; with views 0 and 3, an item of view 1 is skipped
    // when view 3 begins.
    size_t next = 0;
    for (ViewId id : frame.views) {
      const int64_t begin = now_ns();
      const ViewState &view = (*frame.view_states)[id];
      timer_.begin_view(id, view.name);
      begin_view(view);
      while (next < frame.items.size() && frame.items[next].view < id) ++next;
      for (; next < frame.items.size() && frame.items[next].view == id; ++next) {
        const Item &item = frame.items[next];
        switch (item.kind) {
          // The counters count the items handed over, including those the run functions skip
          // because a program or texture is gone.
          case Item::Kind::Blit: run_blit(item.blit), ++stats.blits; break;
          case Item::Kind::Draw: run_draw(frame, item), ++stats.draws; break;
          case Item::Kind::Compute: run_compute(frame, item), ++stats.computes; break;
        }
      }
      timer_.end_view();
      ViewStats vs{};
      std::snprintf(vs.name, sizeof vs.name, "%s", view.name.c_str());
      vs.view = id;
      vs.cpuTimeBegin = begin;
      vs.cpuTimeEnd = now_ns();
      // GPU times arrive later than the frame that caused them, so these belong to the earlier
      // frame named in gpuFrameNum, while the CPU times beside them are of this frame.
      const GlViewTimer::Times gpu = timer_.view(id, view.name);
      vs.gpuTimeBegin = gpu.begin;
      vs.gpuTimeEnd = gpu.end;
      vs.gpuFrameNum = gpu.frame;
      stats.views.push_back(vs);
    }
    timer_.end_frame();
    stats.gpu_begin = timer_.frame().begin;
    stats.gpu_end = timer_.frame().end;
    stats.gpu_frame = timer_.frame().frame;
    stats.gpu_latency = timer_.latency();
    unbind_all();
    // After all views, so the application receives what this frame rendered and not the frame
    // before.
    for (const ReadRequest &r : frame.reads) read(r);
    if (!(frame.flags & FRAME_NO_FLIP) && context_->has_window()) present();
  }

 private:
  template <typename T>
  static T &ensure(std::vector<T> &v, uint16_t idx) {
    // Growing the vector moves its elements, so a returned reference holds only until the next
    // call for the same vector. Index 5 in an empty vector makes six slots, the first five of them
    // empty.
    if (v.size() <= idx) v.resize(size_t(idx) + 1);
    return v[idx];
  }

  static std::string info_log(GLuint id, bool program) {
    GLint len = 0;
    program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len)
            : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
    // GL's length includes the terminating zero and is 0 when there is no log; at least one byte
    // is allocated so that there is always room for that terminator.
    std::string log(size_t(std::max(len, 1)), '\0');
    program ? glGetProgramInfoLog(id, len, nullptr, log.data())
            : glGetShaderInfoLog(id, len, nullptr, log.data());
    return log;
  }

  void make_back_buffer() {
    // A window can shrink to zero, as when minimised, and GL accepts no storage of that size, so
    // each side is at least 1.
    const GLsizei w = GLsizei(std::max<uint32_t>(width_, 1));
    const GLsizei h = GLsizei(std::max<uint32_t>(height_, 1));
    glCreateTextures(GL_TEXTURE_2D, 1, &back_color_);
    // The format is linear, so shader output is stored without sRGB encoding even though
    // GL_FRAMEBUFFER_SRGB is on.
    glTextureStorage2D(back_color_, 1, GL_RGBA8, w, h);
    glCreateRenderbuffers(1, &back_depth_);
    glNamedRenderbufferStorage(back_depth_, GL_DEPTH24_STENCIL8, w, h);
    glCreateFramebuffers(1, &back_.id);
    glNamedFramebufferTexture(back_.id, GL_COLOR_ATTACHMENT0, back_color_, 0);
    glNamedFramebufferRenderbuffer(back_.id, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   back_depth_);
    back_.width = uint16_t(w);
    back_.height = uint16_t(h);
    back_.colors = 1;
    back_.depth = back_.stencil = true;
  }

  void destroy_back_buffer() {
    glDeleteFramebuffers(1, &back_.id);
    glDeleteTextures(1, &back_color_);
    glDeleteRenderbuffers(1, &back_depth_);
    // Clearing the ids makes a repeated call harmless, since GL ignores deletion of 0.
    back_ = GlFrameBuffer{};
    back_color_ = back_depth_ = 0;
  }

  // Binds the view's target, sets viewport and scissor and clears what was asked. It also stores
  // rectangle, scissor and matrices in members, which apply_state and set_predefined read for
  // every item of the view, so it must run before them.
  void begin_view(const ViewState &view) {
    // The back buffer is the default, also for a handle whose frame buffer has been destroyed.
    const GlFrameBuffer *fb = &back_;
    if (view.frame_buffer != kInvalidHandle && view.frame_buffer < frame_buffers_.size() &&
        frame_buffers_[view.frame_buffer].id != 0)
      fb = &frame_buffers_[view.frame_buffer];
    current_fb_ = fb;
    glBindFramebuffer(GL_FRAMEBUFFER, fb->id);
    view_rect_ = view.rect;
    // A rectangle without area means the whole target, and a scissor without area means the view's
    // rectangle. Both are settled before the clear, which GL limits to the scissor, so a view
    // clears just its own part of a shared target.
    if (view_rect_[2] == 0 || view_rect_[3] == 0) view_rect_ = {0, 0, fb->width, fb->height};
    glViewport(view_rect_[0], view_rect_[1], view_rect_[2], view_rect_[3]);
    view_scissor_ = view.scissor[2] != 0 && view.scissor[3] != 0 ? view.scissor : view_rect_;
    glScissor(view_scissor_[0], view_scissor_[1], view_scissor_[2], view_scissor_[3]);
    view_ = view.view;
    proj_ = view.proj;
    if (view.clear_flags == CLEAR_NONE) return;
    // Clears obey the write masks, and the last item may have left them off; without this reset a
    // view could fail to clear some channels, depth or stencil.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    if (view.clear_flags & CLEAR_COLOR) {
      // The colour is packed as red, green, blue, alpha from the top byte down: 0x000000ff is
      // opaque black and 0xff000080 is red with an alpha of 128 / 255, about 0.5.
      const uint32_t c = view.clear_rgba;
      const float rgba[4] = {float((c >> 24) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                             float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
      for (uint8_t i = 0; i < fb->colors; ++i) glClearNamedFramebufferfv(fb->id, GL_COLOR, i, rgba);
    }
    // Flags for a plane the target lacks are dropped, so a view may ask for all clears on a
    // colour-only target.
    const bool depth = (view.clear_flags & CLEAR_DEPTH) && fb->depth;
    const bool stencil = (view.clear_flags & CLEAR_STENCIL) && fb->stencil;
    // Both planes usually share one packed texel, and clearing them in one call lets the driver
    // overwrite it without preserving the other half.
    if (depth && stencil)
      glClearNamedFramebufferfi(fb->id, GL_DEPTH_STENCIL, 0, view.clear_depth,
                                view.clear_stencil);
    else if (depth)
      glClearNamedFramebufferfv(fb->id, GL_DEPTH, 0, &view.clear_depth);
    else if (stencil) {
      const GLint s = view.clear_stencil;
      glClearNamedFramebufferiv(fb->id, GL_STENCIL, 0, &s);
    }
  }

  // Sets every piece of fixed state from the item, switching off what it does not use, because GL
  // keeps the previous item's state.
  void apply_state(const Item &item) {
    const uint64_t s = item.state;
    glColorMask((s & STATE_WRITE_R) != 0, (s & STATE_WRITE_G) != 0, (s & STATE_WRITE_B) != 0,
                (s & STATE_WRITE_A) != 0);
    const uint32_t depth_func = uint32_t((s & STATE_DEPTH_TEST_MASK) >> STATE_DEPTH_TEST_SHIFT);
    // GL writes depth only while the depth test is enabled. An item that writes Z without naming a
    // test therefore enables it with function 0, which compare_func turns into GL_ALWAYS.
    if (depth_func != 0 || (s & STATE_WRITE_Z)) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(compare_func(depth_func));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask((s & STATE_WRITE_Z) != 0);
    // Four factors of four bits, lowest first: source colour, destination colour, source alpha,
    // destination alpha. 0x6565 means source alpha and one minus source alpha for both pairs. 0
    // means no blending at all.
    const uint32_t blend = uint32_t((s & STATE_BLEND_MASK) >> STATE_BLEND_SHIFT);
    if (blend != 0) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(blend_factor(blend & 0xF), blend_factor((blend >> 4) & 0xF),
                          blend_factor((blend >> 8) & 0xF), blend_factor((blend >> 12) & 0xF));
      // Three bits for the colour equation, then three for alpha; 0 in both is addition.
      const uint32_t eq = uint32_t((s & STATE_BLEND_EQUATION_MASK) >> STATE_BLEND_EQUATION_SHIFT);
      glBlendEquationSeparate(blend_equation(eq & 7), blend_equation((eq >> 3) & 7));
      const uint32_t c = item.blend_rgba;
      glBlendColor(float(c >> 24) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
                   float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f);
    } else {
      glDisable(GL_BLEND);
    }
    // The upper-left origin also flips GL's facing, so its counter-clockwise front is
    // counter-clockwise on screen (y down); culling CW culls GL's back faces.
    const uint64_t cull = s & STATE_CULL_MASK;
    if (cull != 0) {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(cull == STATE_CULL_CW ? GL_BACK : GL_FRONT);
    } else {
      glDisable(GL_CULL_FACE);
    }
    if (item.stencil_front != STENCIL_NONE) {
      glEnable(GL_STENCIL_TEST);
      glStencilMask(0xFF);
      // Unpacks one stencil word: the reference value in the low eight bits, the read mask, the
      // comparison, and the three operations for stencil fail, depth fail and pass.
      auto apply = [](GLenum face, uint32_t st) {
        glStencilFuncSeparate(face, compare_func((st & STENCIL_TEST_MASK) >> 16), GLint(st & 0xFF),
                              (st >> STENCIL_FUNC_RMASK_SHIFT) & 0xFF);
        glStencilOpSeparate(face, stencil_op(st >> STENCIL_OP_FAIL_S_SHIFT),
                            stencil_op(st >> STENCIL_OP_FAIL_Z_SHIFT),
                            stencil_op(st >> STENCIL_OP_PASS_Z_SHIFT));
      };
      // Without a word of its own the back face uses the front's. If the front is STENCIL_NONE the
      // test is off and the back word is not looked at.
      if (item.stencil_back == STENCIL_NONE) {
        apply(GL_FRONT_AND_BACK, item.stencil_front);
      } else {
        apply(GL_FRONT, item.stencil_front);
        apply(GL_BACK, item.stencil_back);
      }
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    // Always set one way or the other, so that an item's own scissor does not carry over to the
    // next item.
    if (item.scissor[2] != 0 && item.scissor[3] != 0)
      glScissor(item.scissor[0], item.scissor[1], item.scissor[2], item.scissor[3]);
    else
      glScissor(view_scissor_[0], view_scissor_[1], view_scissor_[2], view_scissor_[3]);
  }

  // Creates each distinct sampler once and keeps it until shutdown. Bit 32 of the key holds
  // `integer`, because the same flags need different filters there: flags 0 give key 0 for a
  // normal texture and 0x100000000 for an integer one.
  GLuint sampler_for(uint32_t flags, bool integer) {
    const uint64_t key = uint64_t(flags) | (uint64_t(integer) << 32);
    auto it = samplers_.find(key);
    if (it != samplers_.end()) return it->second;
    GLuint s = 0;
    glCreateSamplers(1, &s);
    apply_sampler_flags(s, flags, integer, true);
    samplers_[key] = s;
    return s;
  }

  // Looks the names up once per program and frame, however many items use the program. The handles
  // must not outlive the frame, since uniform_names_ is rebuilt at the start of each one.
  void resolve_uniforms(GlProgram &p, uint32_t frame_number) {
    if (p.resolved_frame == frame_number) return;
    for (GlUniform &u : p.uniforms) {
      auto it = uniform_names_.find(u.name);
      u.user = it == uniform_names_.end() ? kInvalidHandle : it->second;
    }
    p.resolved_frame = frame_number;
  }

  // Binds the item's textures, images and buffers by stage, then writes the program's uniforms.
  // resolve_uniforms has to come first, as both the sampler stages and the values are matched
  // through `user`.
  void bind_resources(const FrameData &frame, GlProgram &p, const Item &item) {
    resolve_uniforms(p, frame.number);
    uint32_t used = 0;
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
      const Binding &b = item.bindings[stage];
      switch (b.kind) {
        case Binding::Kind::Texture: {
          // A texture destroyed since the submit is passed over; its stage is then not in `used`
          // and is unbound below.
          if (b.idx >= textures_.size() || textures_[b.idx].id == 0) break;
          const GlTexture &t = textures_[b.idx];
          glBindTextureUnit(stage, t.id);
          // UINT32_MAX means no override: sampler 0 makes GL use the parameters stored in the
          // texture itself. It must be set each time, since a sampler object bound earlier would
          // take precedence over them.
          glBindSampler(stage, b.sampler_flags == UINT32_MAX
                                   ? 0
                                   : sampler_for(b.sampler_flags,
                                                 kGlFormats[t.desc.format].integer));
          used |= 1u << stage;
          break;
        }
        case Binding::Kind::Image: {
          if (b.idx >= textures_.size() || textures_[b.idx].id == 0) break;
          const GlTexture &t = textures_[b.idx];
          // A 3D texture is bound with all its slices so that a shader can address any of them.
          // The flags are passed as 0 because image access does not support sRGB formats.
          glBindImageTexture(stage, t.id, b.mip, t.desc.is3d ? GL_TRUE : GL_FALSE, 0,
                             access_of(b.access), internal_format(b.format, 0));
          images_bound_ |= 1u << stage;
          break;
        }
        case Binding::Kind::Buffer: {
          const auto &list = buffers_[size_t(b.buffer_kind)];
          if (b.idx < list.size() && list[b.idx].id != 0)
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, stage, list[b.idx].id);
          break;
        }
        case Binding::Kind::None: break;
      }
      // Tells each sampler uniform with this handle which unit to read from; this does not depend
      // on whether the texture still exists.
      if (b.sampler != kInvalidHandle)
        for (const GlUniform &u : p.uniforms)
          if (u.user == b.sampler) glProgramUniform1i(p.id, u.location, GLint(stage));
    }
    // Unbinds only what an earlier item left behind: with 0b0111 bound before and 0b0001 used now,
    // stages 1 and 2 are cleared. A texture left bound there might be the render target of a later
    // view.
    for (uint32_t stage = 0; stage < kMaxStages; ++stage)
      if ((textures_bound_ & ~used) & (1u << stage)) {
        glBindTextureUnit(stage, 0);
        glBindSampler(stage, 0);
      }
    textures_bound_ = used;

    const Mat4 model = item.has_model ? item.model : kIdentity;
    for (const GlUniform &u : p.uniforms) {
      if (u.pre != Predefined::None) {
        set_predefined(p.id, u, model);
        continue;
      }
      // A uniform without a living handle, or one not in the table taken at the submit, is not
      // written, so the program keeps the value it last had.
      if (u.user == kInvalidHandle || !item.uniforms || u.user >= item.uniforms->size()) continue;
      const std::vector<float> &v = (*item.uniforms)[u.user];
      if (v.empty()) continue;
      // `fits` lowers n to the elements for which there are floats, so GL never reads past the
      // vector. A vec4 array of 4 with 8 floats gives min(4, 8 / 4) = 2; fewer floats than one
      // element give 0 and the upload is skipped.
      GLint n = u.size;
      auto fits = [&](size_t per) {
        n = GLint(std::min<size_t>(size_t(u.size), v.size() / per));
        return n > 0;
      };
      switch (u.type) {
        case GL_FLOAT: if (fits(1)) glProgramUniform1fv(p.id, u.location, n, v.data()); break;
        case GL_FLOAT_VEC2: if (fits(2)) glProgramUniform2fv(p.id, u.location, n, v.data()); break;
        case GL_FLOAT_VEC3: if (fits(3)) glProgramUniform3fv(p.id, u.location, n, v.data()); break;
        case GL_FLOAT_VEC4: if (fits(4)) glProgramUniform4fv(p.id, u.location, n, v.data()); break;
        case GL_FLOAT_MAT3:
          if (fits(9)) glProgramUniformMatrix3fv(p.id, u.location, n, GL_FALSE, v.data());
          break;
        case GL_FLOAT_MAT4:
          if (fits(16)) glProgramUniformMatrix4fv(p.id, u.location, n, GL_FALSE, v.data());
          break;
        // Samplers, images and integer types end here; for samplers the stage was already written
        // above.
        default: break;
      }
    }
  }

  void set_predefined(GLuint program, const GlUniform &u, const Mat4 &model) {
    const GLint loc = u.location;
    switch (u.pre) {
      case Predefined::ViewRect: {
        const float r[4] = {float(view_rect_[0]), float(view_rect_[1]), float(view_rect_[2]),
                            float(view_rect_[3])};
        glProgramUniform4fv(program, loc, 1, r);
        break;
      }
      case Predefined::ViewTexel: {
        // The size of one pixel as a fraction of the view: 800 x 600 gives 0.00125 and about
        // 0.00167. The minimum of 1 prevents a division by zero.
        const float r[4] = {1.0f / std::max<float>(1, view_rect_[2]),
                            1.0f / std::max<float>(1, view_rect_[3]), 0, 0};
        glProgramUniform4fv(program, loc, 1, r);
        break;
      }
      case Predefined::View: glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, view_.data()); break;
      case Predefined::Proj: glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, proj_.data()); break;
      case Predefined::ViewProj: {
        // Vertices are column vectors, so the view matrix acts first and the projection second.
        const Mat4 m = mul(proj_, view_);
        glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, m.data());
        break;
      }
      case Predefined::Model: glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, model.data()); break;
      case Predefined::ModelView: {
        const Mat4 m = mul(view_, model);
        glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, m.data());
        break;
      }
      case Predefined::ModelViewProj: {
        const Mat4 m = mul(proj_, mul(view_, model));
        glProgramUniformMatrix4fv(program, loc, 1, GL_FALSE, m.data());
        break;
      }
      case Predefined::None: break;
    }
  }

  // Draws one item: program and state, resources, vertex streams, inputs, then the primitive call.
  // A missing program ends it before any GL state changes.
  void run_draw(const FrameData &frame, const Item &item) {
    if (item.program >= programs_.size() || programs_[item.program].id == 0) return;
    GlProgram &p = programs_[item.program];
    glUseProgram(p.id);
    apply_state(item);
    bind_resources(frame, p, item);

    // Vertex streams: each active input comes from the first stream whose layout has it.
    uint32_t vertices = item.vertex_count;
    for (uint8_t s = 0; s < item.num_streams; ++s) {
      const Stream &st = item.streams[s];
      const auto &list = buffers_[size_t(st.kind)];
      if (st.idx >= list.size() || list[st.idx].id == 0) {
        // Detaches the buffer that an earlier draw left in this binding; the input loop below
        // skips the stream as well.
        glVertexArrayVertexBuffer(vao_, s, 0, 0, 16);
        continue;
      }
      const GlBuffer &b = list[st.idx];
      // A layout without a stride would otherwise cause a division by zero in the count below.
      const uint16_t stride = std::max<uint16_t>(1, b.layout.getStride());
      glVertexArrayVertexBuffer(vao_, s, b.id, GLintptr(st.start) * stride, stride);
      if (s == 0) {
        // Stream 0 alone sets the vertex count, replacing the item's own. A 96-byte buffer with
        // stride 12 holds 8 vertices; from start 2 there are 6, and num limits that further. The
        // comparison comes first because the subtraction would wrap if start lay past the end.
        const uint32_t avail = b.size / stride > st.start ? b.size / stride - st.start : 0;
        vertices = std::min(st.num, avail);
      }
    }
    for (uint32_t a = 0; a < max_attribs_; ++a) {
      // The shared vertex array may still have this input enabled from another program, so an
      // unused one is switched off.
      if (!(p.attrib_mask & (1u << a))) {
        glDisableVertexArrayAttrib(vao_, a);
        continue;
      }
      bool found = false;
      for (uint8_t s = 0; s < item.num_streams && !found; ++s) {
        const Stream &st = item.streams[s];
        const auto &list = buffers_[size_t(st.kind)];
        if (st.idx >= list.size() || list[st.idx].id == 0) continue;
        const VertexLayout &layout = list[st.idx].layout;
        if (!layout.has(Attrib::Enum(a))) continue;
        uint8_t num;
        AttribType::Enum type;
        bool normalized, as_int;
        layout.decode(Attrib::Enum(a), num, type, normalized, as_int);
        // Indexed by AttribType, so the order must follow that enum.
        static constexpr GLenum gl_types[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_2_10_10_10_REV,
                                              GL_SHORT, GL_HALF_FLOAT, GL_FLOAT};
        const GLenum gt = gl_types[type];
        // GL takes the packed 10-bit type only with four components, whatever number the layout
        // states.
        const GLint n = type == AttribType::Uint10 ? 4 : num;
        const GLuint off = layout.getOffset(Attrib::Enum(a));
        if (as_int && type != AttribType::Float && type != AttribType::Half)
          glVertexArrayAttribIFormat(vao_, a, n, gt, off);
        else
          glVertexArrayAttribFormat(vao_, a, n, gt, normalized ? GL_TRUE : GL_FALSE, off);
        glVertexArrayAttribBinding(vao_, a, s);
        glEnableVertexArrayAttrib(vao_, a);
        found = true;
      }
      // No stream has this input, so the shader reads GL's constant current value for it instead
      // of stale memory.
      if (!found) glDisableVertexArrayAttrib(vao_, a);
    }

    static constexpr GLenum prims[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_LINES,
                                       GL_LINE_STRIP, GL_POINTS};
    // The primitive type starts at bit 48 of the state; values above 4 are drawn as points.
    const GLenum prim = prims[std::min<uint64_t>((item.state & STATE_PT_MASK) >> 48, 4)];
    if (item.index.idx != kInvalidHandle) {
      const auto &list = buffers_[size_t(item.index.kind)];
      // An indexed item whose buffer is gone is dropped instead of being drawn without indices,
      // which would connect the wrong vertices.
      if (item.index.idx >= list.size() || list[item.index.idx].id == 0) return;
      const GlBuffer &ib = list[item.index.idx];
      const uint32_t isize = (ib.flags & BUFFER_INDEX32) ? 4 : 2;
      const uint32_t total = ib.size / isize;
      if (item.index.start >= total) return;
      // Limits the count to the indices that exist. A 12-byte buffer of 16-bit indices holds 6;
      // start 3 with no limit draws 3, beginning at byte offset 3 * 2 = 6.
      const uint32_t count = std::min(item.index.num, total - item.index.start);
      glVertexArrayElementBuffer(vao_, ib.id);
      glDrawElements(prim, GLsizei(count), isize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void *>(uintptr_t(item.index.start) * isize));
    } else if (vertices != UINT32_MAX && vertices != 0) {
      glDrawArrays(prim, 0, GLsizei(vertices));
    } else {
      trace(__FILE__, __LINE__, "WARN draw without vertices in view %u skipped", item.view);
    }
  }

  void run_compute(const FrameData &frame, const Item &item) {
    if (item.program >= programs_.size() || programs_[item.program].id == 0) return;
    GlProgram &p = programs_[item.program];
    glUseProgram(p.id);
    bind_resources(frame, p, item);
    glDispatchCompute(item.groups[0], item.groups[1], item.groups[2]);
    // Later draws, dispatches, copies and read-backs see what the shader wrote.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  }

  // Copies texels between two textures on the GPU without conversion or scaling. If either one is
  // gone the copy is skipped.
  void run_blit(const Item::Blit &b) {
    if (b.src >= textures_.size() || b.dst >= textures_.size()) return;
    const GlTexture &s = textures_[b.src];
    const GlTexture &d = textures_[b.dst];
    if (s.id == 0 || d.id == 0) return;
    glCopyImageSubData(s.id, s.target, b.src_mip, b.src_x, b.src_y, b.src_z, d.id, d.target,
                       b.dst_mip, b.dst_x, b.dst_y, b.dst_z, b.width, b.height, b.depth);
  }

  void read(const ReadRequest &r) {
    if (r.texture >= textures_.size() || textures_[r.texture].id == 0) return;
    const GlTexture &t = textures_[r.texture];
    const GlFormat &f = kGlFormats[t.desc.format];
    // The whole level is read, so r.dst must have room for this many bytes: a 5 x 3 texture at
    // level 1 is 2 x 1 texels, 8 bytes at 4 bytes each. Rows are tightly packed, as init set the
    // pack alignment to 1.
    const uint64_t bytes = uint64_t(std::max(1, t.desc.width >> r.mip)) *
                           std::max(1, t.desc.height >> r.mip) *
                           (t.desc.is3d ? std::max(1, t.desc.depth >> r.mip) : 1) *
                           texel_bytes(t.desc.format);
    glGetTextureImage(t.id, r.mip, f.format, f.type, GLsizei(bytes), r.dst);
  }

  // Leaves no textures or images bound between frames and resets the masks to match, so the next
  // frame's bookkeeping starts from a known state.
  void unbind_all() {
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
      if (textures_bound_ & (1u << stage)) {
        glBindTextureUnit(stage, 0);
        glBindSampler(stage, 0);
      }
      if (images_bound_ & (1u << stage))
        glBindImageTexture(stage, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R8);
    }
    textures_bound_ = images_bound_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  void present() {
    // A blit is cut by the scissor of its target, and the last view's rectangle would otherwise
    // leave parts of the window stale. Both switches are turned back on before the swap, because
    // the next frame expects them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);  // the back buffer's bytes go to the window as they are
    // Top-down back buffer onto the bottom-up window.
    glBlitNamedFramebuffer(back_.id, 0, 0, 0, back_.width, back_.height, 0, back_.height,
                           back_.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_FRAMEBUFFER_SRGB);
    context_->swap();
  }

  std::unique_ptr<GlContext> context_;
  GLuint vao_ = 0;
  uint32_t max_attribs_ = 16;
  uint32_t width_ = 0, height_ = 0;
  GlFrameBuffer back_;
  GLuint back_color_ = 0, back_depth_ = 0;
  std::vector<GLuint> shaders_;
  std::vector<GlProgram> programs_;
  std::vector<GlTexture> textures_;
  RecycledTextures recycled_;
  GlViewTimer timer_;
  // The number of the frame executed last; destroy_texture uses it as the date from which a kept
  // texture ages.
  uint32_t frame_number_ = 0;
  std::vector<GlFrameBuffer> frame_buffers_;
  std::vector<GlBuffer> buffers_[size_t(BufferKind::Count)];
  std::unordered_map<uint64_t, GLuint> samplers_;
  std::unordered_map<std::string, uint16_t> uniform_names_;
  const GlFrameBuffer *current_fb_ = nullptr;
  std::array<uint16_t, 4> view_rect_{}, view_scissor_{};
  Mat4 view_ = kIdentity, proj_ = kIdentity;
  // One bit per stage. The texture mask is renewed by each item, while the image mask collects
  // bits until unbind_all.
  uint32_t textures_bound_ = 0, images_bound_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_gl_backend() { return std::make_unique<GlBackend>(); }

}  // namespace gfx::detail
