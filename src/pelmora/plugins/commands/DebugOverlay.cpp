/*
 * Turns the gathered debug state into one multi-line string and draws it as a rounded panel of
 * monospaced text. debug_overlay_text builds the string, overlay_lines cuts it into views, and
 * overlay_panel sizes the background from the line count and the widest line. draw_debug_overlay
 * runs the last two and then paints the panel before the text, so that the text lies on top.
 */
#include "pelmora/plugins/commands/DebugOverlay.h"

#include <fmt/format.h>

#include "vunt/DrawContext.h"

namespace pelmora::plugins::commands {

namespace {

constexpr float k_text_size = 12;
constexpr float k_pitch = 11;

// For the text "x " and bits 1 and 3 the result is "x Bits[1,3]".
std::string bits_line(const char *text, std::initializer_list<int> bits) {
  std::string s = std::string(text) + "Bits[";
  bool first = true;
  for (int b : bits) {
    if (!first) s += ",";
    s += std::to_string(b);
    first = false;
  }
  return s + "]";
}

// Divides by 1048576, so 3145728 bytes give 3.0.
double mib(int64_t bytes) { return double(bytes) / double(1 << 20); }

}  // namespace

// Bit 0 overrides the rest. With bit 1 set, bit 3 wins over bit 2: 0b1110 reports Bits[1,3].
// Without bit 1, bit 4 adds its own text, followed by that of the first one set among 2, 3 and 5,
// so 0b10100 reports Bits[4] and then Bits[2]. If none of these bits is set, the result is empty.
std::string highlight_recovery_text(uint64_t b) {
  auto bit = [b](int i) { return (b >> i) & 1u; };
  if (bit(0)) return bits_line(" -> hightlight recovery disabled ", {0});
  if (bit(1)) {
    if (bit(3)) return bits_line(" -> highlight_recovery: show non-clipping highlights [0.3 - 0.99] only ", {1, 3});
    if (bit(2)) return bits_line(" -> highlight_recovery: show non-clipping colors only ", {1, 2});
    return bits_line(" -> highlight_recovery: show near-clipping color channels ", {1});
  }
  std::string s;
  if (bit(4)) s += bits_line(" -> highlight_recovery: experiment: push ref_color to white ", {4});
  if (bit(2))
    s += bits_line(" -> highlight_recovery: show hsv_weight ", {2});
  else if (bit(3))
    s += bits_line(" -> highlight_recovery: show ref_color ", {3});
  else if (bit(5))
    s += bits_line(" -> highlight_recovery: enable blend to white ", {5});
  return s;
}

std::string debug_overlay_text(const OverlayInputs &in) {
  // An empty string means no overlay, and draw_debug_overlay returns on it.
  if (in.shader_bits == 0 && in.app_bits == 0 && !in.resources && !in.jobs) return {};
  std::string t = fmt::format("debug bits: {:032b}\n", in.app_bits);
  t += fmt::format("shader debug bits: {:032b}\n", in.shader_bits);
  if (in.shader_bits != 0) t += "\n" + highlight_recovery_text(in.shader_bits) + "\n";
  if (in.resources) {
    t += "\nResources\n\n" + in.tracker_report;
    t += "bgfx stats:\n";
    // Default objects stand in for null stats or caps, so that the lines below need no checks.
    const bgfx::Stats none;
    const bgfx::Stats &s = in.stats ? *in.stats : none;
    const auto &l = in.caps ? in.caps->limits : decltype(bgfx::Caps::limits){};
    t += fmt::format("  textures    : {:4}/{:4}\n", s.numTextures, l.maxTextures);
    t += fmt::format("  framebuffers: {:4}/{:4} \n", s.numFrameBuffers, l.maxFrameBuffers);
    t += fmt::format("  shaders     : {:4}/{:4}\n", s.numShaders, l.maxShaders);
    t += fmt::format("  programs    : {:4}/{:4}\n", s.numPrograms, l.maxPrograms);
    t += fmt::format("  uniforms    : {:4}/{:4}\n", s.numUniforms, l.maxUniforms);
    t += fmt::format("  draw calls  : {:4}\n", s.numDraw);
    // The layer reports no maximum of GPU memory, so no "memory" line.
    t += fmt::format("  textures mem: {:6.2f} MB\n", mib(s.textureMemoryUsed));
    t += fmt::format("  rt       mem: {:6.2f} MB\n", mib(s.rtMemoryUsed));
    t += "instance trackers:\n";
    t += fmt::format("  gpu::Texture: {}\n", in.live_textures);
    t += fmt::format("  gpu::FrameBuffer: {}\n", in.live_frame_buffers);
  }
  t += "\nView stats:\n";
  if (in.stats) {
    const bgfx::Stats &s = *in.stats;
    // Microseconds per tick: at 1000000000 ticks a second the factor is 0.001, and 5000 ticks make
    // 5 us. A frequency of 0 gives factor 0 instead of a division by zero.
    const double cpu_us = s.cpuTimerFreq > 0 ? 1e6 / double(s.cpuTimerFreq) : 0;
    const double gpu_us = s.gpuTimerFreq > 0 ? 1e6 / double(s.gpuTimerFreq) : 0;
    // The test of viewStats ends the loop at once when there is a count but no array.
    for (uint16_t i = 0; i < s.numViews && s.viewStats; ++i) {
      // The placeholder for a missing GPU time is ten characters wide, like a formatted time with
      // its "us", which keeps the CPU column aligned.
      const bgfx::ViewStats &v = s.viewStats[i];
      // GPU times arrive a few frames late, and not at all from a back end without timers.
      const std::string gpu = v.gpuFrameNum != 0
                                  ? fmt::format("{:8.1f}us", double(v.gpuTimeEnd - v.gpuTimeBegin) * gpu_us)
                                  : std::string("       -  ");
      const char *name = v.name;
      t += fmt::format("{:3d} {:<20} {} GPU   {:8.1f}us CPU\n", int(v.view), name, gpu,
                       double(v.cpuTimeEnd - v.cpuTimeBegin) * cpu_us);
    }
    t += fmt::format("Wait submit: {:8.1f}us\n", double(s.waitSubmit) * cpu_us);
    t += fmt::format("Wait render: {:8.1f}us\n", double(s.waitRender) * cpu_us);
  }
  return t;
}

// The views point into `text`, which must outlive them. A trailing newline yields an empty last
// line: "a\nb\n" gives "a", "b" and "". Lines beyond k_overlay_max_lines are dropped.
std::vector<std::string_view> overlay_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (lines.size() < k_overlay_max_lines) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Ten lines with a widest width of 200 give a panel of 220 by 128, as 10 * 11 + 18 is 128.
OverlayPanel overlay_panel(size_t line_count, float widest_width) {
  OverlayPanel p;
  p.width = widest_width + 20;
  p.height = float(line_count) * k_pitch + 18;
  return p;
}

void draw_debug_overlay(vunt::DrawContext &ctx, const std::string &text) {
  vg::Context *v = ctx.vg;
  if (!v || text.empty()) return;
  const std::vector<std::string_view> lines = overlay_lines(text);
  // The longest line by character count is taken as the widest, which relies on the monospaced
  // font set below; only that line has to be measured.
  std::string_view widest;
  for (std::string_view l : lines)
    if (l.size() > widest.size()) widest = l;
  vg::TextConfig cfg;
  cfg.font = ctx.mono_font;
  cfg.size = k_text_size;
  cfg.align = vg::TextAlign::Left | vg::TextAlign::Top;
  cfg.color = 0xffffffffu;
  const float width = vg::measureText(v, cfg, 0, 0, widest.data(), widest.data() + widest.size());
  const OverlayPanel p = overlay_panel(lines.size(), width);
  const vg::CommandListHandle cl = ctx.layers[4].lists[4];
  vg::clBeginPath(v, cl);
  vg::clRoundedRect(v, cl, p.x, p.y, p.width, p.height, 10);
  vg::clFillPath(v, cl, vg::Color(0xb4000000u), 0);
  // Text is anchored at its top left, so the third line (j = 2) starts at y = 60 + 22 = 82.
  for (size_t j = 0; j < lines.size(); ++j)
    vg::clText(v, cl, cfg, 40, 60 + k_pitch * float(j), lines[j].data(), lines[j].data() + lines[j].size());
}

}  // namespace pelmora::plugins::commands
