// Console reports of filter banks and checkpoints for training and inspection tools: heat maps, filter tables, counts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/pipeline/blade_checkpoint.h"
#include "corvane/pipeline/blade_filter_bank.h"

namespace corvane::BLADE {

// Red in bits 0-7, green 8-15, blue 16-23.
using Colour = uint32_t;
using ValueFunction = std::function<float(int32_t)>;
using ColourFunction = std::function<Colour(float value, float min, float max)>;

inline constexpr Colour rgb(int r, int g, int b) { return Colour(r) | Colour(g) << 8 | Colour(b) << 16; }

ColourFunction minmax_color_scale(bool log_scale, Colour low, Colour high);
ColourFunction anchor_colorscale(float anchor, bool symmetric);
ColourFunction extended_unit_colorscale();

void print_filter_heatmap(const BLADE_FilterBank &bank, const ValueFunction &value, const ColourFunction &colour);
void print_filter_bank(const BLADE_FilterBank &bank);
void print_checkpoint_stats(const BLADE_Checkpoint &checkpoint);

// Columns of text printed side by side; escape sequences and UTF-8
// continuation bytes take no room in the visible width.
class ConsoleTable {
 public:
  static constexpr size_t k_column_bytes = 16384;

  ConsoleTable(int columns, int width);
  void printf(int column, const char *format, ...) __attribute__((format(printf, 3, 4)));
  // Columns first .. end - 1 (end -1: all), then empties them.
  void print_columns(int first = 0, int end = -1);

  int width() const { return m_width; }

 private:
  struct Column {
    uint32_t length = 0;
    std::string text;
  };
  std::vector<Column> m_columns;
  int m_width;
};

// Visible width of a line: escape sequences and continuation bytes do not count.
int visible_width(const char *text, size_t length);

}  // namespace corvane::BLADE
