// The debug overlay: a panel of debug bits, resource counts and per-view timings drawn over the
// window's top-left corner while any debug switch is on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx.h"

namespace vunt {
struct DrawContext;
}

namespace pelmora::plugins::commands {

struct OverlayInputs {
  uint32_t app_bits = 0;
  uint64_t shader_bits = 0;
  bool resources = false;  // the resource section
  bool jobs = false;
  std::string tracker_report;  // read only with `resources`
  const bgfx::Stats *stats = nullptr;  // the graphics layer's counters of the last frame; may be null
  const bgfx::Caps *caps = nullptr;
  int32_t live_textures = 0;
  int32_t live_frame_buffers = 0;
};

inline constexpr size_t k_overlay_max_lines = 128;

// Which highlight-recovery view the shader bits choose, with the bits that chose it.
std::string highlight_recovery_text(uint64_t shader_bits);
// Empty when nothing asks for the overlay.
std::string debug_overlay_text(const OverlayInputs &in);
// At most 128 lines, empty ones kept.
std::vector<std::string_view> overlay_lines(std::string_view text);

struct OverlayPanel {
  float x = 30, y = 52, width = 0, height = 0;
};
// Width from the widest line (measured as `widest_width`) plus 20; height 11 per line plus 18.
OverlayPanel overlay_panel(size_t line_count, float widest_width);

// Draws the panel into the draw context's top layer.
void draw_debug_overlay(vunt::DrawContext &ctx, const std::string &text);

}  // namespace pelmora::plugins::commands
