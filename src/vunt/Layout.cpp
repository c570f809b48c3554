/*
 * Names the layout passes and prints report lines that show a container together with its chain of
 * parents.
 */
#include "vunt/Layout.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "vunt/Container.h"
#include "vunt/DrawContext.h"

namespace vunt {

namespace {
constexpr std::string_view kPassNames[] = {"LPASS_FIT_WIDTH",  "LPASS_GROW_SHRINK_WIDTH",   "LPASS_WRAP_TEXT",
                                           "LPASS_FIT_HEIGHT", "LPASS_GROW_SHRINK_HEIGHTS", "LPASS_POS"};
}

std::string_view layout_pass_name(int pass) {
  return pass >= 0 && pass < 6 ? kPassNames[pass] : std::string_view("LPASS_?");
}

// Drops the six characters of "LPASS_"; a pass out of range gives "?".
std::string_view layout_pass_short_name(int pass) { return layout_pass_name(pass).substr(6); }

void layout_report(const LayoutContext &ctx, const Container &container, int pass, int level, bool error,
                   const char *format, ...) {
  if (!ctx.settings || ctx.settings->debug_layout < level) return;
  char line[2048];
  size_t n = 0;
  auto put = [&](std::string_view s) {
    // One byte stays reserved for the terminator. Text that does not fit is cut off, so long
    // parent chains cannot overrun the line.
    const size_t room = sizeof line - 1 - n;
    const size_t k = std::min(room, s.size());
    std::copy(s.begin(), s.begin() + ptrdiff_t(k), line + n);
    n += k;
  };
  auto name_of = [](const Component *c) { return c->name.empty() ? std::string_view("?") : c->name; };
  put("[");
  put(error ? "\x1b[31mLayoutError\x1b[0m" : "Layout");
  put(" @ ");
  put(layout_pass_short_name(pass));
  put("] (\x1b[33m");
  put(name_of(&container));
  put(" \x1b[0m< ");
  for (const Component *c = container.parent; c; c = c->parent) {
    put(name_of(c));
    put(" ");
  }
  put("): ");
  va_list args;
  va_start(args, format);
  const int k = std::vsnprintf(line + n, sizeof line - n, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted to write, which can exceed the room, so the end is
  // clamped. A negative result leaves the line as it was.
  if (k > 0) n = std::min(sizeof line - 1, n + size_t(k));
  line[n] = '\0';
  // fputs adds no line break; it has to come with the format.
  std::fputs(line, stdout);
}

}  // namespace vunt
