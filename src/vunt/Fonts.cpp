/*
 * Loads five faces from one directory and links the fallbacks behind the UI and monospaced faces.
 * A failed load is noted in the result's errors and its handle is left out of the links, so
 * loading goes on with the other faces.
 */
#include "vunt/Fonts.h"

namespace vunt {

Fonts load_fonts(vg::Context *ctx, const std::string &dir) {
  Fonts fonts;
  auto load = [&](const char *name, const char *file) {
    std::string error;
    const vg::FontHandle f = vg::createFont(ctx, name, dir + file, &error);
    if (!vg::isValid(f)) fonts.errors.push_back(std::string("font \"") + name + "\" not loaded: " + error);
    return f;
  };
  fonts.ui = load("default", "FiraSans-Regular.ttf");
  fonts.icons = load("icons", "materialdesignicons-webfont.ttf");
  fonts.mono = load("monospaced", "Hack-Regular.ttf");
  const vg::FontHandle scripts = load("scripts", "DejaVuSans.ttf");
  const vg::FontHandle cjk = load("cjk", "DroidSansFallbackFull.ttf");
  // One chain behind both text faces: UI -> icons -> scripts -> CJK, monospaced -> scripts.
  auto chain = [&](vg::FontHandle font, vg::FontHandle fallback) {
    if (vg::isValid(font) && vg::isValid(fallback)) vg::addFallbackFont(ctx, font, fallback);
  };
  chain(scripts, cjk);
  chain(fonts.ui, fonts.icons);
  // Without the scripts face, CJK is linked directly and stays reachable.
  chain(fonts.ui, vg::isValid(scripts) ? scripts : cjk);
  chain(fonts.mono, vg::isValid(scripts) ? scripts : cjk);
  return fonts;
}

}  // namespace vunt
