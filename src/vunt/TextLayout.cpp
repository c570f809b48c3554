/*
 * Splits a text into runs, which are words or icon names, and gives each a position for drawing.
 * The layout scans and measures the text at its natural width; the measure passes then reuse those
 * runs, first to wrap them to the final width and then to align them. The wrap pass computes
 * positions afresh while the alignment pass adds to them, so each alignment needs a new wrap
 * before it. Runs refer to the text by byte offset and keep no copy of it.
 */
#include "vunt/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vunt/DrawContext.h"
#include "vunt/Icons.h"
#include "vunt/Layout.h"

namespace vunt {

namespace {

// Length of the UTF-8 sequence at text[p], or 0 for a byte that starts none (a stray
// continuation byte, a lead byte whose sequence is cut or malformed).
size_t sequence_length(const std::string &text, size_t p) {
  const uint8_t c = uint8_t(text[p]);
  size_t n;
  if (c < 0x80) return 1;
  if (c >= 0xC0 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF7) n = 4;
  else return 0;
  // A sequence that would run past the end counts as malformed, which also keeps the loop below
  // within the string.
  if (p + n > text.size()) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((uint8_t(text[p + i]) & 0xC0) != 0x80) return 0;
  return n;
}

void report_invalid(uint8_t byte) {
  char bits[9];
  int n = 0;
  // Leading zeros are left out, but the bytes passed here are 0x80 or above, so all eight digits
  // appear and fill the buffer together with the terminator.
  for (int b = 7; b >= 0; --b)
    if (n > 0 || (byte >> b) & 1) bits[n++] = char('0' + ((byte >> b) & 1));
  bits[n] = '\0';
  std::printf("Invalid UTF-8 byte: %s\n", n ? bits : "0");
}

// Byte 3 opens an icon name, so an icon directly after a word starts a run of its own. These are
// all ASCII bytes and can't occur inside a multi-byte character.
bool is_break(char c) { return c == 3 || c == '\t' || c == '\n' || c == ' '; }

}  // namespace

// Font size 16 with a spacing of 0.2 gives 19.2, rounded to 19.
float TextLayout::line_height() const { return std::round((1.0f + line_spacing) * font_size); }

float TextLayout::layout(LayoutContext &ctx) {
  const float S = font_size;
  const float W = space_width != 0 ? space_width : std::ceil(0.3f * S);
  const float I = icon_size != 0 ? icon_size : std::ceil(S);
  const float L = line_height();
  const float B = std::round(0.9f * S);
  runs.clear();
  whitespace_at_.clear();
  natural_width = 0;
  line_count = 0;
  narrowest_run = widest_run = 0;
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = S;
  int line = 0;
  float x = 0, widest_line = 0;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n) {
    Run run;
    run.offset = uint32_t(p);
    run.line = 0;
    // An icon name lies between bytes 3 and 2, or runs to the end of the text when the closing
    // byte is absent. Offset and length leave the markers out, so the draw gets the bare name.
    if (text[p] == 3) {
      size_t end = text.find('\2', p + 1);
      const size_t name_end = end == std::string::npos ? n : end;
      run.offset = uint32_t(p + 1);
      run.length = uint32_t(name_end - (p + 1));
      run.width = icon_width(std::string_view(text).substr(run.offset, run.length), I) + 0.75f * W;
      run.height = I;
      run.icon = ICON_UNRESOLVED;
      p = end == std::string::npos ? n : end + 1;
    } else {
      size_t q = p;
      // A malformed byte is reported and stepped over but stays in the run. Text that begins with
      // whitespace yields an empty run here, which carries that whitespace.
      while (q < n && !is_break(text[q])) {
        const size_t len = sequence_length(text, q);
        if (len == 0) {
          report_invalid(uint8_t(text[q]));
          ++q;
        } else {
          q += len;
        }
      }
      run.length = uint32_t(q - p);
      float bounds[4] = {0, 0, 0, 0};
      run.width = ctx.vg ? vg::measureText(ctx.vg, cfg, 0, 0, text.data() + p, text.data() + q, bounds) : 0;
      run.height = bounds[3] - bounds[1];
      p = q;
    }
    const size_t index = runs.size();
    // The first run is the starting value for both indices, so comparing begins with the second.
    if (index >= 1) {
      if (run.width > runs[widest_run].width) widest_run = uint16_t(index);
      if (run.width < runs[narrowest_run].width) narrowest_run = uint16_t(index);
    }
    run.x = x;
    run.y = float(line) * L + B;
    x += run.width;
    // Kept for each run because offset plus length isn't enough: after an icon the whitespace
    // starts one byte later, behind the closing marker.
    whitespace_at_.push_back(uint32_t(p));
    uint32_t ws = 0;
    while (p < n && (text[p] == '\t' || text[p] == ' ' || text[p] == '\n')) {
      if (text[p] == ' ') {
        x += W;
      } else if (text[p] == '\n') {
        widest_line = std::max(widest_line, x);
        x = 0;
        ++line;
      }
      ++p;
      ++ws;
    }
    // The count is stored in one byte, so it stops at 255 instead of wrapping round.
    run.whitespace = uint8_t(std::min<uint32_t>(ws, 255));
    runs.push_back(run);
  }
  // Two words parted by a newline make 2 lines; an empty text still has the height of one.
  line_count = uint16_t(line + 1);
  natural_width = std::ceil(std::max(widest_line, x));
  natural_height = std::ceil(L * float(line_count));
  width = natural_width;
  height = natural_height;
  return natural_height;
}

void TextLayout::measure(LayoutContext &ctx, int pass) {
  const float S = font_size;
  const float L = line_height();
  const float B = std::round(0.9f * S);
  if (pass == LPASS_FIT_WIDTH) {
    // A natural width of 0 is the signal to scan the text. After a change to the text or font it
    // must be reset, or the old runs are kept.
    if (natural_width <= 0) layout(ctx);
    width = natural_width;
    height = natural_height;
  } else if (pass == LPASS_WRAP_TEXT) {
    const float W = space_width != 0 ? space_width : std::round(0.3f * S);
    float x = 0;
    int line = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      Run &r = runs[i];
      // A run wider than the whole width stays on the line it starts, since x is 0 there; wrapping
      // it would only leave an empty line above.
      if (x > 0 && x + r.width > width) {
        ++line;
        x = 0;
      }
      r.x = x;
      // Line numbers are assigned here alone, the scan leaves them at 0, and the alignment pass
      // groups the runs by them.
      r.line = line;
      r.y = float(line) * L + B;
      x += r.width;
      const size_t ws = i < whitespace_at_.size() ? whitespace_at_[i] : text.size();
      for (size_t k = ws; k < std::min(text.size(), ws + r.whitespace); ++k) {
        if (text[k] == '\t') {
          // Tab stops are 8 spaces apart, and a tab is at least one space wide. With a space of 5,
          // x = 12 moves to 40, while x = 38 moves on to 80.
          x = std::ceil((x + W) / (8 * W)) * 8 * W;
        } else if (text[k] == ' ') {
          x += W;
        } else if (text[k] == '\n') {
          ++line;
          x = 0;
        }
      }
    }
    height = std::ceil(L * float(line + 1));
  } else if (pass == LPASS_POS) {
    if (runs.empty()) return;
    const int last_line = runs.back().line;
    const float F = height - float(last_line + 1) * L;
    // The low two bits are vertical (1 centre, 3 bottom), the next two horizontal (1 centre, 2
    // right). An align of 9 therefore means right and vertically centred.
    const uint32_t h = (align >> 2) & 3, v = align & 3;
    for (size_t a = 0; a < runs.size();) {
      size_t b = a;
      while (b + 1 < runs.size() && runs[b + 1].line == runs[a].line) ++b;
      // The free width is taken from the right edge of the last run, so spaces at the end of a
      // line don't push aligned text aside.
      const float G = width - (runs[b].x + runs[b].width - runs[a].x);
      bool newline = false;
      const size_t ws = b < whitespace_at_.size() ? whitespace_at_[b] : text.size();
      for (size_t k = ws; k < std::min(text.size(), ws + runs[b].whitespace); ++k) newline |= text[k] == '\n';
      const size_t count = b - a + 1;
      // The last line, lines ended by a newline and single runs aren't stretched but follow the
      // horizontal alignment. Three runs with 12 to spare move by 0, 6 and 12.
      if (justify && runs[a].line != last_line && !newline && count > 1) {
        for (size_t j = 0; j < count; ++j) runs[a + j].x += float(j) * G / float(count - 1);
      } else if (h == 1) {
        for (size_t j = a; j <= b; ++j) runs[j].x += G / 2;
      } else if (h == 2) {
        for (size_t j = a; j <= b; ++j) runs[j].x += G;
      }
      a = b + 1;
    }
    if (v == 3 || v == 1)
      for (Run &r : runs) r.y += v == 3 ? F : F / 2;
  }
}

void TextLayout::draw(DrawContext &ctx, float x, float y, const Colors *colors) {
  if (!ctx.vg) return;
  const float S = font_size;
  const float W = space_width != 0 ? space_width : std::ceil(0.3f * S);
  const float I = icon_size != 0 ? icon_size : std::ceil(S);
  vg::TextConfig cfg;
  cfg.font = font;
  cfg.size = S;
  cfg.align = vg::TextAlign::Left | vg::TextAlign::Baseline;
  // Colours passed in and marked as set win, then the theme's, then white. The accent follows the
  // same order but ends at the text colour.
  cfg.color = colors && colors->set ? colors->text : ctx.theme ? ctx.theme->text_color : 0xFFFFFFFFu;
  for (Run &r : runs) {
    if (size_t(r.offset) + r.length > text.size()) continue;  // text changed since the layout
    const char *first = text.data() + r.offset;
    if (r.icon == 0) {
      vg::clText(ctx.vg, ctx.lists[3], cfg, x + r.x, y + r.y, first, first + r.length);
      continue;
    }
    IconBox box;
    box.cx = std::round(x + r.x + r.width / 2);
    // The run's y is its baseline, so the centre lies half the icon's height above it, lowered by
    // a fifth of the font size.
    box.cy = std::round(y + r.y - r.height / 2 + 0.2f * S);
    box.w = r.width - W;
    box.h = I;
    box.font_size = S;
    box.color = cfg.color;
    box.accent = colors && colors->set ? colors->accent : ctx.theme ? ctx.theme->accent_color : cfg.color;
    // The returned value is stored in the run and handed back at the next draw; the first draw
    // after a scan passes ICON_UNRESOLVED.
    r.icon = draw_icon(ctx, ctx.lists[3], box, std::string_view(first, r.length), r.icon);
  }
}

}  // namespace vunt
