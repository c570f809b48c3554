// The vector-graphics context: command lists, their execution into meshes and draw calls, the
// GPU submission through the graphics layer, images and fonts.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/vg/command.h"
#include "platform/vg/font_system.h"
#include "platform/vg/tessellate.h"
#include "platform/vg/vg.h"

namespace vg {

using detail::Mesh;
using detail::Vec2;
using detail::Xform;

namespace {

struct ListData {
  std::vector<Command> commands;
  std::string text;
  uint16_t gradients = 0, patterns = 0;
  bool alive = false;
};

struct ImageData {
  gfx::TextureHandle texture;
  uint16_t width = 0, height = 0;
  uint32_t flags = 0;
  bool owned = false, alive = false;
};

enum class Stencil : uint8_t { None, WriteNonZero, WriteEvenOdd, Outside, Inside };

// A paint as the vertex shader reads it from the frame's paint buffer: two rows of the
// device-to-paint transform (type in the first row's w), the two colours and the extent.
struct PaintData {
  float mat[8] = {};
  float inner[4] = {}, outer[4] = {};
  float extent[4] = {};
};
static_assert(sizeof(PaintData) == 80);

enum class Program : uint8_t { Solid, Shape, Text, Gradient, Image };

struct Box {  // device pixels
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool overlaps(const Box &o) const { return o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1; }
  void add(const Box &o) {
    x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
  }
};

// Draws that share a program, texture, stencil pass and scissor go in one batch, one draw
// call. A draw joins an earlier batch of its kind when it overlaps none of the batches drawn
// after that one (so the picture is the same as in submission order).

// A batch takes no more draws once it holds this many vertices (the last draw may pass it).
// Mesa's llvmpipe keeps a draw's shaded vertices in one block, 16 bytes per output (position
// included); a block past malloc's 128 KiB is mapped and unmapped on every draw (measured: 20
// times the page faults and twice the GPU time of the frame), so a batch stays below about
// 96 KiB of them: fewer, larger draws where the program has few outputs.
constexpr size_t kShadedVertexBudget = 96 * 1024;

// Outputs of each program's vertex shader, the position included.
constexpr size_t shaded_slots(Program p) {
  switch (p) {
    case Program::Solid: return 3;
    case Program::Text: return 4;
    case Program::Shape: return 5;
    case Program::Gradient:
    case Program::Image: return 12;
  }
  return 12;
}

struct Batch {
  Program program = Program::Solid;
  Stencil stencil = Stencil::None;
  uint16_t image = kInvalid;
  uint16_t scissor[4] = {0, 0, 0, 0};  // width 0: none
  Box bounds;               // of all its draws
  std::vector<Box> boxes;   // of each draw
  Mesh mesh;  // indices from the batch's first vertex
  uint32_t first_vertex = 0, first_index = 0;  // in the frame's buffers, once end() laid them out

  // Whether it takes no further draw.
  bool full() const { return mesh.vertices.size() * shaded_slots(program) * 16 >= kShadedVertexBudget; }
  bool same_kind(const Batch &o) const {
    return program == o.program && stencil == Stencil::None && o.stencil == Stencil::None &&
           image == o.image && std::equal(scissor, scissor + 4, o.scissor);
  }
  // Whether a draw in `b` may cover one of this batch's; past `budget` box tests it may.
  bool overlaps(const Box &b, size_t &budget) const {
    if (!bounds.overlaps(b)) return false;
    if (boxes.size() > budget) return true;
    budget -= boxes.size();
    for (const Box &d : boxes)
      if (d.overlaps(b)) return true;
    return false;
  }
};

constexpr float kPi = 3.14159265358979f;

// How many batches back a draw looks for one to join, and how many boxes of draws it tests on
// the way: they bound the cost of batching.
constexpr size_t kBatchLookback = 32, kOverlapTests = 256;

struct State {
  Xform xf;
  bool has_scissor = false;
  float scissor[4] = {0, 0, 0, 0};  // device pixels: x0, y0, x1, y1
  float alpha = 1.0f;
};

// A rectangle, rounded rectangle, ellipse or arc that is the whole current path, kept as it was
// given: a fill or stroke draws it as one quad whose fragments measure their distance to it.
// It becomes points of the path only when the path grows or a draw cannot use the quad.
struct ShapeDef {
  bool valid = false;
  bool ellipse = false;
  bool arc = false;                  // an arc that starts the path: only its stroke is a quad
  float x = 0, y = 0, w = 0, h = 0;  // ellipse: centre and radii; arc: centre and radius
  float radii[4] = {};               // top left, top right, bottom right, bottom left
  float a0 = 0, a1 = 0;              // arc: its angles, in the direction of `winding`
  Winding winding = Winding::CW;
  Xform xf;
};

// A paint as a command list defines it, before a fill gives it a transform.
struct PaintDef {
  int type = 0;  // 0 linear, 1 radial, 2 box, 3 image, 4 linear through evenly spaced stops
  Xform user_to_paint;
  Color inner = 0, outer = 0;
  float extent[4] = {};
  uint16_t image = kInvalid;
  const char *stops = nullptr;  // type 4: the colours, in the executed list's text
  uint32_t stop_count = 0;
};

void to_rgba(Color c, float out[4]) {
  out[0] = float(color_r(c)) / 255.0f;
  out[1] = float(color_g(c)) / 255.0f;
  out[2] = float(color_b(c)) / 255.0f;
  out[3] = float(color_a(c)) / 255.0f;
}

bool read_file(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return !out.empty();
}

}  // namespace

struct Context {
  ContextConfig config;
  detail::FontSystem fonts;
  std::vector<ListData> lists;
  std::vector<ImageData> images;
  std::vector<RecordedList> recorded;

  // Frame.
  gfx::ViewId view = 0;
  float width = 0, height = 0, dpr = 1;
  bool in_frame = false;
  Mesh mesh;  // one draw, while it is tessellated
  std::vector<Batch> batches;  // the first `num_batches` are this frame's; the rest keep storage
  size_t num_batches = 0;
  std::vector<PaintData> paints;
  FrameStats stats, last_stats;

  // Geometry kept between frames: a frame that submits the same lists (equal commands and
  // text) at the same size and scale as the last one drawn, with the same fonts and images,
  // draws that frame's batches again, without tessellating or uploading anything.
  struct Kept {
    std::vector<RecordedList> lists;  // the first `count` are what the last drawn frame submitted
    size_t count = 0;
    float width = 0, height = 0, dpr = 0;
    uint64_t generation = 0;
    bool valid = false;
  } kept;
  uint64_t generation = 0;  // of fonts and images: bumped when one changes
  size_t matched = 0;       // lists of this frame equal to the kept frame's, so far
  bool diverged = true;     // this frame is tessellated anew

  // Execution scratch.
  detail::PathBuilder builder;
  ShapeDef shape;        // the current path, while it is one shape
  bool path_empty = true;  // no path command since the last begin path
  std::vector<State> stack;
  std::vector<PaintDef> gradients, patterns;

  // GPU objects.
  gfx::ProgramHandle solid_program, shape_program, text_program, gradient_program, image_program;
  gfx::UniformHandle u_view_size, s_atlas, s_image;
  gfx::TextureHandle atlas;
  // Made once and grown by doubling, never made anew for a frame.
  gfx::DynamicVertexBufferHandle vb, paint_buffer;
  gfx::DynamicIndexBufferHandle ib;
  uint32_t vb_capacity = 0, ib_capacity = 0, paint_capacity = 0;
  gfx::VertexLayout layout, paint_layout;

  explicit Context(const ContextConfig &c) : config(c), fonts(c.atlas_size, c.max_atlas_size) {}
  bool gpu() const { return config.backend == Backend::Gpu; }

  ListData *list(CommandListHandle h) {
    return h.idx < lists.size() && lists[h.idx].alive ? &lists[h.idx] : nullptr;
  }
  ImageData *image(uint16_t idx) {
    return idx < images.size() && images[idx].alive ? &images[idx] : nullptr;
  }
};

namespace {

gfx::ShaderHandle load_shader(const Context &ctx, const char *name, std::string *error) {
  std::string text;
  const std::string path = ctx.config.shader_dir + "/" + name;
  if (!read_file(path, text)) {
    if (error) *error = "cannot read shader " + path;
    return {};
  }
  gfx::ShaderHandle h = gfx::createShader(gfx::copy(text.data(), uint32_t(text.size())));
  if (!gfx::isValid(h) && error) *error = "cannot compile shader " + path;
  return h;
}

bool create_gpu_objects(Context &ctx, std::string *error) {
  ctx.layout.begin()
      .add(gfx::Attrib::Position, 2, gfx::AttribType::Float)
      .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
      .add(gfx::Attrib::Color0, 4, gfx::AttribType::Uint8, true)
      .add(gfx::Attrib::TexCoord1, 2, gfx::AttribType::Float)
      .end();
  ctx.paint_layout.begin().add(gfx::Attrib::Position, 4, gfx::AttribType::Float).end();
  auto program = [&](const char *vs_name, const char *fs_name) {
    const gfx::ShaderHandle vs = load_shader(ctx, vs_name, error);
    const gfx::ShaderHandle fs = gfx::isValid(vs) ? load_shader(ctx, fs_name, error) : gfx::ShaderHandle{};
    if (!gfx::isValid(fs)) {
      if (gfx::isValid(vs)) gfx::destroy(vs);
      return gfx::ProgramHandle{};
    }
    return gfx::createProgram(vs, fs, true);
  };
  ctx.solid_program = program("vg_solid.vert", "vg_solid.frag");
  ctx.shape_program = program("vg_shape.vert", "vg_shape.frag");
  ctx.text_program = program("vg.vert", "vg_text.frag");
  ctx.gradient_program = program("vg_paint.vert", "vg_gradient.frag");
  ctx.image_program = program("vg_paint.vert", "vg_image.frag");
  if (!gfx::isValid(ctx.solid_program) || !gfx::isValid(ctx.shape_program) || !gfx::isValid(ctx.text_program) ||
      !gfx::isValid(ctx.gradient_program) || !gfx::isValid(ctx.image_program)) {
    if (error && error->empty()) *error = "cannot link the vector-graphics programs";
    return false;
  }
  ctx.u_view_size = gfx::createUniform("u_vgViewSize", gfx::UniformType::Vec4);
  ctx.s_atlas = gfx::createUniform("s_atlas", gfx::UniformType::Sampler);
  ctx.s_image = gfx::createUniform("s_image", gfx::UniformType::Sampler);
  return true;
}

void destroy_gpu_objects(Context &ctx) {
  if (!gfx::getCaps()) return;  // the graphics layer is gone and took everything with it
  for (gfx::ProgramHandle p :
       {ctx.solid_program, ctx.shape_program, ctx.text_program, ctx.gradient_program, ctx.image_program})
    if (gfx::isValid(p)) gfx::destroy(p);
  for (gfx::UniformHandle u : {ctx.u_view_size, ctx.s_atlas, ctx.s_image})
    if (gfx::isValid(u)) gfx::destroy(u);
  if (gfx::isValid(ctx.atlas)) gfx::destroy(ctx.atlas);
  if (gfx::isValid(ctx.vb)) gfx::destroy(ctx.vb);
  if (gfx::isValid(ctx.ib)) gfx::destroy(ctx.ib);
  if (gfx::isValid(ctx.paint_buffer)) gfx::destroy(ctx.paint_buffer);
  for (ImageData &img : ctx.images)
    if (img.alive && img.owned && gfx::isValid(img.texture)) gfx::destroy(img.texture);
}

uint64_t sampler_flags(uint32_t image_flags) {
  uint64_t f = 0;
  f |= (image_flags & ImageFlags::RepeatX) ? 0 : gfx::SAMPLER_U_CLAMP;
  f |= (image_flags & ImageFlags::RepeatY) ? 0 : gfx::SAMPLER_V_CLAMP;
  if (image_flags & ImageFlags::NearestFilter) f |= gfx::SAMPLER_MIN_POINT | gfx::SAMPLER_MAG_POINT;
  return f | gfx::SAMPLER_MIP_POINT;
}

Command &push(Context *ctx, CommandListHandle cl, CommandType type) {
  static Command sink;
  ListData *l = ctx->list(cl);
  if (!l) {
    sink = Command{};
    return sink;
  }
  l->commands.push_back(Command{});
  Command &c = l->commands.back();
  // Every byte known, padding too: frames compare their lists byte for byte.
  std::memset(static_cast<void *>(&c), 0, sizeof c);
  c.handle = kInvalid;
  c.type = type;
  return c;
}

void push_f(Context *ctx, CommandListHandle cl, CommandType type, std::initializer_list<float> f) {
  Command &c = push(ctx, cl, type);
  std::copy(f.begin(), f.end(), c.f);
}

// ---- Execution ---------------------------------------------------------------------------

State &top(Context &ctx) { return ctx.stack.back(); }

bool scissor_empty(const State &s) {
  return s.has_scissor && (s.scissor[2] - s.scissor[0] < 0.5f || s.scissor[3] - s.scissor[1] < 0.5f);
}

void scissor_of(const State &s, uint16_t out[4]) {
  if (!s.has_scissor) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const float x0 = std::max(0.0f, std::round(s.scissor[0])), y0 = std::max(0.0f, std::round(s.scissor[1]));
  const float x1 = std::min(65535.0f, std::round(s.scissor[2])), y1 = std::min(65535.0f, std::round(s.scissor[3]));
  out[0] = uint16_t(x0);
  out[1] = uint16_t(y0);
  out[2] = uint16_t(std::max(0.0f, x1 - x0));
  out[3] = uint16_t(std::max(0.0f, y1 - y0));
}

void set_scissor(State &s, float x, float y, float w, float h, bool intersect) {
  const Vec2 c[4] = {s.xf.apply({x, y}), s.xf.apply({x + w, y}), s.xf.apply({x + w, y + h}),
                     s.xf.apply({x, y + h})};
  float r[4] = {c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Vec2 &p : c) {
    r[0] = std::min(r[0], p.x), r[1] = std::min(r[1], p.y);
    r[2] = std::max(r[2], p.x), r[3] = std::max(r[3], p.y);
  }
  if (intersect && s.has_scissor) {
    r[0] = std::max(r[0], s.scissor[0]), r[1] = std::max(r[1], s.scissor[1]);
    r[2] = std::min(r[2], s.scissor[2]), r[3] = std::min(r[3], s.scissor[3]);
  }
  std::copy(r, r + 4, s.scissor);
  s.has_scissor = true;
}

Batch &new_batch(Context &ctx, const Batch &kind) {
  if (ctx.num_batches == ctx.batches.size()) ctx.batches.emplace_back();
  Batch &b = ctx.batches[ctx.num_batches++];
  Mesh storage = std::move(b.mesh);
  std::vector<Box> boxes = std::move(b.boxes);
  b = kind;
  b.mesh = std::move(storage);
  b.mesh.vertices.clear();
  b.mesh.indices.clear();
  b.boxes = std::move(boxes);
  b.boxes.clear();
  return b;
}

// Moves the tessellated draw (its indices from `first` on) into a batch of `kind`, joining an
// earlier one when the draw's bounds allow. The draw's vertices stay for further parts.
void add_draw(Context &ctx, const Batch &kind, size_t first = 0) {
  const Mesh &mesh = ctx.mesh;
  if (mesh.indices.size() <= first) return;
  Box b;
  for (const detail::Vertex &p : mesh.vertices) {
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  Batch *target = nullptr;
  if (kind.stencil == Stencil::None) {
    const size_t stop = ctx.num_batches > kBatchLookback ? ctx.num_batches - kBatchLookback : 0;
    size_t budget = kOverlapTests;
    for (size_t i = ctx.num_batches; i-- > stop;) {
      Batch &c = ctx.batches[i];
      if (c.same_kind(kind) && !c.full()) {
        target = &c;
        break;
      }
      if (c.overlaps(b, budget)) break;
    }
  }
  if (!target) target = &new_batch(ctx, kind);
  target->bounds.add(b);
  target->boxes.push_back(b);
  Mesh &to = target->mesh;
  const uint32_t offset = to.base();
  to.vertices.insert(to.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  const size_t at = to.indices.size();
  to.indices.resize(at + (mesh.indices.size() - first));
  uint32_t *out = to.indices.data() + at;
  for (size_t i = first; i < mesh.indices.size(); ++i) *out++ = mesh.indices[i] + offset;
}

// Where a draw is tessellated: straight into the last batch when that is of its kind (a draw
// may always join the batch drawn just before it), else into the scratch mesh for add_draw.
struct DrawTarget {
  Batch *batch = nullptr;
  uint32_t first_vertex = 0;
};

Mesh &scratch_mesh(Context &ctx) {
  ctx.mesh.vertices.clear();
  ctx.mesh.indices.clear();
  return ctx.mesh;
}

Mesh &draw_mesh(Context &ctx, const Batch &kind, DrawTarget &t) {
  if (ctx.num_batches > 0) {
    Batch *last = &ctx.batches[ctx.num_batches - 1];
    if (last->same_kind(kind)) {
      // A full batch of the kind just drawn: the next one follows it.
      if (last->full()) last = &new_batch(ctx, kind);
      t = {last, last->mesh.base()};
      return last->mesh;
    }
  }
  t = {};
  return scratch_mesh(ctx);
}

void finish_draw(Context &ctx, const Batch &kind, const DrawTarget &t) {
  if (!t.batch) {
    add_draw(ctx, kind);
    return;
  }
  const Mesh &mesh = t.batch->mesh;
  if (mesh.base() == t.first_vertex) return;
  Box b;
  for (size_t v = t.first_vertex; v < mesh.vertices.size(); ++v) {
    const detail::Vertex &p = mesh.vertices[v];
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  t.batch->bounds.add(b);
  t.batch->boxes.push_back(b);
}

// Paint of a gradient or pattern for the current transform; its index goes into the
// vertices' first texture coordinate.
uint32_t make_paint(Context &ctx, const PaintDef &def) {
  PaintData p;
  const Xform m = def.user_to_paint.times(top(ctx).xf.inverse());
  p.mat[0] = m.m[0], p.mat[1] = m.m[2], p.mat[2] = m.m[4], p.mat[3] = float(def.type);
  p.mat[4] = m.m[1], p.mat[5] = m.m[3], p.mat[6] = m.m[5];
  to_rgba(def.inner, p.inner);
  to_rgba(def.outer, p.outer);
  std::copy(def.extent, def.extent + 4, p.extent);
  ctx.paints.push_back(p);
  const uint32_t index = uint32_t(ctx.paints.size() - 1);
  if (def.type == 4) {
    // The stops follow the paint, one vec4 each, five to a record.
    ctx.paints.back().extent[0] = float(def.stop_count);
    const size_t first = ctx.paints.size();
    ctx.paints.resize(first + (def.stop_count + 4) / 5);
    auto *out = reinterpret_cast<unsigned char *>(ctx.paints.data() + first);
    for (uint32_t i = 0; i < def.stop_count; ++i) {
      Color c;
      float rgba[4];
      std::memcpy(&c, def.stops + 4 * i, 4);
      to_rgba(c, rgba);
      std::memcpy(out + sizeof rgba * i, rgba, sizeof rgba);
    }
  }
  return index;
}

// Turns a kept shape into points of the path, as the builder would have made them.
void materialize_shape(Context &ctx) {
  ShapeDef &sh = ctx.shape;
  if (!sh.valid) return;
  sh.valid = false;
  ctx.builder.set_transform(sh.xf);
  if (sh.arc)
    ctx.builder.arc({sh.x, sh.y}, sh.w, sh.a0, sh.a1, sh.winding);
  else if (sh.ellipse)
    ctx.builder.ellipse({sh.x, sh.y}, sh.w, sh.h);
  else
    ctx.builder.rounded_rect(sh.x, sh.y, sh.w, sh.h, sh.radii[0], sh.radii[1], sh.radii[2], sh.radii[3]);
  ctx.builder.set_transform(top(ctx).xf);
}

// A path command: the path is no longer (only) a kept shape.
void path_grows(Context &ctx) {
  materialize_shape(ctx);
  ctx.path_empty = false;
}

// A shape command: kept as a shape when it starts the path, else added to the path.
void add_shape(Context &ctx, const ShapeDef &def) {
  if (ctx.path_empty && !ctx.shape.valid) {
    ctx.shape = def;
    ctx.shape.xf = top(ctx).xf;
    ctx.shape.valid = true;
    return;
  }
  path_grows(ctx);
  ShapeDef d = def;
  d.xf = top(ctx).xf;
  d.valid = true;
  ctx.shape = d;
  materialize_shape(ctx);
}

// Draws the kept shape as one quad; false (drawing nothing) when it needs the path: no
// anti-aliasing, an image pattern, a transform that is not a similarity, a bevel join at a
// sharp corner, an ellipse's stroke, a rounded rectangle of negative size, an arc's fill or
// square caps.
bool draw_shape(Context &ctx, bool fill, uint32_t flags, float width, Color color, const PaintDef *paint) {
  const ShapeDef &sh = ctx.shape;
  if (!sh.valid || !(flags & FillFlags::AA) || (paint && paint->type == 3)) return false;
  const float *m = sh.xf.m;
  const float ax = m[0] * m[0] + m[1] * m[1], ay = m[2] * m[2] + m[3] * m[3], axy = m[0] * m[2] + m[1] * m[3];
  const float k2 = std::max(ax, ay);
  if (!(k2 > 1e-12f) || std::fabs(ax - ay) > 1e-4f * k2 || std::fabs(axy) > 1e-4f * k2) return false;
  const float k = std::sqrt(k2);
  float hx, hy, cx, cy, radii[4] = {0, 0, 0, 0};
  float kind = fill ? 1.0f : 0.0f;
  float turn = 0;             // of the shape's own frame against user space (arcs)
  float box[4] = {0, 0, 0, 0};  // an arc's bounds in user units, about its centre
  if (sh.arc) {
    // A stroke with butt or round caps: a band about the circle within the swept angles.
    const LineCap cap = LineCap((flags >> 2) & 3);
    if (fill || cap == LineCap::Square) return false;
    const float sweep = detail::arc_sweep(sh.a0, sh.a1, sh.winding);
    const float phi = std::min(std::fabs(sweep), 2 * kPi) * 0.5f;
    turn = sh.a0 + sweep * 0.5f;  // the frame's +x halves the arc
    cx = sh.x, cy = sh.y, hx = sh.w * k, hy = 0;
    radii[0] = std::cos(phi), radii[1] = std::sin(phi);  // the end, for the fragments
    kind = cap == LineCap::Round ? 4.0f : 3.0f;
    // Bounds of the centre line: its ends and the axis points it passes.
    const float r = sh.w;
    box[0] = box[1] = 1e30f, box[2] = box[3] = -1e30f;
    auto add = [&](float a) {
      const float px = r * std::cos(a), py = r * std::sin(a);
      box[0] = std::min(box[0], px), box[1] = std::min(box[1], py);
      box[2] = std::max(box[2], px), box[3] = std::max(box[3], py);
    };
    const float lo = std::min(sh.a0, sh.a0 + sweep), hi = std::max(sh.a0, sh.a0 + sweep);
    add(lo), add(hi);
    for (float a = std::ceil(lo / (0.5f * kPi)) * (0.5f * kPi); a < hi; a += 0.5f * kPi) add(a);
  } else if (sh.ellipse) {
    if (!(sh.w > 0 && sh.h > 0)) return false;
    if (!fill && sh.w != sh.h) return false;
    cx = sh.x, cy = sh.y, hx = sh.w * k, hy = sh.h * k;
    kind = 2.0f;
    if (!fill) {  // a circle's stroke: a round box of its radius
      kind = 0.0f;
      radii[0] = radii[1] = radii[2] = radii[3] = hx;
    }
  } else {
    if (sh.w == 0 || sh.h == 0) return false;
    cx = sh.x + sh.w * 0.5f, cy = sh.y + sh.h * 0.5f;
    hx = std::fabs(sh.w) * 0.5f * k, hy = std::fabs(sh.h) * 0.5f * k;
    // As the builder: radii clamped to half the shorter side, below 0.1 units a sharp corner.
    const float limit = std::min(std::fabs(sh.w), std::fabs(sh.h)) * 0.5f;
    bool sharp = false;
    for (int i = 0; i < 4; ++i) {
      const float r = std::clamp(sh.radii[i], 0.0f, limit);
      radii[i] = r < 0.1f ? 0.0f : r * k;
      sharp |= radii[i] == 0.0f;
    }
    // The builder places the arcs of a rounded rectangle of negative size as given; keep that.
    if ((sh.w < 0 || sh.h < 0) && !(radii[0] == 0 && radii[1] == 0 && radii[2] == 0 && radii[3] == 0))
      return false;
    if (!fill) {
      const LineJoin join = LineJoin(flags & 3);
      if (sharp && join == LineJoin::Bevel) return false;
      kind = join == LineJoin::Miter ? 1.0f : 0.0f;
    }
  }
  const State &s = top(ctx);
  if (scissor_empty(s)) return true;
  float half = 0;  // of the stroke, device pixels
  Color c = detail::scale_alpha(color, s.alpha);
  if (!fill) {
    if (!(width > 0.0f)) return true;
    half = width * k * 0.5f;
  }
  Batch kind_of;
  scissor_of(s, kind_of.scissor);
  kind_of.program = paint ? Program::Gradient : Program::Shape;
  // The shape's record: device pixels to its frame, then its extent and corners.
  PaintData rec;
  const Xform to_local =
      Xform::scaling(k, k).times(Xform::rotate(-turn)).times(Xform::translate(-cx, -cy)).times(sh.xf.inverse());
  rec.mat[0] = to_local.m[0], rec.mat[1] = to_local.m[2], rec.mat[2] = to_local.m[4];
  rec.mat[4] = to_local.m[1], rec.mat[5] = to_local.m[3], rec.mat[6] = to_local.m[5];
  rec.inner[0] = hx, rec.inner[1] = hy, rec.inner[2] = half, rec.inner[3] = kind;
  std::copy(radii, radii + 4, rec.outer);
  const float paint_index = paint ? float(make_paint(ctx, *paint)) : detail::kWhiteTexel;
  ctx.paints.push_back(rec);
  const float record = float(ctx.paints.size() - 1);
  DrawTarget target;
  Mesh &mesh = draw_mesh(ctx, kind_of, target);
  // The quad reaches half a pixel past the edge, where the ramp ends (and a little more).
  const float reach = half + 0.5f + 1.0f / 16.0f;
  const uint32_t base = mesh.base();
  Vec2 corners[4];
  if (sh.arc) {
    const float e = reach / k;
    const float x0 = cx + box[0] - e, y0 = cy + box[1] - e, x1 = cx + box[2] + e, y1 = cy + box[3] + e;
    corners[0] = {x0, y0}, corners[1] = {x1, y0}, corners[2] = {x1, y1}, corners[3] = {x0, y1};
  } else {
    const float ex = (hx + reach) / k, ey = (hy + reach) / k;
    corners[0] = {cx - ex, cy - ey}, corners[1] = {cx + ex, cy - ey}, corners[2] = {cx + ex, cy + ey},
    corners[3] = {cx - ex, cy + ey};
  }
  for (const Vec2 &u : corners) {
    const Vec2 d = sh.xf.apply(u);
    mesh.vertices.push_back({d.x, d.y, paint_index, detail::kWhiteTexel, c, record, -1.0f});
  }
  mesh.quad(base, base + 1, base + 2, base + 3);
  finish_draw(ctx, kind_of, target);
  return true;
}

// Fills or strokes the current path with a colour (paint null) or a paint.
void draw_path(Context &ctx, bool fill, uint32_t flags, float width, Color color,
               const PaintDef *paint) {
  if (draw_shape(ctx, fill, flags, width, color, paint)) return;
  materialize_shape(ctx);
  const State &s = top(ctx);
  if (scissor_empty(s)) return;
  detail::Path &path = ctx.builder.path();
  detail::clean_path(path);
  if (path.subpaths.empty()) return;
  Batch kind;
  scissor_of(s, kind.scissor);
  if (paint) {
    kind.program = paint->type == 3 ? Program::Image : Program::Gradient;
    if (paint->type == 3) kind.image = paint->image;
  }
  const Color c = detail::scale_alpha(color, s.alpha);
  const bool aa = (flags & FillFlags::AA) != 0;
  const bool concave = fill && (flags & FillFlags::ConcaveNonZero);
  DrawTarget target;
  // A concave fill may need stencil passes, known only once it is tessellated.
  Mesh &mesh = concave ? scratch_mesh(ctx) : draw_mesh(ctx, kind, target);
  detail::ConcaveFill f;
  bool stencil = false;
  if (!fill)
    detail::stroke(path, c, width * s.xf.scale(), LineCap((flags >> 2) & 3), LineJoin(flags & 3), aa, mesh);
  else if (!concave)
    detail::fill_convex(path, c, aa, mesh);
  else if (!detail::fill_simple_concave(path, c, aa, mesh)) {
    f = detail::fill_concave(path, c, aa, (flags & 2) != 0, mesh);
    if (f.stencil_count == 0) return;
    stencil = true;
  }
  if (paint) {
    const float index = float(make_paint(ctx, *paint));
    for (size_t v = target.first_vertex; v < mesh.vertices.size(); ++v) mesh.vertices[v].u = index;
  }
  if (!stencil) {
    finish_draw(ctx, kind, target);
    return;
  }
  // The parts in order, each its own batch, taken from the back of the indices.
  const std::vector<uint32_t> all = mesh.indices;
  const std::pair<Stencil, std::pair<uint32_t, uint32_t>> parts[] = {
      {(flags & 2) ? Stencil::WriteEvenOdd : Stencil::WriteNonZero, {f.stencil_first, f.stencil_count}},
      {Stencil::Outside, {f.outer_first, f.outer_count}},
      {Stencil::Inside, {f.inner_first, f.inner_count}},
      {Stencil::Inside, {f.cover_first, f.cover_count}}};
  for (const auto &[pass, range] : parts) {
    if (range.second == 0) continue;
    kind.stencil = pass;
    mesh.indices.assign(all.begin() + range.first, all.begin() + range.first + range.second);
    add_draw(ctx, kind);
  }
}

void draw_text(Context &ctx, const Command &c, const std::string &text) {
  const State &s = top(ctx);
  if (scissor_empty(s) || !ctx.fonts.valid(c.handle)) return;
  const char *str = text.data() + c.text_offset, *end = str + c.text_length;
  const float size = c.f[2];
  float x = c.f[0], y = c.f[1];
  const uint32_t h = c.flags & TextAlign::HMask, v = c.flags & TextAlign::VMask;
  if (h != TextAlign::Left) {
    const float w = ctx.fonts.advance(c.handle, size, str, end);
    x -= h == TextAlign::Center ? w * 0.5f : w;
  }
  const TextMetrics m = ctx.fonts.metrics(c.handle, size);
  if (v == TextAlign::Top) y += m.ascender;
  else if (v == TextAlign::Middle) y += (m.ascender + m.descender) * 0.5f;
  else if (v == TextAlign::Bottom) y += m.descender;
  Batch kind;
  kind.program = Program::Text;
  scissor_of(s, kind.scissor);
  DrawTarget target;
  Mesh &mesh = draw_mesh(ctx, kind, target);
  ctx.stats.glyphs += ctx.fonts.layout(c.handle, size, s.xf.scale(), s.xf.apply({x, y}),
                                       detail::scale_alpha(c.color, s.alpha), str, end, mesh);
  finish_draw(ctx, kind, target);
}

void execute(Context &ctx, const std::vector<Command> &commands, const std::string &text) {
  ctx.stack.assign(1, State{});
  top(ctx).xf = Xform::scaling(ctx.dpr, ctx.dpr);
  ctx.builder.begin(top(ctx).xf);
  ctx.shape.valid = false;
  ctx.path_empty = true;
  ctx.gradients.clear();
  ctx.patterns.clear();
  for (const Command &c : commands) {
    const float *f = c.f;
    State &s = top(ctx);
    switch (c.type) {
      case CommandType::BeginPath:
        ctx.builder.begin(s.xf);
        ctx.shape.valid = false;
        ctx.path_empty = true;
        break;
      case CommandType::MoveTo: path_grows(ctx), ctx.builder.move_to({f[0], f[1]}); break;
      case CommandType::LineTo: path_grows(ctx), ctx.builder.line_to({f[0], f[1]}); break;
      case CommandType::CubicTo:
        path_grows(ctx), ctx.builder.cubic_to({f[0], f[1]}, {f[2], f[3]}, {f[4], f[5]});
        break;
      case CommandType::QuadraticTo: path_grows(ctx), ctx.builder.quadratic_to({f[0], f[1]}, {f[2], f[3]}); break;
      case CommandType::Arc:
        if (ctx.path_empty && !ctx.shape.valid && f[2] > 0) {
          ctx.shape = {.arc = true, .x = f[0], .y = f[1], .w = f[2], .a0 = f[3], .a1 = f[4],
                       .winding = Winding(c.flags), .xf = s.xf};
          ctx.shape.valid = true;
          ctx.path_empty = false;  // the arc's end is the current point of what follows
        } else {
          path_grows(ctx), ctx.builder.arc({f[0], f[1]}, f[2], f[3], f[4], Winding(c.flags));
        }
        break;
      case CommandType::Rect: add_shape(ctx, {.x = f[0], .y = f[1], .w = f[2], .h = f[3]}); break;
      case CommandType::RoundedRect:
        add_shape(ctx, {.x = f[0], .y = f[1], .w = f[2], .h = f[3], .radii = {f[4], f[4], f[4], f[4]}});
        break;
      case CommandType::RoundedRectVarying:
        add_shape(ctx, {.x = f[0], .y = f[1], .w = f[2], .h = f[3], .radii = {f[4], f[5], f[6], f[7]}});
        break;
      case CommandType::Circle:
        add_shape(ctx, {.ellipse = true, .x = f[0], .y = f[1], .w = f[2], .h = f[2]});
        break;
      case CommandType::Ellipse:
        add_shape(ctx, {.ellipse = true, .x = f[0], .y = f[1], .w = f[2], .h = f[3]});
        break;
      case CommandType::ClosePath: path_grows(ctx), ctx.builder.close(); break;
      case CommandType::FillColor: draw_path(ctx, true, c.flags, 0, c.color, nullptr); break;
      case CommandType::StrokeColor: draw_path(ctx, false, c.flags, f[0], c.color, nullptr); break;
      case CommandType::FillGradient:
      case CommandType::StrokeGradient:
        if (c.handle < ctx.gradients.size())
          draw_path(ctx, c.type == CommandType::FillGradient, c.flags, f[0], 0xFFFFFFFFu,
                    &ctx.gradients[c.handle]);
        break;
      case CommandType::FillImagePattern:
      case CommandType::StrokeImagePattern:
        if (c.handle < ctx.patterns.size() && ctx.image(ctx.patterns[c.handle].image)) {
          PaintDef p = ctx.patterns[c.handle];
          p.inner = c.color;  // the tint
          draw_path(ctx, c.type == CommandType::FillImagePattern, c.flags, f[0], 0xFFFFFFFFu, &p);
        }
        break;
      case CommandType::LinearGradient: {
        PaintDef p;
        p.type = 0;
        const float dx = f[2] - f[0], dy = f[3] - f[1], l2 = std::max(dx * dx + dy * dy, 1e-12f);
        p.user_to_paint = {{dx / l2, -dy / l2, dy / l2, dx / l2, -(f[0] * dx + f[1] * dy) / l2,
                            (f[0] * dy - f[1] * dx) / l2}};
        p.inner = c.color, p.outer = c.color2;
        ctx.gradients.push_back(p);
        break;
      }
      case CommandType::LinearGradientStops: {
        PaintDef p;
        p.type = 4;
        const float dx = f[2] - f[0], dy = f[3] - f[1], l2 = std::max(dx * dx + dy * dy, 1e-12f);
        p.user_to_paint = {{dx / l2, -dy / l2, dy / l2, dx / l2, -(f[0] * dx + f[1] * dy) / l2,
                            (f[0] * dy - f[1] * dx) / l2}};
        p.inner = c.color, p.outer = c.color2;
        p.stops = text.data() + c.text_offset;
        p.stop_count = c.text_length / 4;
        ctx.gradients.push_back(p);
        break;
      }
      case CommandType::RadialGradient: {
        PaintDef p;
        p.type = 1;
        p.user_to_paint = Xform::translate(-f[0], -f[1]);
        p.extent[0] = f[2], p.extent[1] = f[3];
        p.inner = c.color, p.outer = c.color2;
        ctx.gradients.push_back(p);
        break;
      }
      case CommandType::BoxGradient: {
        PaintDef p;
        p.type = 2;
        p.user_to_paint = Xform::translate(-(f[0] + f[2] * 0.5f), -(f[1] + f[3] * 0.5f));
        p.extent[0] = f[2] * 0.5f, p.extent[1] = f[3] * 0.5f, p.extent[2] = f[4], p.extent[3] = f[5];
        p.inner = c.color, p.outer = c.color2;
        ctx.gradients.push_back(p);
        break;
      }
      case CommandType::ImagePattern: {
        PaintDef p;
        p.type = 3;
        const Xform place = Xform::translate(f[0], f[1])
                                .times(Xform::rotate(f[4]))
                                .times(Xform::scaling(std::max(f[2], 1e-6f), std::max(f[3], 1e-6f)));
        p.user_to_paint = place.inverse();
        p.image = c.handle;
        ctx.patterns.push_back(p);
        break;
      }
      case CommandType::PushState: ctx.stack.push_back(s); break;
      case CommandType::PopState:
        if (ctx.stack.size() > 1) ctx.stack.pop_back();
        break;
      case CommandType::ResetScissor: s.has_scissor = false; break;
      case CommandType::SetScissor: set_scissor(s, f[0], f[1], f[2], f[3], false); break;
      case CommandType::IntersectScissor: set_scissor(s, f[0], f[1], f[2], f[3], true); break;
      case CommandType::TransformIdentity: s.xf = Xform::scaling(ctx.dpr, ctx.dpr); break;
      case CommandType::TransformTranslate: s.xf = s.xf.times(Xform::translate(f[0], f[1])); break;
      case CommandType::TransformScale: s.xf = s.xf.times(Xform::scaling(f[0], f[1])); break;
      case CommandType::TransformRotate: s.xf = s.xf.times(Xform::rotate(f[0])); break;
      case CommandType::TransformMult: s.xf = s.xf.times(Xform{{f[0], f[1], f[2], f[3], f[4], f[5]}}); break;
      case CommandType::SetGlobalAlpha: s.alpha = std::clamp(f[0], 0.0f, 1.0f); break;
      case CommandType::Text: draw_text(ctx, c, text); break;
    }
    // A path keeps the transform of each point as it was added.
    ctx.builder.set_transform(top(ctx).xf);
  }
}

uint32_t stencil_word(Stencil s) {
  using namespace gfx;
  auto word = [](uint32_t test, uint32_t fail_s, uint32_t fail_z, uint32_t pass_z) {
    return test | (0xFFu << STENCIL_FUNC_RMASK_SHIFT) | (fail_s << STENCIL_OP_FAIL_S_SHIFT) |
           (fail_z << STENCIL_OP_FAIL_Z_SHIFT) | (pass_z << STENCIL_OP_PASS_Z_SHIFT);
  };
  switch (s) {
    case Stencil::WriteNonZero:
      return word(STENCIL_TEST_ALWAYS, STENCIL_OP_KEEP, STENCIL_OP_KEEP, STENCIL_OP_INCR);
    case Stencil::WriteEvenOdd:
      return word(STENCIL_TEST_ALWAYS, STENCIL_OP_KEEP, STENCIL_OP_KEEP, STENCIL_OP_INVERT);
    case Stencil::Outside:
      return word(STENCIL_TEST_EQUAL, STENCIL_OP_KEEP, STENCIL_OP_KEEP, STENCIL_OP_KEEP);
    case Stencil::Inside:
      return word(STENCIL_TEST_NOTEQUAL, STENCIL_OP_KEEP, STENCIL_OP_ZERO, STENCIL_OP_ZERO);
    case Stencil::None: break;
  }
  return STENCIL_NONE;
}

uint32_t back_stencil_word(Stencil s) {
  using namespace gfx;
  if (s != Stencil::WriteNonZero) return STENCIL_NONE;  // the front word serves both faces
  return STENCIL_TEST_ALWAYS | (0xFFu << STENCIL_FUNC_RMASK_SHIFT) |
         (STENCIL_OP_KEEP << STENCIL_OP_FAIL_S_SHIFT) | (STENCIL_OP_KEEP << STENCIL_OP_FAIL_Z_SHIFT) |
         (STENCIL_OP_DECR << STENCIL_OP_PASS_Z_SHIFT);
}

void upload_atlas(Context &ctx) {
  detail::FontSystem &fonts = ctx.fonts;
  const uint16_t size = fonts.atlas_size();
  uint16_t rect[4];
  if (fonts.take_grew() || !gfx::isValid(ctx.atlas)) {
    if (gfx::isValid(ctx.atlas)) gfx::destroy(ctx.atlas);
    ctx.atlas = gfx::createTexture2D(size, size, false, 1, gfx::TextureFormat::R8,
                                     gfx::SAMPLER_U_CLAMP | gfx::SAMPLER_V_CLAMP,
                                     gfx::copy(fonts.atlas_pixels(), uint32_t(size) * size));
    fonts.take_dirty(rect);
    return;
  }
  if (!fonts.take_dirty(rect)) return;
  const uint8_t *first = fonts.atlas_pixels() + size_t(rect[1]) * size + rect[0];
  const uint32_t bytes = uint32_t(rect[3] - 1) * size + rect[2];
  gfx::updateTexture2D(ctx.atlas, 0, 0, rect[0], rect[1], rect[2], rect[3],
                       gfx::copy(first, bytes), size);
}

// Grows a dynamic buffer to hold `n` (doubling), so a frame never makes one anew.
template <typename Handle, typename Make>
void reserve(Handle &h, uint32_t &capacity, uint32_t n, uint32_t least, Make make) {
  if (n <= capacity && gfx::isValid(h)) return;
  if (gfx::isValid(h)) gfx::destroy(h);
  capacity = std::max(least, std::bit_ceil(n));
  h = make(capacity);
}

// Lays the batches out in the frame's vertex and index buffers and uploads them with the paints.
void upload_geometry(Context &ctx) {
  uint32_t nv = 0, ni = 0;
  for (size_t i = 0; i < ctx.num_batches; ++i) {
    Batch &b = ctx.batches[i];
    b.first_vertex = nv, b.first_index = ni;
    nv += b.mesh.base();
    ni += uint32_t(b.mesh.indices.size());
  }
  reserve(ctx.vb, ctx.vb_capacity, nv, 4096, [&](uint32_t n) { return gfx::createDynamicVertexBuffer(n, ctx.layout); });
  reserve(ctx.ib, ctx.ib_capacity, ni, 8192,
          [&](uint32_t n) { return gfx::createDynamicIndexBuffer(n, gfx::BUFFER_INDEX32); });
  for (size_t i = 0; i < ctx.num_batches; ++i) {
    const Batch &b = ctx.batches[i];
    gfx::updateDynamicVertexBuffer(ctx.vb, b.first_vertex,
                                   gfx::makeRef(b.mesh.vertices.data(), b.mesh.base() * sizeof(detail::Vertex)));
    gfx::updateDynamicIndexBuffer(ctx.ib, b.first_index,
                                  gfx::makeRef(b.mesh.indices.data(), uint32_t(b.mesh.indices.size() * sizeof(uint32_t))));
  }
  if (!ctx.paints.empty()) {
    const uint32_t np = uint32_t(ctx.paints.size()) * 5;  // vec4s
    reserve(ctx.paint_buffer, ctx.paint_capacity, np, 320, [&](uint32_t n) {
      return gfx::createDynamicVertexBuffer(n, ctx.paint_layout, gfx::BUFFER_COMPUTE_READ);
    });
    gfx::updateDynamicVertexBuffer(ctx.paint_buffer, 0,
                                   gfx::makeRef(ctx.paints.data(), uint32_t(ctx.paints.size() * sizeof(PaintData))));
  }
}

void submit_batches(Context &ctx) {
  const float view_size[4] = {ctx.width * ctx.dpr, ctx.height * ctx.dpr, 0, 0};
  const uint64_t blend = gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A |
                         gfx::blendFunc(gfx::STATE_BLEND_ONE, gfx::STATE_BLEND_INV_SRC_ALPHA);
  gfx::setUniform(ctx.u_view_size, view_size);  // latched by every submit from here on
  for (size_t i = 0; i < ctx.num_batches; ++i) {
    const Batch &d = ctx.batches[i];
    const bool writes_stencil_only = d.stencil == Stencil::WriteNonZero || d.stencil == Stencil::WriteEvenOdd;
    gfx::setState(writes_stencil_only ? 0 : blend);
    if (d.stencil != Stencil::None) gfx::setStencil(stencil_word(d.stencil), back_stencil_word(d.stencil));
    if (d.scissor[2] != 0) gfx::setScissor(d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]);
    gfx::setVertexBuffer(0, ctx.vb, d.first_vertex, d.mesh.base());
    gfx::setIndexBuffer(ctx.ib, d.first_index, uint32_t(d.mesh.indices.size()));
    switch (d.program) {
      case Program::Solid: gfx::submit(ctx.view, ctx.solid_program); break;
      case Program::Shape:
        gfx::setBuffer(1, ctx.paint_buffer, gfx::Access::Read);  // the shapes' records
        gfx::submit(ctx.view, ctx.shape_program);
        break;
      case Program::Text:
        gfx::setTexture(0, ctx.s_atlas, ctx.atlas);
        gfx::submit(ctx.view, ctx.text_program);
        break;
      case Program::Gradient:
        gfx::setBuffer(1, ctx.paint_buffer, gfx::Access::Read);
        gfx::submit(ctx.view, ctx.gradient_program);
        break;
      case Program::Image: {
        const ImageData *img = ctx.image(d.image);
        gfx::setBuffer(1, ctx.paint_buffer, gfx::Access::Read);
        gfx::setTexture(0, ctx.s_image, img ? img->texture : ctx.atlas,
                        img && img->owned ? UINT32_MAX : uint32_t(sampler_flags(img ? img->flags : 0)));
        gfx::submit(ctx.view, ctx.image_program);
        break;
      }
    }
  }
}

// Submits the frame's batches; `kept` batches are the last frame's, whose geometry and paints
// the buffers still hold.
void submit_draws(Context &ctx, bool kept) {
  upload_atlas(ctx);
  if (ctx.num_batches == 0) return;
  if (!kept) upload_geometry(ctx);
  submit_batches(ctx);
}

}  // namespace

// ---- Context -------------------------------------------------------------------------------

Context *createContext(const ContextConfig &config, std::string *error) {
  auto *ctx = new Context(config);
  if (ctx->gpu() && !create_gpu_objects(*ctx, error)) {
    destroy_gpu_objects(*ctx);
    delete ctx;
    return nullptr;
  }
  return ctx;
}

void destroyContext(Context *ctx) {
  if (!ctx) return;
  if (ctx->gpu()) destroy_gpu_objects(*ctx);
  delete ctx;
}

namespace {

bool same_list(const RecordedList &kept, const ListData &l) {
  // An empty list has no data to compare (and memcmp may not be given its null pointer).
  return kept.commands.size() == l.commands.size() && kept.text == l.text &&
         (l.commands.empty() ||
          std::memcmp(kept.commands.data(), l.commands.data(), l.commands.size() * sizeof(Command)) == 0);
}

// From here on the frame is tessellated anew: the lists that matched the kept frame so far
// are executed from their kept copies (equal to what was submitted).
void diverge(Context &ctx) {
  ctx.diverged = true;
  ctx.num_batches = 0;
  ctx.paints.clear();
  ctx.stats = FrameStats{};
  ctx.kept.valid = false;
  ctx.kept.count = ctx.matched;
  for (size_t i = 0; i < ctx.matched; ++i) execute(ctx, ctx.kept.lists[i].commands, ctx.kept.lists[i].text);
}

// Keeps a copy of a submitted list for the next frame's comparison (reusing the storage).
void keep(Context::Kept &k, CommandListHandle handle, const ListData &l) {
  if (k.count == k.lists.size()) k.lists.emplace_back();
  RecordedList &r = k.lists[k.count++];
  r.list = handle;
  r.commands.assign(l.commands.begin(), l.commands.end());
  r.text.assign(l.text);
}

}  // namespace

void begin(Context *ctx, gfx::ViewId view, uint16_t width, uint16_t height, float dpr) {
  ctx->view = view;
  ctx->width = width;
  ctx->height = height;
  ctx->dpr = dpr > 0 ? dpr : 1.0f;
  ctx->in_frame = true;
  ctx->mesh.vertices.clear();
  ctx->mesh.indices.clear();
  ctx->recorded.clear();
  ctx->matched = 0;
  const Context::Kept &k = ctx->kept;
  if (ctx->gpu() && k.valid && k.width == ctx->width && k.height == ctx->height && k.dpr == ctx->dpr &&
      k.generation == ctx->generation) {
    ctx->diverged = false;  // the last frame's batches stay until a list differs
    return;
  }
  diverge(*ctx);
}

void submitCommandList(Context *ctx, CommandListHandle list) {
  ListData *l = ctx->list(list);
  if (!l || !ctx->in_frame) return;
  if (!ctx->gpu()) {
    ctx->recorded.push_back({list, l->commands, l->text});
    return;
  }
  if (!ctx->diverged) {
    if (ctx->matched < ctx->kept.count && same_list(ctx->kept.lists[ctx->matched], *l)) {
      ++ctx->matched;
      return;
    }
    diverge(*ctx);
  }
  keep(ctx->kept, list, *l);
  execute(*ctx, l->commands, l->text);
}

void end(Context *ctx) {
  if (!ctx->in_frame) return;
  ctx->in_frame = false;
  if (ctx->gpu() && !ctx->diverged && ctx->matched != ctx->kept.count) diverge(*ctx);  // fewer lists
  const bool kept = !ctx->diverged;
  if (ctx->gpu()) {
    submit_draws(*ctx, kept);
    Context::Kept &k = ctx->kept;
    k.width = ctx->width, k.height = ctx->height, k.dpr = ctx->dpr, k.generation = ctx->generation;
    k.valid = true;
  }
  ctx->stats.kept = kept && ctx->gpu();
  ctx->stats.vertices = ctx->stats.indices = 0;
  for (size_t i = 0; i < ctx->num_batches; ++i) {
    ctx->stats.vertices += ctx->batches[i].mesh.base();
    ctx->stats.indices += uint32_t(ctx->batches[i].mesh.indices.size());
  }
  ctx->stats.draws = uint32_t(ctx->num_batches);
  ctx->stats.atlas_size = ctx->fonts.atlas_size();
  ctx->last_stats = ctx->stats;
}

void frame(Context *ctx) {
  if (ctx->fonts.end_frame()) ++ctx->generation;  // the kept glyphs left the atlas
}

FrameStats getFrameStats(Context *ctx) { return ctx->last_stats; }

// ---- Command lists -------------------------------------------------------------------------

CommandListHandle createCommandList(Context *ctx, uint32_t) {
  for (size_t i = 0; i < ctx->lists.size(); ++i)
    if (!ctx->lists[i].alive) {
      ctx->lists[i] = ListData{};
      ctx->lists[i].alive = true;
      return {uint16_t(i)};
    }
  if (ctx->lists.size() >= kInvalid) return {};
  ctx->lists.push_back(ListData{});
  ctx->lists.back().alive = true;
  return {uint16_t(ctx->lists.size() - 1)};
}

void destroyCommandList(Context *ctx, CommandListHandle list) {
  if (ListData *l = ctx->list(list)) *l = ListData{};
}

void resetCommandList(Context *ctx, CommandListHandle list) {
  if (ListData *l = ctx->list(list)) {
    l->commands.clear();
    l->text.clear();
    l->gradients = l->patterns = 0;
  }
}

void clBeginPath(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::BeginPath); }
void clMoveTo(Context *ctx, CommandListHandle cl, float x, float y) { push_f(ctx, cl, CommandType::MoveTo, {x, y}); }
void clLineTo(Context *ctx, CommandListHandle cl, float x, float y) { push_f(ctx, cl, CommandType::LineTo, {x, y}); }
void clCubicTo(Context *ctx, CommandListHandle cl, float c1x, float c1y, float c2x, float c2y, float x, float y) {
  push_f(ctx, cl, CommandType::CubicTo, {c1x, c1y, c2x, c2y, x, y});
}
void clQuadraticTo(Context *ctx, CommandListHandle cl, float cx, float cy, float x, float y) {
  push_f(ctx, cl, CommandType::QuadraticTo, {cx, cy, x, y});
}
void clArc(Context *ctx, CommandListHandle cl, float cx, float cy, float r, float a0, float a1, Winding dir) {
  Command &c = push(ctx, cl, CommandType::Arc);
  c.f[0] = cx, c.f[1] = cy, c.f[2] = r, c.f[3] = a0, c.f[4] = a1;
  c.flags = uint32_t(dir);
}
void clRect(Context *ctx, CommandListHandle cl, float x, float y, float w, float h) {
  push_f(ctx, cl, CommandType::Rect, {x, y, w, h});
}
void clRoundedRect(Context *ctx, CommandListHandle cl, float x, float y, float w, float h, float r) {
  push_f(ctx, cl, CommandType::RoundedRect, {x, y, w, h, r});
}
void clRoundedRectVarying(Context *ctx, CommandListHandle cl, float x, float y, float w, float h, float rtl,
                          float rtr, float rbr, float rbl) {
  push_f(ctx, cl, CommandType::RoundedRectVarying, {x, y, w, h, rtl, rtr, rbr, rbl});
}
void clCircle(Context *ctx, CommandListHandle cl, float cx, float cy, float r) {
  push_f(ctx, cl, CommandType::Circle, {cx, cy, r});
}
void clEllipse(Context *ctx, CommandListHandle cl, float cx, float cy, float rx, float ry) {
  push_f(ctx, cl, CommandType::Ellipse, {cx, cy, rx, ry});
}
void clPolyline(Context *ctx, CommandListHandle cl, const float *xy, uint32_t num_points) {
  for (uint32_t i = 0; i < num_points; ++i)
    push_f(ctx, cl, i == 0 ? CommandType::MoveTo : CommandType::LineTo, {xy[2 * i], xy[2 * i + 1]});
}
void clClosePath(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::ClosePath); }

void clFillPath(Context *ctx, CommandListHandle cl, Color color, uint32_t fill_flags) {
  Command &c = push(ctx, cl, CommandType::FillColor);
  c.color = color, c.flags = fill_flags;
}
void clFillPath(Context *ctx, CommandListHandle cl, GradientHandle gradient, uint32_t fill_flags) {
  Command &c = push(ctx, cl, CommandType::FillGradient);
  c.handle = gradient.idx, c.flags = fill_flags;
}
void clFillPath(Context *ctx, CommandListHandle cl, ImagePatternHandle pattern, Color tint, uint32_t fill_flags) {
  Command &c = push(ctx, cl, CommandType::FillImagePattern);
  c.handle = pattern.idx, c.color = tint, c.flags = fill_flags;
}
void clStrokePath(Context *ctx, CommandListHandle cl, Color color, float width, uint32_t stroke_flags) {
  Command &c = push(ctx, cl, CommandType::StrokeColor);
  c.color = color, c.f[0] = width, c.flags = stroke_flags;
}
void clStrokePath(Context *ctx, CommandListHandle cl, GradientHandle gradient, float width, uint32_t stroke_flags) {
  Command &c = push(ctx, cl, CommandType::StrokeGradient);
  c.handle = gradient.idx, c.f[0] = width, c.flags = stroke_flags;
}
void clStrokePath(Context *ctx, CommandListHandle cl, ImagePatternHandle pattern, Color tint, float width,
                  uint32_t stroke_flags) {
  Command &c = push(ctx, cl, CommandType::StrokeImagePattern);
  c.handle = pattern.idx, c.color = tint, c.f[0] = width, c.flags = stroke_flags;
}

namespace {
GradientHandle push_gradient(Context *ctx, CommandListHandle cl, CommandType type, std::initializer_list<float> f,
                             Color inner, Color outer) {
  ListData *l = ctx->list(cl);
  if (!l) return {};
  Command &c = push(ctx, cl, type);
  std::copy(f.begin(), f.end(), c.f);
  c.color = inner, c.color2 = outer;
  return {l->gradients++};
}
}  // namespace

GradientHandle clCreateLinearGradient(Context *ctx, CommandListHandle cl, float sx, float sy, float ex, float ey,
                                      Color inner, Color outer) {
  return push_gradient(ctx, cl, CommandType::LinearGradient, {sx, sy, ex, ey}, inner, outer);
}
GradientHandle clCreateLinearGradient(Context *ctx, CommandListHandle cl, float sx, float sy, float ex, float ey,
                                      const Color *colors, uint32_t count) {
  if (!colors || count == 0) return {};
  if (count <= 2) return clCreateLinearGradient(ctx, cl, sx, sy, ex, ey, colors[0], colors[count - 1]);
  ListData *l = ctx->list(cl);
  if (!l) return {};
  count = std::min(count, kMaxGradientStops);
  Command &c = push(ctx, cl, CommandType::LinearGradientStops);
  c.f[0] = sx, c.f[1] = sy, c.f[2] = ex, c.f[3] = ey;
  c.color = colors[0], c.color2 = colors[count - 1];
  c.text_offset = uint32_t(l->text.size());
  c.text_length = 4 * count;
  l->text.append(reinterpret_cast<const char *>(colors), 4 * count);
  return {l->gradients++};
}
GradientHandle clCreateRadialGradient(Context *ctx, CommandListHandle cl, float cx, float cy, float inner_radius,
                                      float outer_radius, Color inner, Color outer) {
  return push_gradient(ctx, cl, CommandType::RadialGradient, {cx, cy, inner_radius, outer_radius}, inner, outer);
}
GradientHandle clCreateBoxGradient(Context *ctx, CommandListHandle cl, float x, float y, float w, float h,
                                   float radius, float feather, Color inner, Color outer) {
  return push_gradient(ctx, cl, CommandType::BoxGradient, {x, y, w, h, radius, feather}, inner, outer);
}
ImagePatternHandle clCreateImagePattern(Context *ctx, CommandListHandle cl, float cx, float cy, float w, float h,
                                        float angle, ImageHandle image) {
  ListData *l = ctx->list(cl);
  if (!l) return {};
  Command &c = push(ctx, cl, CommandType::ImagePattern);
  c.f[0] = cx, c.f[1] = cy, c.f[2] = w, c.f[3] = h, c.f[4] = angle;
  c.handle = image.idx;
  return {l->patterns++};
}

void clPushState(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::PushState); }
void clPopState(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::PopState); }
void clResetScissor(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::ResetScissor); }
void clSetScissor(Context *ctx, CommandListHandle cl, float x, float y, float w, float h) {
  push_f(ctx, cl, CommandType::SetScissor, {x, y, w, h});
}
void clIntersectScissor(Context *ctx, CommandListHandle cl, float x, float y, float w, float h) {
  push_f(ctx, cl, CommandType::IntersectScissor, {x, y, w, h});
}
void clTransformIdentity(Context *ctx, CommandListHandle cl) { push(ctx, cl, CommandType::TransformIdentity); }
void clTransformTranslate(Context *ctx, CommandListHandle cl, float x, float y) {
  push_f(ctx, cl, CommandType::TransformTranslate, {x, y});
}
void clTransformScale(Context *ctx, CommandListHandle cl, float x, float y) {
  push_f(ctx, cl, CommandType::TransformScale, {x, y});
}
void clTransformRotate(Context *ctx, CommandListHandle cl, float angle) {
  push_f(ctx, cl, CommandType::TransformRotate, {angle});
}
void clTransformMult(Context *ctx, CommandListHandle cl, const float m[6]) {
  push_f(ctx, cl, CommandType::TransformMult, {m[0], m[1], m[2], m[3], m[4], m[5]});
}
void clSetGlobalAlpha(Context *ctx, CommandListHandle cl, float alpha) {
  push_f(ctx, cl, CommandType::SetGlobalAlpha, {alpha});
}

void clText(Context *ctx, CommandListHandle cl, const TextConfig &config, float x, float y, const char *str,
            const char *end) {
  ListData *l = ctx->list(cl);
  if (!l || !str) return;
  if (!end) end = str + std::strlen(str);
  Command &c = push(ctx, cl, CommandType::Text);
  c.f[0] = x, c.f[1] = y, c.f[2] = config.size;
  c.flags = config.align, c.color = config.color, c.handle = config.font.idx;
  c.text_offset = uint32_t(l->text.size());
  c.text_length = uint32_t(end - str);
  l->text.append(str, end);
}

// ---- Images --------------------------------------------------------------------------------

namespace {
ImageHandle add_image(Context *ctx, const ImageData &data) {
  ++ctx->generation;  // a list naming this handle draws differently now
  for (size_t i = 0; i < ctx->images.size(); ++i)
    if (!ctx->images[i].alive) {
      ctx->images[i] = data;
      return {uint16_t(i)};
    }
  if (ctx->images.size() >= kInvalid) return {};
  ctx->images.push_back(data);
  return {uint16_t(ctx->images.size() - 1)};
}
}  // namespace

ImageHandle createImage(Context *ctx, uint16_t width, uint16_t height, uint32_t flags, const uint8_t *rgba) {
  if (width == 0 || height == 0) return {};
  ImageData img;
  img.width = width, img.height = height, img.flags = flags, img.owned = true, img.alive = true;
  if (ctx->gpu()) {
    const uint32_t bytes = uint32_t(width) * height * 4;
    const gfx::Memory *mem = rgba ? gfx::copy(rgba, bytes) : gfx::alloc(bytes);
    if (!rgba) std::memset(mem->data, 0, bytes);
    img.texture = gfx::createTexture2D(width, height, false, 1, gfx::TextureFormat::RGBA8,
                                       sampler_flags(flags), mem);
    if (!gfx::isValid(img.texture)) return {};
  }
  return add_image(ctx, img);
}

ImageHandle createImage(Context *ctx, uint32_t flags, gfx::TextureHandle texture) {
  ImageData img;
  img.flags = flags, img.owned = false, img.alive = true, img.texture = texture;
  if (ctx->gpu()) {
    const gfx::TextureInfo *info = gfx::getTextureInfo(texture);
    if (!info) return {};
    img.width = info->width, img.height = info->height;
  }
  return add_image(ctx, img);
}

bool updateImage(Context *ctx, ImageHandle image, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                 const uint8_t *rgba) {
  ImageData *img = ctx->image(image.idx);
  if (!img || !img->owned || !rgba || uint32_t(x) + width > img->width || uint32_t(y) + height > img->height)
    return false;
  if (ctx->gpu())
    gfx::updateTexture2D(img->texture, 0, 0, x, y, width, height, gfx::copy(rgba, uint32_t(width) * height * 4));
  return true;
}

void deleteImage(Context *ctx, ImageHandle image) {
  ImageData *img = ctx->image(image.idx);
  if (!img) return;
  if (ctx->gpu() && img->owned && gfx::isValid(img->texture)) gfx::destroy(img->texture);
  *img = ImageData{};
  ++ctx->generation;
}

bool isImageValid(Context *ctx, ImageHandle image) { return ctx->image(image.idx) != nullptr; }

bool getImageSize(Context *ctx, ImageHandle image, uint16_t *width, uint16_t *height) {
  const ImageData *img = ctx->image(image.idx);
  if (!img) return false;
  if (width) *width = img->width;
  if (height) *height = img->height;
  return true;
}

// ---- Fonts ---------------------------------------------------------------------------------

FontHandle createFont(Context *ctx, const char *name, const std::string &path, std::string *error) {
  const int f = ctx->fonts.add_font(name ? name : "", path, error);
  ++ctx->generation;
  return f < 0 ? FontHandle{} : FontHandle{uint16_t(f)};
}

FontHandle getFontByName(Context *ctx, const char *name) {
  const int f = ctx->fonts.find(name ? name : "");
  return f < 0 ? FontHandle{} : FontHandle{uint16_t(f)};
}

bool addFallbackFont(Context *ctx, FontHandle font, FontHandle fallback) {
  ++ctx->generation;
  return ctx->fonts.add_fallback(font.idx, fallback.idx);
}

TextMetrics getTextMetrics(Context *ctx, FontHandle font, float size) { return ctx->fonts.metrics(font.idx, size); }

uint32_t countMissingGlyphs(Context *ctx, FontHandle font, const char *str, const char *end) {
  if (!str) return 0;
  return ctx->fonts.missing(font.idx, str, end ? end : str + std::strlen(str));
}

float measureText(Context *ctx, const TextConfig &config, float x, float y, const char *str, const char *end,
                  float *bounds) {
  if (!str) return 0;
  if (!end) end = str + std::strlen(str);
  const float w = ctx->fonts.advance(config.font.idx, config.size, str, end);
  if (bounds) {
    const TextMetrics m = ctx->fonts.metrics(config.font.idx, config.size);
    const uint32_t h = config.align & TextAlign::HMask, v = config.align & TextAlign::VMask;
    const float x0 = h == TextAlign::Center ? x - w * 0.5f : h == TextAlign::Right ? x - w : x;
    float baseline = y;
    if (v == TextAlign::Top) baseline += m.ascender;
    else if (v == TextAlign::Middle) baseline += (m.ascender + m.descender) * 0.5f;
    else if (v == TextAlign::Bottom) baseline += m.descender;
    bounds[0] = x0;
    bounds[1] = baseline - m.ascender;
    bounds[2] = x0 + w;
    bounds[3] = baseline - m.descender;
  }
  return w;
}

float measureTextPositions(Context *ctx, const TextConfig &config, const char *str, const char *end,
                           float *positions) {
  if (!str || !end || end <= str) return 0;
  return ctx->fonts.advances(config.font.idx, config.size, str, end, positions);
}

// ---- Recording -----------------------------------------------------------------------------

const std::vector<RecordedList> &recordedLists(Context *ctx) { return ctx->recorded; }

const std::vector<Command> *getCommands(Context *ctx, CommandListHandle cl) {
  const ListData *l = ctx->list(cl);
  return l ? &l->commands : nullptr;
}

const std::string *getCommandText(Context *ctx, CommandListHandle cl) {
  const ListData *l = ctx->list(cl);
  return l ? &l->text : nullptr;
}

}  // namespace vg
