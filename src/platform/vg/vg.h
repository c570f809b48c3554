// Vector-graphics layer standing in for vg-renderer: command lists of paths, fills, strokes,
// paints, images and text, tessellated on the CPU and drawn on the GPU through the graphics
// layer into one view (or only recorded, for host-side tests).
//
// What it does:
// - Coordinates are user units; begin() sets the device-pixel ratio, and every point is
//   transformed to device pixels as it is added, so tessellation and anti-aliasing (a
//   one-pixel fringe) happen in pixels.
// - A rectangle, rounded rectangle or ellipse that is the whole path, filled or stroked
//   (anti-aliased, solid or gradient paint, under a translation, rotation or uniform scale),
//   is one quad whose coverage the fragment shader takes from the distance to its edge; so is
//   the stroke of an arc that is the whole path, with butt or round caps.
// - Other convex fills are fans; a concave fill of one simple outline is cut into triangles
//   (ear clipping), any other concave fill is stencil-then-cover (non-zero or even-odd).
// - Draws are batched: one draw call for a run of draws that share a program (solid path,
//   solid shape, text, gradient, image with its texture), scissor and stencil pass; a draw
//   joins an earlier batch of its kind when it overlaps nothing drawn since, so the picture is
//   that of submission order. Paints are read per vertex from one buffer a frame; vertex, index and paint buffers
//   are made once and grown, never made anew for a frame; a frame equal to the last one
//   keeps its geometry (nothing tessellated or uploaded).
// - Strokes are expanded with miter, round or bevel joins and butt, round or square caps.
// - Paints: solid colours (0xAABBGGRR, straight alpha), linear gradients of two or more evenly
//   spaced colours, radial and box gradients,
//   image patterns (images from RGBA8 pixels or from graphics-layer textures) with a tint.
// - Text: FreeType glyphs in an R8 atlas that grows on demand; fonts may name a fallback
//   font for code points they lack. One measurement serves layout and drawing: advances come
//   from the unhinted font units, so they do not depend on the pixel size.
// - Global alpha multiplies every paint; push/pop keep transform, scissor and alpha.
// What it does not do:
// - The scissor is the axis-aligned bounding box of the transformed rectangle (exact for
//   translations and scales; a rotated scissor clips to its bounding box).
// - Text is laid out glyph by glyph (no shaping, no kerning); glyph quads stay upright under
//   a rotation.
// - Overlapping parts of one semi-transparent stroke (tight joins) blend twice.
// Every call belongs to the graphics layer's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace vg {

using Color = uint32_t;  // 0xAABBGGRR: red in the low byte

constexpr Color color_rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
constexpr uint8_t color_r(Color c) { return uint8_t(c); }
constexpr uint8_t color_g(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t color_b(Color c) { return uint8_t(c >> 16); }
constexpr uint8_t color_a(Color c) { return uint8_t(c >> 24); }
constexpr Color color_set_alpha(Color c, uint8_t a) { return (c & 0x00FFFFFFu) | (uint32_t(a) << 24); }

inline constexpr uint16_t kInvalid = UINT16_MAX;

#define VG_HANDLE(name)                              \
  struct name {                                      \
    uint16_t idx = kInvalid;                         \
    bool operator==(const name &) const = default;   \
  };                                                 \
  inline bool isValid(name h) { return h.idx != kInvalid; }
VG_HANDLE(FontHandle)
VG_HANDLE(ImageHandle)
VG_HANDLE(CommandListHandle)
VG_HANDLE(GradientHandle)      // valid within the command list that made it, until its reset
VG_HANDLE(ImagePatternHandle)  // likewise
#undef VG_HANDLE

// Fill flags: bit 0 concave (stencil-then-cover), bit 1 even-odd rule, bit 4 anti-aliased.
namespace FillFlags {
enum : uint32_t {
  Convex = 0x00,
  ConcaveNonZero = 0x01,
  ConcaveEvenOdd = 0x03,
  AA = 0x10,
  ConvexAA = Convex | AA,
  ConcaveNonZeroAA = ConcaveNonZero | AA,
  ConcaveEvenOddAA = ConcaveEvenOdd | AA,
};
}

enum class LineJoin : uint32_t { Miter = 0, Round = 1, Bevel = 2 };
enum class LineCap : uint32_t { Butt = 0, Round = 1, Square = 2 };

// Stroke flags: aa << 4 | cap << 2 | join.
constexpr uint32_t strokeFlags(LineCap cap, LineJoin join, bool aa) {
  return (aa ? 0x10u : 0u) | (uint32_t(cap) << 2) | uint32_t(join);
}
namespace StrokeFlags {
enum : uint32_t {
  ButtMiter = strokeFlags(LineCap::Butt, LineJoin::Miter, false),
  ButtMiterAA = strokeFlags(LineCap::Butt, LineJoin::Miter, true),
  ButtRoundAA = strokeFlags(LineCap::Butt, LineJoin::Round, true),
  ButtBevelAA = strokeFlags(LineCap::Butt, LineJoin::Bevel, true),
  RoundRoundAA = strokeFlags(LineCap::Round, LineJoin::Round, true),
  SquareMiterAA = strokeFlags(LineCap::Square, LineJoin::Miter, true),
};
}
constexpr float kMiterLimit = 10.0f;  // miter length / line width above which a miter bevels (Cairo's default)

// Arc direction in screen terms (y grows downwards): clockwise = growing angles.
enum class Winding : uint32_t { CW = 0, CCW = 1 };

// Text alignment: bits 0-1 horizontal, bits 2-3 vertical (relative to the given point).
namespace TextAlign {
enum : uint32_t {
  Left = 0, Center = 1, Right = 2,
  Top = 0 << 2, Middle = 1 << 2, Baseline = 2 << 2, Bottom = 3 << 2,
  HMask = 3, VMask = 3 << 2,
};
}

struct TextConfig {
  FontHandle font;
  float size = 16.0f;
  uint32_t align = TextAlign::Left | TextAlign::Baseline;
  Color color = 0xFFFFFFFFu;
};

namespace ImageFlags {
enum : uint32_t { None = 0, NearestFilter = 0x1, RepeatX = 0x2, RepeatY = 0x4 };
}

enum class Backend : uint8_t {
  Gpu,        // tessellates and draws through the graphics layer
  Recording,  // keeps the submitted commands (recordedLists), draws nothing
};

struct ContextConfig {
  Backend backend = Backend::Gpu;
  std::string shader_dir = "res/pelmora/shaders/glsl";
  uint16_t atlas_size = 512;       // first size of the glyph atlas (square)
  uint16_t max_atlas_size = 4096;  // it doubles on demand up to this
};

struct Context;

// Null with *error set when the shaders cannot be loaded.
Context *createContext(const ContextConfig &config, std::string *error = nullptr);
void destroyContext(Context *ctx);

// ---- Frame -------------------------------------------------------------------------------
// Opens a frame on `view` of width x height user units at `dpr` device pixels per unit.
void begin(Context *ctx, gfx::ViewId view, uint16_t width, uint16_t height, float dpr);
// Tessellates and draws the commands of the list, in order, from a fresh state (identity
// transform, no scissor, alpha 1). Lists submitted after another draw over it. A frame that
// submits the same lists as the last one (equal commands and text, same size and scale, no
// font or image made or deleted since, glyph atlas not emptied) draws the geometry kept from
// that frame instead.
void submitCommandList(Context *ctx, CommandListHandle list);
// Uploads the frame's geometry and glyphs and submits its draws to the view.
void end(Context *ctx);
// End of frame of the font system: a full atlas is emptied here, before the next frame.
void frame(Context *ctx);

// ---- Command lists -----------------------------------------------------------------------
CommandListHandle createCommandList(Context *ctx, uint32_t flags = 0);
void destroyCommandList(Context *ctx, CommandListHandle list);
void resetCommandList(Context *ctx, CommandListHandle list);

void clBeginPath(Context *ctx, CommandListHandle cl);
void clMoveTo(Context *ctx, CommandListHandle cl, float x, float y);
void clLineTo(Context *ctx, CommandListHandle cl, float x, float y);
void clCubicTo(Context *ctx, CommandListHandle cl, float c1x, float c1y, float c2x, float c2y,
               float x, float y);
void clQuadraticTo(Context *ctx, CommandListHandle cl, float cx, float cy, float x, float y);
// Angles in radians; a line joins the current point to the arc's start, as in Cairo.
void clArc(Context *ctx, CommandListHandle cl, float cx, float cy, float r, float a0, float a1,
           Winding dir);
void clRect(Context *ctx, CommandListHandle cl, float x, float y, float w, float h);
void clRoundedRect(Context *ctx, CommandListHandle cl, float x, float y, float w, float h,
                   float r);
// Radii of the top-left, top-right, bottom-right and bottom-left corners.
void clRoundedRectVarying(Context *ctx, CommandListHandle cl, float x, float y, float w, float h,
                          float rtl, float rtr, float rbr, float rbl);
void clCircle(Context *ctx, CommandListHandle cl, float cx, float cy, float r);
void clEllipse(Context *ctx, CommandListHandle cl, float cx, float cy, float rx, float ry);
void clPolyline(Context *ctx, CommandListHandle cl, const float *xy, uint32_t num_points);
void clClosePath(Context *ctx, CommandListHandle cl);

void clFillPath(Context *ctx, CommandListHandle cl, Color color, uint32_t fill_flags);
void clFillPath(Context *ctx, CommandListHandle cl, GradientHandle gradient, uint32_t fill_flags);
void clFillPath(Context *ctx, CommandListHandle cl, ImagePatternHandle pattern, Color tint,
                uint32_t fill_flags);
void clStrokePath(Context *ctx, CommandListHandle cl, Color color, float width,
                  uint32_t stroke_flags);
void clStrokePath(Context *ctx, CommandListHandle cl, GradientHandle gradient, float width,
                  uint32_t stroke_flags);
void clStrokePath(Context *ctx, CommandListHandle cl, ImagePatternHandle pattern, Color tint,
                  float width, uint32_t stroke_flags);

// Paints are given in the user space of the fill or stroke that uses them.
GradientHandle clCreateLinearGradient(Context *ctx, CommandListHandle cl, float sx, float sy,
                                      float ex, float ey, Color inner, Color outer);
// A linear gradient through `count` colours (2 to kMaxGradientStops) at even steps from the
// start point to the end point: a run of linear pieces in one paint, so the pieces of a track
// neither overlap nor leave seams.
constexpr uint32_t kMaxGradientStops = 128;
GradientHandle clCreateLinearGradient(Context *ctx, CommandListHandle cl, float sx, float sy,
                                      float ex, float ey, const Color *colors, uint32_t count);
GradientHandle clCreateRadialGradient(Context *ctx, CommandListHandle cl, float cx, float cy,
                                      float inner_radius, float outer_radius, Color inner,
                                      Color outer);
// A rounded rectangle blurred by `feather`: inner colour inside, outer colour outside.
GradientHandle clCreateBoxGradient(Context *ctx, CommandListHandle cl, float x, float y, float w,
                                   float h, float radius, float feather, Color inner, Color outer);
// The image spans (cx, cy) to (cx + w, cy + h), turned by `angle` radians about (cx, cy).
ImagePatternHandle clCreateImagePattern(Context *ctx, CommandListHandle cl, float cx, float cy,
                                        float w, float h, float angle, ImageHandle image);

void clPushState(Context *ctx, CommandListHandle cl);
void clPopState(Context *ctx, CommandListHandle cl);
void clResetScissor(Context *ctx, CommandListHandle cl);
void clSetScissor(Context *ctx, CommandListHandle cl, float x, float y, float w, float h);
void clIntersectScissor(Context *ctx, CommandListHandle cl, float x, float y, float w, float h);
void clTransformIdentity(Context *ctx, CommandListHandle cl);
void clTransformTranslate(Context *ctx, CommandListHandle cl, float x, float y);
void clTransformScale(Context *ctx, CommandListHandle cl, float x, float y);
void clTransformRotate(Context *ctx, CommandListHandle cl, float angle);
// m = {a, b, c, d, e, f}: x' = a x + c y + e, y' = b x + d y + f; applied before the current.
void clTransformMult(Context *ctx, CommandListHandle cl, const float m[6]);
void clSetGlobalAlpha(Context *ctx, CommandListHandle cl, float alpha);

void clText(Context *ctx, CommandListHandle cl, const TextConfig &config, float x, float y,
            const char *str, const char *end = nullptr);

// ---- Images ------------------------------------------------------------------------------
// rgba: width x height straight-alpha RGBA8 pixels, or null for a transparent image.
ImageHandle createImage(Context *ctx, uint16_t width, uint16_t height, uint32_t flags,
                        const uint8_t *rgba);
// An image over a texture of the graphics layer; the texture stays the caller's.
ImageHandle createImage(Context *ctx, uint32_t flags, gfx::TextureHandle texture);
bool updateImage(Context *ctx, ImageHandle image, uint16_t x, uint16_t y, uint16_t width,
                 uint16_t height, const uint8_t *rgba);
void deleteImage(Context *ctx, ImageHandle image);
bool isImageValid(Context *ctx, ImageHandle image);
bool getImageSize(Context *ctx, ImageHandle image, uint16_t *width, uint16_t *height);

// ---- Fonts and text ----------------------------------------------------------------------
// Loads a TrueType/OpenType font file under a name. Invalid handle (and *error) on failure.
FontHandle createFont(Context *ctx, const char *name, const std::string &path,
                      std::string *error = nullptr);
FontHandle getFontByName(Context *ctx, const char *name);
// Code points `font` lacks are taken from `fallback` (and then from its fallbacks).
bool addFallbackFont(Context *ctx, FontHandle font, FontHandle fallback);

// Code points of the text that neither the font nor its fallbacks have: they draw as the
// font's missing-glyph box (controls and spaces, which draw nothing, do not count).
uint32_t countMissingGlyphs(Context *ctx, FontHandle font, const char *str, const char *end = nullptr);

struct TextMetrics {
  float ascender = 0;   // above the baseline, positive
  float descender = 0;  // below the baseline, negative
  float line_height = 0;
};
TextMetrics getTextMetrics(Context *ctx, FontHandle font, float size);
// Advance width of the text at (x, y) with the config's font, size and alignment; `bounds`
// (if given) receives {xmin, ymin, xmax, ymax} of the line box. Invalid UTF-8 bytes measure as
// U+FFFD.
float measureText(Context *ctx, const TextConfig &config, float x, float y, const char *str,
                  const char *end = nullptr, float *bounds = nullptr);
// The caret positions of a text in one pass: positions[i] receives the advance of the text up
// to the end of the code point that holds byte i, equal to measureText of that prefix
// (`positions` has room for end - str values). Returns the advance of the whole text.
float measureTextPositions(Context *ctx, const TextConfig &config, const char *str, const char *end,
                           float *positions);

// ---- Recording back end ------------------------------------------------------------------
struct Command;
struct RecordedList {
  CommandListHandle list;
  std::vector<Command> commands;
  std::string text;  // the bytes that text commands and the colours of gradients point into
};
// The lists submitted since begin(), in order (Recording back end only).
const std::vector<RecordedList> &recordedLists(Context *ctx);
// The commands recorded so far in a list, and the text they point into.
const std::vector<Command> *getCommands(Context *ctx, CommandListHandle cl);
const std::string *getCommandText(Context *ctx, CommandListHandle cl);

// Counters of the last end(), for tests and benchmarks (draws: draw calls submitted; kept: the
// frame drew the last frame's geometry again).
struct FrameStats {
  uint32_t vertices = 0, indices = 0, draws = 0, glyphs = 0;
  uint16_t atlas_size = 0;
  bool kept = false;
};
FrameStats getFrameStats(Context *ctx);

}  // namespace vg
