/*
 * Turns UTF-8 text into textured quads. Text is decoded one code point at a time, each is resolved
 * to a face and glyph index through the font's fallback chain, and layout() fetches or rasterises
 * the bitmap in the atlas and appends a quad to the mesh. Measuring and drawing share the same
 * cached unscaled advances, so widths agree at different sizes. The atlas grows on demand; once it
 * cannot, new glyphs are skipped until end_frame() empties it, so that call belongs after the
 * frame's last layout().
 */
#include "platform/vg/font_system.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vg::detail {

// One loaded font. The FT_Face is owned here and closed by the FontSystem destructor; fallback is
// the index of the next face to try, -1 at the end of the chain.
struct FontSystem::Face {
  FT_Face face = nullptr;
  std::string name;
  float upem = 1000;
  float ascender = 0, descender = 0, line_height = 0;  // em units
  int fallback = -1;
  // An FT_Face has one active size, so this remembers it to skip needless resizing. 0 means none
  // set yet, as layout() never asks for less than 1.
  uint16_t set_size = 0;  // pixel size last set, in quarter pixels
};

namespace {
constexpr int kBins = 4;  // horizontal sub-pixel positions of a glyph
constexpr uint32_t kReplacement = 0xFFFD;
}  // namespace

// Needs p < end, since the first byte is read unchecked. The lead byte gives the number of
// continuation bytes n, each of which adds six bits: E2 82 AC starts as 2, becomes 130, then 8364
// (U+20AC).
uint32_t decode_utf8(const char *&p, const char *end) {
  const auto *s = reinterpret_cast<const uint8_t *>(p);
  const auto *e = reinterpret_cast<const uint8_t *>(end);
  const uint8_t c = s[0];
  int n = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++p;
    return c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3, cp = c & 0x07;
  } else {
    ++p;
    return kReplacement;
  }
  // A sequence cut off by the end consumes just its lead byte, so a trailing E2 82 yields two
  // replacement characters.
  if (e - s <= n) {
    ++p;
    return kReplacement;
  }
  for (int i = 1; i <= n; ++i) {
    if ((s[i] & 0xC0) != 0x80) {
      ++p;
      return kReplacement;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not text.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++p;
    return kReplacement;
  }
  p += n + 1;
  return cp;
}

FontSystem::FontSystem(uint16_t atlas_size, uint16_t max_atlas_size)
    : size_(std::max<uint16_t>(atlas_size, 64)), max_size_(std::max(max_atlas_size, atlas_size)) {
  FT_Library lib = nullptr;
  // If this fails library_ stays null and add_font() refuses every font; the atlas is still
  // created for solid colours.
  if (FT_Init_FreeType(&lib) == 0) library_ = lib;
  reset_atlas();
}

FontSystem::~FontSystem() {
  // Faces go before the library, because FT_Done_FreeType also destroys the faces still open in
  // it.
  for (Face *f : faces_) {
    if (f->face) FT_Done_Face(f->face);
    delete f;
  }
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int FontSystem::add_font(const std::string &name, const std::string &path, std::string *error) {
  auto fail = [&](const std::string &why) {
    if (error) *error = why;
    return -1;
  };
  if (!library_) return fail("FreeType could not be initialised");
  if (faces_.size() >= kInvalid - 1) return fail("too many fonts");
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &face) != 0)
    return fail("cannot load font " + path);
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return fail("not a scalable font: " + path);
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  auto *f = new Face;
  f->face = face;
  f->name = name;
  // Metrics are divided by the units per em so that one multiplication by the size scales them:
  // 1536 units of 2048 become 0.75.
  f->upem = float(face->units_per_EM);
  f->ascender = float(face->ascender) / f->upem;
  f->descender = float(face->descender) / f->upem;
  f->line_height = float(face->height) / f->upem;
  faces_.push_back(f);
  // ascii_ is indexed by font number, so it must gain one table for each entry in faces_.
  ascii_.emplace_back();
  return int(faces_.size() - 1);
}

int FontSystem::find(const std::string &name) const {
  for (size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->name == name) return int(i);
  return -1;
}

bool FontSystem::add_fallback(int font, int fallback) {
  if (!valid(font) || !valid(fallback) || font == fallback) return false;
  // Append at the end of the chain; refuse a loop.
  int last = font;
  for (int guard = 0; faces_[last]->fallback >= 0; ++guard) {
    if (faces_[last]->fallback == fallback || guard > 64) return false;
    last = faces_[last]->fallback;
  }
  // The new fallback may bring a chain of its own; if that chain leads back to font, linking it
  // would make the walk in resolve() endless.
  for (int f = fallback; f >= 0; f = faces_[f]->fallback)
    if (f == font) return false;
  faces_[last]->fallback = fallback;
  // Cached results, including misses, were found with the old chain and could now hide a glyph
  // that the new face has.
  resolved_.clear();
  for (auto &table : ascii_) table.fill(Resolved{});
  return true;
}

TextMetrics FontSystem::metrics(int font, float size) const {
  if (!valid(font)) return {};
  const Face &f = *faces_[font];
  return {f.ascender * size, f.descender * size, f.line_height * size};
}

// Finds the first face in the chain that has cp and caches the answer, misses included. A miss
// keeps the requested font with glyph 0, which missing() counts.
const FontSystem::Resolved &FontSystem::resolve(int font, uint32_t cp) {
  Resolved *slot;
  if (cp < 128) {
    slot = &ascii_[font][cp];
  } else {
    slot = &resolved_[(uint64_t(font) << 32) | cp];
  }
  if (slot->face >= 0) return *slot;
  int use = font;
  FT_UInt gi = 0;
  for (int f = font; f >= 0; f = faces_[f]->fallback) {
    gi = FT_Get_Char_Index(faces_[f]->face, cp);
    if (gi != 0) {
      use = f;
      break;
    }
  }
  slot->face = int16_t(use);
  slot->glyph = gi;  // 0: the primary font's missing-glyph box
  FT_Fixed adv = 0;
  // FT_LOAD_NO_SCALE returns font units, so the advance does not depend on the size last set on
  // the face.
  if (cp >= 0x20 && FT_Get_Advance(faces_[use]->face, gi, FT_LOAD_NO_SCALE, &adv) == 0)
    slot->advance = float(adv) / faces_[use]->upem;
  else
    slot->advance = 0;  // control characters take no room
  return *slot;
}

float FontSystem::advance(int font, float size, const char *str, const char *end) {
  if (!valid(font) || !str) return 0;
  float em = 0;
  for (const char *p = str; p < end;) em += resolve(font, decode_utf8(p, end)).advance;
  return em * size;
}

float FontSystem::advances(int font, float size, const char *str, const char *end, float *out) {
  if (!str || str >= end) return 0;
  if (!valid(font)) {
    std::fill(out, out + (end - str), 0.0f);
    return 0;
  }
  // The same sum in the same order as advance() of each prefix, so the values are equal.
  float em = 0, x = 0;
  for (const char *p = str; p < end;) {
    const char *first = p;
    em += resolve(font, decode_utf8(p, end)).advance;
    x = em * size;
    // Every byte of a code point gets the same value, the advance up to its end, so a two-byte
    // character fills two entries.
    std::fill(out + (first - str), out + (p - str), x);
  }
  return x;
}

uint32_t FontSystem::missing(int font, const char *str, const char *end) {
  if (!valid(font) || !str) return 0;
  uint32_t n = 0;
  for (const char *p = str; p < end;) {
    const uint32_t cp = decode_utf8(p, end);
    if (cp >= 0x20 && cp != 0x7F && cp != ' ' && cp != 0xA0) n += resolve(font, cp).glyph == 0;
  }
  return n;
}

uint32_t FontSystem::layout(int font, float size, float scale, Vec2 origin, uint32_t color,
                            const char *str, const char *end, Mesh &mesh) {
  // Written as negated comparisons so that NaN is rejected too.
  if (!valid(font) || !str || !(size > 0) || !(scale > 0)) return 0;
  const float px = size * scale;
  // Quarter-pixel steps limit how many sizes are rasterised: 12.5 px gives 50. The upper bound of
  // 4000 also keeps the value within the 12 bits it has in the glyph key.
  const uint16_t size_q = uint16_t(std::clamp(std::lround(px * 4.0f), 1L, 4000L));
  const float baseline = std::round(origin.y);
  float pen = origin.x;
  uint32_t count = 0;
  for (const char *p = str; p < end;) {
    const uint32_t cp = decode_utf8(p, end);
    const Resolved r = resolve(font, cp);
    const float adv = r.advance * px;
    if (cp >= 0x20 && cp != 0x7F && !(cp == ' ' || cp == 0xA0)) {
      const float fx = std::floor(pen);
      // A pen at 10.6 gives fx 10 and bin 2, half a pixel. The min() matters for a tiny negative
      // pen, where pen - fx can round to 1.0 and would give bin 4.
      const uint8_t bin = uint8_t(std::min(int((pen - fx) * kBins), kBins - 1));
      if (const Glyph *g = glyph(r.face, r.glyph, size_q, bin); g && g->w > 0) {
        const float x0 = fx + float(g->left), y0 = baseline - float(g->top);
        const float x1 = x0 + g->w, y1 = y0 + g->h;
        const uint32_t v = mesh.base();
        const float u0 = g->x, v0 = g->y, u1 = float(g->x + g->w), v1 = float(g->y + g->h);
        // s = 0.5 with slope 1 makes the stroke coverage exactly 1, so only the atlas shapes the
        // glyph. u and v are in texels, not normalised, and so stay right if the atlas grows later
        // in the frame.
        mesh.vertices.push_back({x0, y0, u0, v0, color, 0.5f, 1.0f});
        mesh.vertices.push_back({x1, y0, u1, v0, color, 0.5f, 1.0f});
        mesh.vertices.push_back({x1, y1, u1, v1, color, 0.5f, 1.0f});
        mesh.vertices.push_back({x0, y1, u0, v1, color, 0.5f, 1.0f});
        mesh.quad(v, v + 1, v + 2, v + 3);
        ++count;
      }
    }
    pen += adv;
  }
  return count;
}

const FontSystem::Glyph *FontSystem::glyph(int face_index, uint32_t glyph_index, uint16_t size_q,
                                           uint8_t bin) {
  // Fields must not overlap: bin in bits 0-3, size from bit 4, glyph index from bit 20, face from
  // bit 48.
  const uint64_t key = (uint64_t(face_index) << 48) | (uint64_t(glyph_index) << 20) |
                       (uint64_t(size_q) << 4) | bin;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;
  if (full_) return nullptr;  // until the atlas is emptied at the end of the frame
  Face &f = *faces_[face_index];
  Glyph g;
  if (f.set_size != size_q) {
    // The size is in 1/64 pixel at 72 dpi, so a quarter pixel is 16 units: size_q 50 becomes 800,
    // or 12.5 px.
    FT_Set_Char_Size(f.face, 0, FT_F26Dot6(size_q) * 16, 72, 72);
    f.set_size = size_q;
  }
  if (FT_Load_Glyph(f.face, glyph_index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      f.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    // Shifts the outline right by the bin before rendering; bin 2 moves it 32/64 of a pixel.
    FT_Outline_Translate(&f.face->glyph->outline, FT_Pos(bin) * (64 / kBins), 0);
    if (FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap &bm = f.face->glyph->bitmap;
      g.w = uint16_t(bm.width);
      g.h = uint16_t(bm.rows);
      g.left = int16_t(f.face->glyph->bitmap_left);
      g.top = int16_t(f.face->glyph->bitmap_top);
      g.ok = true;
      if (g.w > 0 && g.h > 0) {
        // pack() may grow the atlas, which replaces pixels_ and size_, so the copy below must
        // compute its addresses afterwards.
        if (!pack(g.w, g.h, g.x, g.y)) {
          full_ = true;
          return nullptr;
        }
        for (uint16_t row = 0; row < g.h; ++row)
          std::memcpy(&pixels_[size_t(g.y + row) * size_ + g.x], bm.buffer + ptrdiff_t(row) * bm.pitch,
                      g.w);
        mark_dirty(g.x, g.y, g.w, g.h);
      }
    }
  }
  // Blank glyphs and failed loads are cached as well, with zero width, so they are not tried again
  // until the atlas is reset.
  return &glyphs_.emplace(key, g).first->second;
}

bool FontSystem::pack(uint16_t w, uint16_t h, uint16_t &x, uint16_t &y) {
  const uint16_t pw = uint16_t(w + 1), ph = uint16_t(h + 1);  // one texel between glyphs
  for (;;) {
    for (Shelf &s : shelves_) {
      // A glyph must fill at least three quarters of the shelf height, to limit waste: a shelf of
      // 20 takes padded heights 15 to 20.
      if (ph <= s.h && ph * 4 >= s.h * 3 && s.x + pw <= size_) {
        x = s.x;
        y = s.y;
        s.x = uint16_t(s.x + pw);
        return true;
      }
    }
    const uint16_t top = shelves_.empty() ? 0 : uint16_t(shelves_.back().y + shelves_.back().h);
    if (pw <= size_ && top + ph <= size_) {
      shelves_.push_back({top, ph, pw});
      x = 0;
      y = top;
      return true;
    }
    if (size_ >= max_size_) return false;
    grow();
  }
}

// Doubles the side up to the maximum. Rows are copied one by one because the stride changes, while
// glyph positions and shelves keep their coordinates and gain room on the right and below.
void FontSystem::grow() {
  const uint16_t old = size_;
  size_ = uint16_t(std::min<uint32_t>(uint32_t(size_) * 2, max_size_));
  std::vector<uint8_t> bigger(size_t(size_) * size_, 0);
  for (uint16_t row = 0; row < old; ++row)
    std::memcpy(&bigger[size_t(row) * size_], &pixels_[size_t(row) * old], old);
  pixels_.swap(bigger);
  grew_ = true;
  mark_dirty(0, 0, size_, size_);
}

// Pixels, shelves and cached glyphs are dropped together, since a surviving Glyph would point at
// texels that are reused. The current size is kept.
void FontSystem::reset_atlas() {
  pixels_.assign(size_t(size_) * size_, 0);
  shelves_.clear();
  glyphs_.clear();
  // The opaque block that solid colours sample, at texels (0..1, 0..1).
  shelves_.push_back({0, 3, 3});
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) pixels_[size_t(row) * size_ + col] = 255;
  full_ = false;
  grew_ = true;
  mark_dirty(0, 0, size_, size_);
}

// dirty_ holds left, top, right and bottom edges, widened to the union of all changes. Marking
// (10, 10, 5, 5) and (30, 4, 8, 8) gives 10, 4, 38, 15, which take_dirty() reports as x 10, y 4, w
// 28, h 11.
void FontSystem::mark_dirty(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  if (!has_dirty_) {
    dirty_[0] = x, dirty_[1] = y, dirty_[2] = uint16_t(x + w), dirty_[3] = uint16_t(y + h);
    has_dirty_ = true;
    return;
  }
  dirty_[0] = std::min(dirty_[0], x);
  dirty_[1] = std::min(dirty_[1], y);
  dirty_[2] = std::max<uint16_t>(dirty_[2], uint16_t(x + w));
  dirty_[3] = std::max<uint16_t>(dirty_[3], uint16_t(y + h));
}

bool FontSystem::take_dirty(uint16_t rect[4]) {
  if (!has_dirty_) return false;
  rect[0] = dirty_[0];
  rect[1] = dirty_[1];
  rect[2] = uint16_t(std::min<uint16_t>(dirty_[2], size_) - dirty_[0]);
  rect[3] = uint16_t(std::min<uint16_t>(dirty_[3], size_) - dirty_[1]);
  has_dirty_ = false;
  return rect[2] > 0 && rect[3] > 0;
}

// Emptying waits until here because quads already laid out this frame still refer to their texels.
bool FontSystem::end_frame() {
  if (!full_) return false;
  reset_atlas();
  return true;
}

}  // namespace vg::detail
