// vg::Command: one recorded operation of a command list, as the recording back end keeps it.
#pragma once

#include <cstdint>

#include "platform/vg/vg.h"

namespace vg {

enum class CommandType : uint8_t {
  BeginPath, MoveTo, LineTo, CubicTo, QuadraticTo, Arc, Rect, RoundedRect, RoundedRectVarying,
  Circle, Ellipse, ClosePath,
  FillColor, FillGradient, FillImagePattern,
  StrokeColor, StrokeGradient, StrokeImagePattern,
  LinearGradient, LinearGradientStops, RadialGradient, BoxGradient, ImagePattern,
  PushState, PopState, ResetScissor, SetScissor, IntersectScissor,
  TransformIdentity, TransformTranslate, TransformScale, TransformRotate, TransformMult,
  SetGlobalAlpha,
  Text,
};

// Arguments by type (f = floats in call order):
// - path and transform commands, scissors, alpha: f as called; Arc: flags = Winding;
// - Fill*: flags = fill flags, color = colour or tint, handle = gradient/pattern;
// - Stroke*: f[0] = width, flags = stroke flags, color, handle as fills;
// - gradients: f as called, color = inner, color2 = outer; LinearGradientStops: its colours
//   (4 bytes each, in order) at text_offset/text_length of the list's text; ImagePattern:
//   handle = image;
// - Text: f[0..2] = x, y, size, flags = align, color, handle = font, text_offset/length.
struct Command {
  CommandType type = CommandType::BeginPath;
  uint16_t handle = kInvalid;
  uint32_t flags = 0;
  Color color = 0, color2 = 0;
  float f[8] = {};
  uint32_t text_offset = 0, text_length = 0;
};

}  // namespace vg
