// vg::detail::FontSystem: fonts loaded with FreeType, their fallback chains, text measurement
// and glyph bitmaps packed into a growing R8 atlas.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vg/geometry.h"
#include "platform/vg/vg.h"

namespace vg::detail {

// Decodes one UTF-8 sequence at *p (advancing it); an invalid byte gives U+FFFD and counts as
// one byte.
uint32_t decode_utf8(const char *&p, const char *end);

class FontSystem {
 public:
  FontSystem(uint16_t atlas_size, uint16_t max_atlas_size);
  ~FontSystem();
  FontSystem(const FontSystem &) = delete;
  FontSystem &operator=(const FontSystem &) = delete;

  int add_font(const std::string &name, const std::string &path, std::string *error);
  int find(const std::string &name) const;
  bool add_fallback(int font, int fallback);
  bool valid(int font) const { return font >= 0 && size_t(font) < faces_.size(); }
  TextMetrics metrics(int font, float size) const;

  // Advance of the text in user units at `size`.
  float advance(int font, float size, const char *str, const char *end);
  // In one pass, out[i] = advance() of the text up to the end of the code point that holds
  // byte i (out has end - str entries). Returns the whole advance.
  float advances(int font, float size, const char *str, const char *end, float *out);
  // Visible code points of the text that no face of the font's chain has.
  uint32_t missing(int font, const char *str, const char *end);

  // Appends one quad per visible glyph: pen starts at `origin` (device pixels, on the
  // baseline), glyphs are rasterised at size x scale pixels and advance by the same widths
  // that advance() measures, times scale. Returns the number of glyphs written.
  uint32_t layout(int font, float size, float scale, Vec2 origin, uint32_t color, const char *str,
                  const char *end, Mesh &mesh);

  // The atlas: size x size bytes of coverage; dirty rows since the last take_dirty().
  uint16_t atlas_size() const { return size_; }
  const uint8_t *atlas_pixels() const { return pixels_.data(); }
  // True once after the atlas was made or resized (the texture must be made again).
  bool take_grew() {
    const bool g = grew_;
    grew_ = false;
    return g;
  }
  // Dirty rectangle {x, y, w, h}; false when nothing changed.
  bool take_dirty(uint16_t rect[4]);
  // Empties the atlas when it ran out of room during the frame; true when it did (the glyphs
  // of earlier frames are gone from it).
  bool end_frame();

 private:
  struct Face;
  struct Resolved {
    int16_t face = -1;  // -1: not yet resolved
    uint32_t glyph = 0;
    float advance = 0;  // in em units (advance / units per em)
  };
  struct Glyph {
    uint16_t x = 0, y = 0, w = 0, h = 0;
    int16_t left = 0, top = 0;
    bool ok = false;
  };
  struct Shelf {
    uint16_t y, h, x;
  };

  const Resolved &resolve(int font, uint32_t cp);
  const Glyph *glyph(int face, uint32_t glyph_index, uint16_t size_q, uint8_t bin);
  bool pack(uint16_t w, uint16_t h, uint16_t &x, uint16_t &y);
  void grow();
  void reset_atlas();
  void mark_dirty(uint16_t x, uint16_t y, uint16_t w, uint16_t h);

  void *library_ = nullptr;
  std::vector<Face *> faces_;
  std::vector<std::array<Resolved, 128>> ascii_;
  std::unordered_map<uint64_t, Resolved> resolved_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  std::vector<Shelf> shelves_;
  uint16_t size_, max_size_;
  bool grew_ = true, full_ = false;
  uint16_t dirty_[4] = {0, 0, 0, 0};
  bool has_dirty_ = true;
};

}  // namespace vg::detail
