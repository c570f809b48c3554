// No-op back end: no device; every object is a counter and executed work is recorded.
#include <cstring>

#include "platform/gfx/backend.h"
#include "platform/gfx/recording.h"

namespace gfx {
namespace noop {

// Written by the back end below, read by tests.
static Recording g_recording;

const Recording &recording() { return g_recording; }
void clear_recording() { g_recording = Recording{}; }

}  // namespace noop

namespace detail {
namespace {

class NoopBackend final : public Backend {
 public:
  RendererType::Enum type() const override { return RendererType::Noop; }

  bool init(const Init &, Caps &caps, std::string &) override {
    noop::clear_recording();
    caps.supported = UINT64_MAX;
    caps.vendorId = 0;
    caps.limits.maxTextureSize = 16384;
    for (auto &f : caps.formats) f = 0xFFFF;
    return true;
  }
  void shutdown() override {}
  void reset(uint32_t, uint32_t, uint32_t) override {}

  bool create_shader(uint16_t, ShaderStage, std::string_view, std::string &) override {
    return true;
  }
  void destroy_shader(uint16_t) override {}
  bool create_program(uint16_t, uint16_t, uint16_t, std::string &) override { return true; }
  void destroy_program(uint16_t) override {}

  void create_texture(uint16_t idx, const TextureDesc &desc, bool) override {
    if (textures_.size() <= idx) textures_.resize(size_t(idx) + 1);
    textures_[idx] = desc;
    ++rec().textures_created;
  }
  void update_texture(uint16_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                      uint16_t, uint32_t, uint32_t, const uint8_t *) override {
    ++rec().uploads;
  }
  void destroy_texture(uint16_t) override { ++rec().textures_destroyed; }

  bool create_frame_buffer(uint16_t, const Attachment *, uint8_t) override { return true; }
  void destroy_frame_buffer(uint16_t) override {}

  void create_buffer(BufferKind, uint16_t, uint32_t, const void *, const VertexLayout *,
                     uint16_t) override {}
  void update_buffer(BufferKind, uint16_t, uint32_t, const void *, uint32_t) override { ++rec().buffer_updates; }
  void destroy_buffer(BufferKind, uint16_t) override {}

  void execute(const FrameData &frame, ExecStats &stats) override {
    noop::Recording &r = rec();
    ++r.frames;
    size_t next = 0;
    for (ViewId id : frame.views) {
      r.views.push_back(id);
      const ViewState &view = (*frame.view_states)[id];
      ViewStats vs{};
      std::snprintf(vs.name, sizeof vs.name, "%s", view.name.c_str());
      vs.view = id;
      stats.views.push_back(vs);
      while (next < frame.items.size() && frame.items[next].view < id) ++next;
      for (; next < frame.items.size() && frame.items[next].view == id; ++next)
        r.items.push_back(record(frame, view, frame.items[next], stats));
    }
    // Reads give zeros.
    for (const ReadRequest &read : frame.reads) {
      if (read.texture < textures_.size()) {
        const TextureDesc &d = textures_[read.texture];
        const size_t bytes = size_t(std::max(1, d.width >> read.mip)) *
                             std::max(1, d.height >> read.mip) *
                             (d.is3d ? std::max(1, d.depth >> read.mip) : 1) *
                             texel_bytes(d.format);
        std::memset(read.dst, 0, bytes);
      }
      ++r.reads;
    }
  }

 private:
  static noop::Recording &rec() { return noop::g_recording; }

  static noop::RecordedItem record(const FrameData &frame, const ViewState &view,
                                   const Item &item, ExecStats &stats) {
    noop::RecordedItem out;
    out.frame = frame.number;
    out.view = item.view;
    out.view_name = view.name;
    out.program = item.program;
    out.state = item.state;
    out.frame_buffer = view.frame_buffer;
    switch (item.kind) {
      case Item::Kind::Draw: out.kind = noop::RecordedItem::Kind::Draw, ++stats.draws; break;
      case Item::Kind::Compute:
        out.kind = noop::RecordedItem::Kind::Compute, ++stats.computes;
        break;
      case Item::Kind::Blit:
        out.kind = noop::RecordedItem::Kind::Blit, ++stats.blits;
        out.blit_src = item.blit.src;
        out.blit_dst = item.blit.dst;
        return out;
    }
    for (uint8_t s = 0; s < kMaxStages; ++s) {
      const Binding &b = item.bindings[s];
      if (b.kind == Binding::Kind::None) continue;
      using K = noop::RecordedBinding::Kind;
      out.bindings.push_back({s,
                              b.kind == Binding::Kind::Texture ? K::Texture
                              : b.kind == Binding::Kind::Image ? K::Image
                                                               : K::Buffer,
                              b.idx, b.access});
    }
    if (item.uniforms)
      for (size_t u = 0; u < item.uniforms->size() && u < frame.uniforms->size(); ++u)
        if (!(*item.uniforms)[u].empty() && (*frame.uniforms)[u].alive)
          out.uniforms[(*frame.uniforms)[u].name] = (*item.uniforms)[u];
    for (int i = 0; i < 3; ++i) out.groups[i] = item.groups[i];
    return out;
  }

  std::vector<TextureDesc> textures_;
};

}  // namespace

std::unique_ptr<Backend> make_noop_backend() { return std::make_unique<NoopBackend>(); }

}  // namespace detail
}  // namespace gfx
