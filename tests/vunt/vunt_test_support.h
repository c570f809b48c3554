// Helpers of the toolkit tests: a Gui over a fake window system, a probe component that
// records what it receives, SDL events, and a draw context over a recording vector layer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vg/command.h"
#include "platform/vg/vg.h"
#include "support/fake_window_system.h"
#include "vunt/Container.h"
#include "vunt/DrawContext.h"
#include "vunt/Fonts.h"
#include "vunt/Gui.h"
#include "vunt/Layout.h"
#include "vunt/ModernTheme.h"
#include "vunt/Popup.h"

namespace vunt_test {

using vec2_t = vunt::vec2;

// A leaf that records its events as text ("enter", "leave", "motion", "down", "up", "key",
// "text", "wheel") and consumes those listed in `consume`.
class Probe : public vunt::Component {
 public:
  explicit Probe(std::vector<std::string> *log = nullptr, std::string tag = "") : log_(log), tag_(std::move(tag)) {
    name = "Probe";
    add_listener([this](vunt::Event e) {
      const std::string what = describe(e);
      events.push_back(what);
      last_local = e.local;
      if (log_) log_->push_back(tag_ + ":" + what);
      for (const std::string &c : consume)
        if (c == what) return true;
      return false;
    });
  }
  static std::string describe(const vunt::Event &e) {
    if (!e.sdl) return e.enter ? "enter" : e.leave ? "leave" : "?";
    switch (e.sdl->type) {
      case SDL_EVENT_MOUSE_MOTION: return "motion";
      case SDL_EVENT_MOUSE_BUTTON_DOWN: return "down";
      case SDL_EVENT_MOUSE_BUTTON_UP: return "up";
      case SDL_EVENT_KEY_DOWN: return "key";
      case SDL_EVENT_TEXT_INPUT: return "text";
      case SDL_EVENT_MOUSE_WHEEL: return "wheel";
      default: return "other";
    }
  }
  void layout(vunt::LayoutContext &, int) override {}
  void draw(vunt::DrawContext &) override {}
  int count(const std::string &what) const {
    int n = 0;
    for (const auto &e : events) n += e == what;
    return n;
  }
  std::vector<std::string> events;
  std::vector<std::string> consume;
  vunt::vec2 last_local;

 private:
  std::vector<std::string> *log_;
  std::string tag_;
};

inline SDL_Event motion(float x, float y, float xrel = 0, float yrel = 0) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
  return e;
}
inline SDL_Event button(bool down, float x, float y, Uint8 which = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  e.button.button = which, e.button.down = down, e.button.x = x, e.button.y = y;
  return e;
}
inline SDL_Event key(SDL_Keycode k, bool down = true, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  e.key.key = k, e.key.down = down, e.key.mod = mod;
  e.key.scancode = SDL_GetScancodeFromKey(k);
  return e;
}
inline SDL_Event click(bool down, float x, float y, Uint8 clicks, Uint8 which = SDL_BUTTON_LEFT) {
  SDL_Event e = button(down, x, y, which);
  e.button.clicks = clicks;
  return e;
}
inline SDL_Event wheel(float dx, float dy, Uint64 timestamp_ns = 0) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_WHEEL;
  e.wheel.x = dx, e.wheel.y = dy, e.wheel.timestamp = timestamp_ns;
  return e;
}
inline SDL_Event text_input(const char *t) {
  SDL_Event e{};
  e.type = SDL_EVENT_TEXT_INPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

// A layout that leaves its children where the test put them.
struct FixedLayout : vunt::Layout {
  void layout(vunt::LayoutContext &, vunt::Container &, int) override {}
};

// A leaf at a rectangle.
template <typename T = Probe, typename... Args>
T *place(vunt::Container &parent, float x, float y, float w, float h, Args &&...args) {
  T *c = parent.emplace<T>(std::forward<Args>(args)...);
  c->pos = {x, y};
  c->size = {w, h};
  return c;
}

struct GuiFixture {
  test_support::FakeWindowSystem system;
  vunt::Gui gui{nullptr, system};
  vunt::Container *root;
  GuiFixture() {
    gui.root = std::make_unique<vunt::Container>();
    root = static_cast<vunt::Container *>(gui.root.get());
    root->gui = &gui;
    gui.set_root_size({400, 300});
    gui.theme = std::make_unique<vunt::Theme>();
  }
  bool send(const SDL_Event &e) { return gui.handle_event(e); }
  vunt::Popup *popup(float x, float y, float w, float h, uint8_t flags = vunt::Popup::CLOSE_ON_OUTSIDE) {
    auto p = std::make_unique<vunt::Popup>();
    p->pos = {x, y};
    p->size = {w, h};
    p->popup_flags = flags;
    return gui.add_popup(std::move(p));
  }
};

inline std::string font_path(const char *name) {
  return std::string(PM_SOURCE_DIR) + "/res/pelmora/font/" + name;
}

// A recording vector context with the UI fonts loaded as the program loads them.
struct RecordingVg {
  vg::Context *ctx;
  vg::FontHandle ui, mono, icons;
  RecordingVg() {
    vg::ContextConfig config;
    config.backend = vg::Backend::Recording;
    ctx = vg::createContext(config);
    const vunt::Fonts fonts = vunt::load_fonts(ctx, font_path(""));
    ui = fonts.ui, mono = fonts.mono, icons = fonts.icons;
  }
  ~RecordingVg() { vg::destroyContext(ctx); }
  bool fonts_present() const { return vg::isValid(ui) && vg::isValid(mono) && vg::isValid(icons); }
};

// A Gui with the modern theme and a drawing context over a recording vector layer with the
// real fonts, for widget tests. Children of the root keep the places the test gives them.
struct WidgetFixture : GuiFixture {
  RecordingVg rec;
  vunt::DrawContext ctx{rec.ctx};
  WidgetFixture() {
    ctx.ui_font = rec.ui;
    ctx.mono_font = rec.mono;
    gui.theme = std::make_unique<vunt::ModernTheme>();
    gui.theme->set_colorscheme(vunt::Colorscheme::DARK, 0.05f, 0.2f);
    root->layout_object = std::make_unique<FixedLayout>();
    ctx.theme = gui.theme.get();
    ctx.settings = &gui.settings;
  }
  // The tree goes before the vector context: widgets give their images back to it.
  ~WidgetFixture() {
    if (!gui.popups.empty()) gui.close_popup(gui.popups.front().get());
    gui.root.reset();
  }
  vunt::Theme &theme() { return *gui.theme; }
  // The passes of one component, alone.
  void lay_out(vunt::Component &c, vec2_t size = {0, 0}) {
    ctx.theme = gui.theme.get();
    for (int p = 0; p < 6; ++p) {
      if (p == vunt::LPASS_GROW_SHRINK_WIDTH && size.x > 0) c.size.x = size.x;
      if (p == vunt::LPASS_GROW_SHRINK_HEIGHTS && size.y > 0) c.size.y = size.y;
      c.layout(ctx, p);
    }
  }
  void frame() {
    ctx.begin_frame();
    gui.draw(ctx);
  }
  const std::vector<vg::Command> &commands(int layer, int list) {
    return *vg::getCommands(rec.ctx, ctx.layers[layer].lists[list]);
  }
  std::vector<vg::Command> all_commands(int layer = 0) {
    std::vector<vg::Command> out;
    for (int l = 0; l < 5; ++l) {
      const auto &c = commands(layer, l);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }
  // The texts drawn on a layer, in order.
  std::vector<std::string> texts(int layer = 0) {
    std::vector<std::string> out;
    for (int l = 0; l < 5; ++l) {
      const std::string *t = vg::getCommandText(rec.ctx, ctx.layers[layer].lists[l]);
      for (const vg::Command &c : commands(layer, l))
        if (c.type == vg::CommandType::Text) out.push_back(t->substr(c.text_offset, c.text_length));
    }
    return out;
  }
};

}  // namespace vunt_test
