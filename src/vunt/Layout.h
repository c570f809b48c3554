// vunt::Layout: the layout policy of a container, the six layout passes and the layout report.
#pragma once

#include <string_view>

#include "vunt/Component.h"

namespace vunt {

class Container;

enum LayoutPass : int {
  LPASS_FIT_WIDTH = 0,
  LPASS_GROW_SHRINK_WIDTH = 1,
  LPASS_WRAP_TEXT = 2,
  LPASS_FIT_HEIGHT = 3,
  LPASS_GROW_SHRINK_HEIGHTS = 4,
  LPASS_POS = 5,
};

// "LPASS_FIT_WIDTH" ... as printed after each pass, and without the prefix in reports.
std::string_view layout_pass_name(int pass);
std::string_view layout_pass_short_name(int pass);

class Layout {
 public:
  virtual ~Layout() = default;
  virtual void layout(LayoutContext &ctx, Container &container, int pass) = 0;
};

// One line of the layout report on standard output, printed when the settings' debug_layout
// is at least `level`; error lines are marked in red.
void layout_report(const LayoutContext &ctx, const Container &container, int pass, int level, bool error,
                   const char *format, ...) __attribute__((format(printf, 6, 7)));

}  // namespace vunt
