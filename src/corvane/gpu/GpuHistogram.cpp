/*
 * Builds the histogram programs once, then records GPU work that counts a texture's pixels and
 * draws the result. compute clears, fills and reduces the buffer held in the caller's state, and
 * render reads that same buffer, so compute has to succeed once before render can. The programs
 * are shared by all states, while the buffer and the source size belong to one state. A failed
 * construction leaves no program behind, and both calls then return the stored error.
 */
#include "corvane/gpu/GpuHistogram.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/ShaderFile.h"

namespace corvane::gpu {
namespace {


// The compute passes both read and write the buffer, as elements of four 32-bit values; the assert
// pins the combined bits.
constexpr uint16_t k_buffer_flags =
    bgfx::BUFFER_COMPUTE_READ | bgfx::BUFFER_COMPUTE_WRITE | bgfx::BUFFER_COMPUTE_FORMAT_32X4;
static_assert(k_buffer_flags == 0x309);

// Resetting the handle to invalid makes a second drop of it do nothing.
template <typename H>
void drop(H &h) {
  if (bgfx::isValid(h)) bgfx::destroy(h);
  h = {};
}

// GLSL image format qualifiers, in the order of GpuHistogram::readable_source_formats.
constexpr std::array<const char *, GpuHistogram::readable_source_formats.size()> k_source_qualifiers{
    "rgba8", "rgb10_a2", "rgba16", "rgba16f"};

// Index into readable_source_formats, or -1.
int source_variant(bgfx::TextureFormat::Enum format) {
  // The index also selects the qualifier and the count program, so the three arrays must keep one
  // order: RGBA16 gives 2, hence "rgba16" and m_compute_programs[2].
  for (size_t i = 0; i < GpuHistogram::readable_source_formats.size(); ++i) {
    if (GpuHistogram::readable_source_formats[i] == format) return int(i);
  }
  return -1;
}

}  // namespace

GpuHistogramState::~GpuHistogramState() { drop(buffer); }

GpuHistogram::GpuHistogram() {
  // Every file is tried so that the start-up log names each one that is missing.
  const auto fail = [this](const std::string &what, Error error) {
    log::cv().critical("{}", what);
    // Only the first failure is kept for callers; later ones reach the log alone.
    if (!m_error) m_error = std::move(error);
  };
  const auto create = [&](const std::string &name, const std::string &text) -> bgfx::ShaderHandle {
    const bgfx::ShaderHandle h = bgfx::createShader(shader_memory(text));
    if (!bgfx::isValid(h)) {
      const std::string what = fmt::format("Shader invalid: {}", name);
      fail(what, Error("gpu", what));
    }
    return h;
  };
  const auto load = [&](const char *name) -> bgfx::ShaderHandle {
    Result<std::string> text = load_shader_text(name);
    if (!text) {
      fail(fmt::format("Could not load shader: {}", name), std::move(text).error());
      return {};
    }
    return create(name, text.value());
  };
  const auto program = [](bgfx::ShaderHandle h) {
    // The true hands the shader to the program, which destroys it with itself. An invalid shader
    // yields an invalid program.
    return bgfx::isValid(h) ? bgfx::createProgram(h, true) : bgfx::ProgramHandle{};
  };
  const auto compute = [&](const char *name) { return program(load(name)); };

  // The count program is built once per readable source format from the one file.
  const char *count_name = "compute_histogram.bin";
  Result<std::string> count_text = load_shader_text(count_name);
  if (count_text) {
    for (size_t i = 0; i < m_compute_programs.size(); ++i) {
      // The define must precede the shader's use of SOURCE_FORMAT, so insert_shader_lines puts it
      // at the top, after a #version line if there is one.
      const std::string defines = fmt::format("#define SOURCE_FORMAT {}\n", k_source_qualifiers[i]);
      m_compute_programs[i] = program(create(fmt::format("{} ({})", count_name, k_source_qualifiers[i]),
                                             insert_shader_lines(count_text.value(), defines)));
    }
  } else {
    fail(fmt::format("Could not load shader: {}", count_name), std::move(count_text).error());
  }
  m_clear_program = compute("clear_histogram.bin");
  m_reduce_program = compute("reduce_histogram.bin");
  bgfx::ShaderHandle fs = load("render_histogram_fs.bin");
  bgfx::ShaderHandle vs = load("render_histogram_vs.bin");
  if (bgfx::isValid(vs) && bgfx::isValid(fs)) {
    m_render_program = bgfx::createProgram(vs, fs, true);
  } else {
    // With one of the pair missing no program takes ownership, so the shader that did load is
    // released here.
    drop(vs);
    drop(fs);
  }
  const bool counts_valid = std::all_of(m_compute_programs.begin(), m_compute_programs.end(),
                                        [](bgfx::ProgramHandle h) { return bgfx::isValid(h); });
  // Valid shaders can still fail to form a program, which none of the steps above reports.
  if (!m_error && !(counts_valid && bgfx::isValid(m_clear_program) && bgfx::isValid(m_reduce_program) &&
                    bgfx::isValid(m_render_program))) {
    m_error = Error("gpu", "histogram program invalid");
  }
  // All or nothing: the early return also leaves the quad and the uniform uncreated, and the
  // destructor copes with their invalid handles.
  if (m_error) {
    for (bgfx::ProgramHandle &h : m_compute_programs) drop(h);
    drop(m_clear_program);
    drop(m_reduce_program);
    drop(m_render_program);
    return;
  }
  // Four attributes of four bytes make 16 bytes per element, the size of one 32X4 element; 516
  // elements take 8256 bytes.
  m_buffer_layout.begin()
      .add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, false, true)
      .add(bgfx::Attrib::Color1, 4, bgfx::AttribType::Uint8, false, true)
      .add(bgfx::Attrib::Color2, 4, bgfx::AttribType::Uint8, false, true)
      .add(bgfx::Attrib::Color3, 4, bgfx::AttribType::Uint8, false, true)
      .end();
  m_quad.create();
  m_params = bgfx::createUniform("params", bgfx::UniformType::Vec4);
}

GpuHistogram::~GpuHistogram() {
  for (bgfx::ProgramHandle &h : m_compute_programs) drop(h);
  drop(m_clear_program);
  drop(m_reduce_program);
  drop(m_render_program);
  // ScreenQuad has no destructor that frees its buffers, so this call is needed.
  m_quad.destroy();
  drop(m_params);
}

Result<void> GpuHistogram::compute(bgfx::ViewId clear_view, bgfx::ViewId compute_view,
                                   bgfx::ViewId reduce_view, GpuHistogramState &state) {
  if (m_error) return *m_error;
  if (state.source == nullptr || !bgfx::isValid(state.source->handle)) {
    return Error("gpu", "histogram source not allocated");
  }
  const Texture &src = *state.source;
  // An sRGB texture cannot be bound as an image at all: its loads would give zeros.
  const bool srgb = (src.flags & bgfx::TEXTURE_SRGB) != 0;
  const int variant = srgb ? -1 : source_variant(src.format);
  if (variant < 0) {
    return Error("gpu", fmt::format("histogram cannot read a source of format {}{}", bgfx::format_name(src.format),
                                    srgb ? " (sRGB)" : ""));
  }
  // Created on the first compute and reused afterwards, since its size does not depend on the
  // source.
  if (!bgfx::isValid(state.buffer)) {
    state.buffer = bgfx::createDynamicVertexBuffer(GpuHistogramState::k_buffer_elements, m_buffer_layout,
                                                   k_buffer_flags);
  }
  // Kept for render, which needs the pixel count that belongs to these counts even if the source
  // is resized later.
  state.source_size = {src.width, src.height};

  // By default bgfx runs views in ascending id order, not in call order, so the ids must rise from
  // clear to compute to reduce.
  bgfx::resetView(clear_view);
  bgfx::setBuffer(1, state.buffer, bgfx::Access::Write);
  bgfx::dispatch(clear_view, m_clear_program, 1, 1, 1);

  bgfx::resetView(compute_view);
  bgfx::setImage(0, src.handle, 0, bgfx::Access::Read, src.format);
  bgfx::setBuffer(1, state.buffer, bgfx::Access::ReadWrite);
  // Adding 15 rounds up, so a partial block of 16 pixels at the right or bottom edge still gets a
  // group: 1920 x 1080 gives 120 x 68.
  bgfx::dispatch(compute_view, m_compute_programs[size_t(variant)], uint32_t(src.width + 15) / 16,
                 uint32_t(src.height + 15) / 16, 1);

  bgfx::resetView(reduce_view);
  bgfx::setBuffer(1, state.buffer, bgfx::Access::ReadWrite);
  bgfx::dispatch(reduce_view, m_reduce_program, 1, 1, 1);
  return {};
}

Result<void> GpuHistogram::render(const GpuHistogramState &state, bgfx::ViewId view, Texture &target) {
  if (m_error) return *m_error;
  if (!bgfx::isValid(state.buffer)) return Error("gpu", "histogram not computed");
  // Lives for this call only; the target texture outlasts it because FrameBuffer does not own its
  // attachments.
  FrameBuffer fb;
  fb.prepare(target);
  bgfx::resetView(view);
  bgfx::setViewClear(view, bgfx::CLEAR_COLOR, 0x000000FF, 1.0f, 0);
  bgfx::setViewFrameBuffer(view, fb.handle);
  bgfx::setViewRect(view, 0, 0, uint16_t(target.width), uint16_t(target.height));
  bgfx::setViewMode(view, bgfx::ViewMode::Sequential);
  bgfx::setState(bgfx::STATE_WRITE_RGB | bgfx::STATE_WRITE_A);
  // Source pixel count and target height for the shader. The sizes are converted before
  // multiplying, so a large image cannot overflow int32; 640 x 480 gives 307200.
  const float params[4] = {float(state.source_size[0]) * float(state.source_size[1]), float(target.height), 0.0f,
                           0.0f};
  bgfx::setUniform(m_params, params);
  m_quad.set();
  bgfx::setBuffer(1, state.buffer, bgfx::Access::Read);
  // DISCARD_ALL drops the bindings, so the next draw does not inherit the quad or the histogram
  // buffer.
  bgfx::submit(view, m_render_program, 0, bgfx::DISCARD_ALL);
  return {};
}

}  // namespace corvane::gpu
