// vunt::Fonts: the toolkit's faces in a vector context: the UI face with the icons and the
// faces of other scripts behind it, and the monospaced face.
#pragma once

#include <string>
#include <vector>

#include "platform/vg/vg.h"

namespace vunt {

struct Fonts {
  vg::FontHandle ui, mono, icons;
  // One line per face that did not load; a missing fallback face costs only its scripts.
  std::vector<std::string> errors;
};

// Loads from `dir` (ending in '/') "default" (Fira Sans), "monospaced" (Hack) and "icons", and
// behind both text faces the fallbacks for Greek, Cyrillic, Hebrew and Arabic (DejaVu Sans)
// and for Chinese and Japanese (Droid Sans Fallback).
Fonts load_fonts(vg::Context *ctx, const std::string &dir);

}  // namespace vunt
