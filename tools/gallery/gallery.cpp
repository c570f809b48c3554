/*
 * Assembles a component tree from the top down, gives the Gui ownership of its root and leaves the
 * caller with raw pointers filed by name. rect() and describe() read positions through those
 * pointers, so they hold only while that root is alive and mean something only after a layout. The
 * widgets' callbacks run after build() has returned, so they share the options and the current
 * theme names through shared pointers. A click or drag goes from the widget to its callback, then
 * to one log function, and on to the caller's options.log if that is set.
 */
#include "gallery.h"

#include <cmath>
#include <cstdio>

#include "corvane/curves/UnitCurve.h"
#include "vunt/BlenderTheme.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/Checkbox.h"
#include "vunt/ChromaticityPicker.h"
#include "vunt/ColorWheel.h"
#include "vunt/Combobox.h"
#include "vunt/CurveEditor.h"
#include "vunt/Dialog.h"
#include "vunt/FileBrowser.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Image.h"
#include "vunt/Label.h"
#include "vunt/ModernTheme.h"
#include "vunt/PieMenu.h"
#include "vunt/PopoverSplitPane.h"
#include "vunt/Popup.h"
#include "vunt/Rating.h"
#include "vunt/RerenderIndicator.h"
#include "vunt/Scroller.h"
#include "vunt/Slider.h"
#include "vunt/Statistic.h"
#include "vunt/TextField.h"

namespace gallery {

namespace {

using vunt::Component;
using vunt::Container;

// The curve editor's view of a tone curve of the engine.
class ToneCurve : public vunt::Curve {
 public:
  // The pointers lead into this object's own model and cross, so what is written through them
  // lands there directly. A member-wise copy would still point at its source; build() constructs
  // the object in place with make_shared.
  ToneCurve() {
    model.m_default_points = {{0, 0}, {0.25f, 0.2f}, {0.75f, 0.8f}, {1, 1}};
    model.reset(false);
    domain_min = &model.m_min;
    domain_max = &model.m_max;
    min_points = &model.m_min_points;
    max_points = &model.m_max_points;
    points = &model.m_points;
    remove_on_cross = &cross;
    changed = &model.m_dirty;
  }
  std::function<float(float)> create_default_function() override { return model.create_default_function(); }
  std::function<float(float)> create_function() override { return model.create_function(); }
  void reset(bool clear) override { model.reset(clear); }
  corvane::curves::UnitCurve model;
  bool cross = true;
};

// The parent owns the new container, and the returned pointer is just for filling it. Row counts
// are kept by hand: build() gives its columns 13, 15 and 7 rows for 12, 14 and 6 direct children,
// so check the number when adding a widget.
Container *grid(Container &parent, int cols, int rows, float gap, float pad = 0, bool fill = true) {
  auto *c = parent.emplace<Container>();
  vunt::GridLayoutSpec spec;
  spec.columns = cols;
  spec.rows = rows;
  spec.gaps[0] = spec.gaps[1] = gap;
  spec.paddings[0] = spec.paddings[1] = spec.paddings[2] = spec.paddings[3] = pad;
  spec.fill_width = fill;
  c->layout_object = vunt::make_grid_layout(spec);
  return c;
}

vunt::Label *heading(Container &c, const std::string &text) {
  vunt::Label *l = c.add_label(text);
  l->set_text_size_index(3);
  return l;
}

// Gives three decimals, so 0.25 becomes "0.250"; snprintf cuts text beyond 31 characters instead
// of overrunning the buffer.
std::string number(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.3f", double(v));
  return s;
}

// An HSV disc: hue around the centre, saturation outwards.
void paint_wheel(uint64_t w, uint64_t h, uint8_t *rgba) {
  for (uint64_t j = 0; j < h; ++j)
    for (uint64_t i = 0; i < w; ++i) {
      // Pixel centres map into -1..1 on both axes: with w = 4 the columns fall at -0.75, -0.25,
      // 0.25 and 0.75.
      const float x = (float(i) + 0.5f) / float(w) * 2 - 1, y = (float(j) + 0.5f) / float(h) * 2 - 1;
      // The corners of the square lie beyond radius 1; the limit gives them the rim's saturation.
      const float r = std::min(1.0f, std::hypot(x, y));
      float hue = std::atan2(y, x) / float(2 * M_PI);
      // The division leaves -0.5..0.5, so the negative half moves up a full turn: -0.25 becomes
      // 0.75.
      if (hue < 0) hue += 1;
      const vunt::Color c = vunt::hsv_to_rgba(hue, r * 0.8f, 0.75f, 1);
      // Rows are packed without padding, so rgba must hold w * h * 4 bytes.
      uint8_t *p = rgba + (j * w + i) * 4;
      p[0] = vg::color_r(c), p[1] = vg::color_g(c), p[2] = vg::color_b(c), p[3] = 255;
    }
}

}  // namespace

// Names are matched exactly, and an unknown one is no error: the theme falls back to modern, the
// scheme to dark.
std::unique_ptr<vunt::Theme> make_theme(const std::string &name, const std::string &scheme) {
  std::unique_ptr<vunt::Theme> t;
  if (name == "blender")
    t = std::make_unique<vunt::BlenderTheme>();
  else
    t = std::make_unique<vunt::ModernTheme>();
  // The theme's own accent hue and contrast are passed back in, so the choice made here is the
  // scheme alone.
  t->set_colorscheme(scheme == "light" ? vunt::Colorscheme::LIGHT : vunt::Colorscheme::DARK, t->accent_hue, t->contrast);
  return t;
}

vunt::Rectangle Gallery::rect(const std::string &name) const {
  auto it = widgets.find(name);
  // An unknown name gives a default rectangle, so a misspelt one goes unreported here.
  if (it == widgets.end()) return {};
  const vunt::vec2 p = it->second->get_absolute_position();
  return {p, p + it->second->size};
}

std::string Gallery::describe(const vunt::Gui &gui) const {
  std::string out;
  char line[256];
  auto put = [&](const char *what, const std::string &name, const vunt::Component &c) {
    const vunt::vec2 p = c.get_absolute_position();
    std::snprintf(line, sizeof line, "%s %s %.1f %.1f %.1f %.1f\n", what, name.c_str(), double(p.x), double(p.y),
                  double(c.size.x), double(c.size.y));
    out += line;
  };
  // The map is sorted, so the lines come out in name order, not in the order build() registered
  // the widgets.
  for (const auto &[name, c] : widgets) put("rect", name, *c);
  for (size_t i = 0; i < gui.popups.size(); ++i) {
    put("popup", std::to_string(i), *gui.popups[i]);
    int n = 0;
    std::vector<const vunt::Component *> stack{gui.popups[i].get()};
    // An explicit stack walks the popup's tree depth first. Children are pushed last to first, so
    // the first is popped next and entries are numbered in child order, starting from 0 again for
    // each popup.
    while (!stack.empty()) {
      const vunt::Component *c = stack.back();
      stack.pop_back();
      // An entry's own children are not searched; the walk goes on with what is left on the stack.
      if (dynamic_cast<const vunt::ComboboxItemMirror *>(c)) {
        put("entry", std::to_string(n++), *c);
        continue;
      }
      if (auto *k = dynamic_cast<const vunt::Container *>(c))
        for (auto it = k->children.rbegin(); it != k->children.rend(); ++it)
          if (*it) stack.push_back(it->get());
    }
  }
  return out;
}

std::shared_ptr<Gallery> build(vunt::Gui &gui, Options options) {
  auto g = std::make_shared<Gallery>();
  auto opts = std::make_shared<Options>(std::move(options));
  // Callbacks copy this function and with it a share of opts; an empty options.log turns it into a
  // no-op.
  auto log = [opts](const std::string &s) {
    if (opts->log) opts->log(s);
  };
  // Files the pointer without taking ownership; if a name is used twice, the later widget replaces
  // the earlier.
  auto name = [g](const std::string &n, Component *c) {
    g->widgets[n] = c;
    return c;
  };
  // Theme and scheme sit in one shared pair, so a theme button changes the first half and keeps
  // the scheme picked last, and a scheme button does the reverse.
  auto theme_name = std::make_shared<std::pair<std::string, std::string>>(opts->theme, opts->scheme);

  auto root = std::make_unique<Container>();
  root->backdrop = Component::BACKGROUND;
  root->gui = &gui;
  auto *split = root->emplace<vunt::PopoverSplitPane>(vunt::PopoverSplitPane::HORIZONTAL);
  split->side_size = 260;

  // The side pane: the file browser.
  auto side = std::make_unique<vunt::Scroller>();
  side->modes[0] = vunt::Scroller::FIXED;
  auto *browser = side->emplace<vunt::FileBrowser>(vunt::FileBrowser::Config{false, false, "Open \U000F03CC"});
  side->min_size_request = {220, 10};
  browser->task_runner = [opts](vunt::FileSystemWorkerTask &t) {
    if (opts->runner) {
      opts->runner(t);
    } else {
      // Without a runner both halves of the task run within this call, finish only after work,
      // which is also the order the threaded runner of widget_gallery keeps.
      t.work();
      t.finish();
    }
  };
  browser->event_callback = [log](vunt::FileBrowserEvent &e) {
    // The strings stand in the order of the numeric event kinds, 2 being "focussed"; the mask
    // keeps the index within these four.
    static const char *kinds[] = {"expanded", "collapsed", "focussed", "open"};
    log(std::string("browser: ") + kinds[e.kind & 3] + " " + e.path.string());
  };
  g->browser = browser;
  name("gallery.browser", browser);
  // Moving the unique_ptr hands over ownership but leaves the widgets where they are in memory, so
  // browser stays valid. The same lets page be filled after its scroller has been handed on.
  split->set_first(std::move(side));

  // The main pane: three columns of widgets, scrolled when the window is small.
  auto main = std::make_unique<vunt::Scroller>();
  auto *page = grid(*main, 3, 1, 12, 12);
  split->set_second(std::move(main));

  // Captures locals by reference, so it must not be kept in a callback; the slider helper further
  // down is bound in the same way.
  auto column = [&](int rows) {
    Container *c = grid(*page, 1, rows, 8, 10);
    c->backdrop = Component::BACKGROUND;
    c->depth_delta = 1;
    c->set_roundness(2);
    return c;
  };

  // Buttons and text.
  Container *c1 = column(13);
  heading(*c1, "Buttons and text");
  Container *buttons = grid(*c1, 3, 1, 6, 0, false);
  auto *push = buttons->emplace<vunt::Button>("\U000F0E1E", "Push");
  push->on_click = [log] { log("button: push"); };
  name("gallery.push", push);
  auto *tag = buttons->emplace<vunt::Button>("Tag");
  tag->kind = vunt::Button::TAG;
  auto *danger = buttons->emplace<vunt::Button>("Abort");
  danger->has_color = true;
  danger->color = 0xFF3A3AB0u;
  Container *themes = grid(*c1, 2, 1, 6, 0, false);
  Container *schemes = grid(*c1, 2, 1, 6, 0, false);
  auto theme_group = std::make_shared<vunt::ButtonGroup>();
  auto scheme_group = std::make_shared<vunt::ButtonGroup>();
  // The callbacks copy this pointer, so the Gui has to outlive them.
  vunt::Gui *gp = &gui;
  // Builds a fresh theme from both halves of the pair, so a button must update its half before
  // calling this.
  auto switch_theme = [gp, theme_name, log] {
    gp->set_theme(make_theme(theme_name->first, theme_name->second));
    log("theme: " + theme_name->first + " " + theme_name->second);
  };
  for (const char *t : {"modern", "blender"}) {
    // The first letter is raised and t + 1 supplies the rest: "modern" becomes "Modern".
    auto *b = themes->emplace<vunt::Button>(std::string(1, char(std::toupper(t[0]))) + (t + 1));
    theme_group->add(b);
    // Capturing the bare pointer t works because string literals live as long as the program.
    b->on_click = [theme_name, t, switch_theme] {
      theme_name->first = t;
      switch_theme();
    };
    name(std::string("gallery.theme_") + t, b);
  }
  for (const char *s : {"dark", "light"}) {
    auto *b = schemes->emplace<vunt::Button>(std::string(1, char(std::toupper(s[0]))) + (s + 1));
    scheme_group->add(b);
    b->on_click = [theme_name, s, switch_theme] {
      theme_name->second = s;
      switch_theme();
    };
    name(std::string("gallery.scheme_") + s, b);
  }
  // The indices follow the add() order above, and an unknown name selects the same fallback as
  // make_theme(). The starting theme itself is not set here: the caller does that.
  theme_group->select_index(opts->theme == "blender" ? 1 : 0);
  scheme_group->select_index(opts->scheme == "light" ? 1 : 0);
  auto *check = c1->emplace<vunt::Checkbox>("Show clipped highlights", true);
  check->on_change = [log](bool v) { log(std::string("check: ") + (v ? "1" : "0")); };
  name("gallery.check", check);
  vunt::Label *muted = c1->add_label("A muted note beside the controls.");
  muted->muted = true;
  vunt::Label *accent = c1->add_label("An accented label");
  accent->corners |= Component::ACCENT_TEXT;
  vunt::Label *para = c1->add_label(
      "Labels wrap to the width of their column, never narrower than their widest word, and the keys "
      "\3key-up(Ctrl)\2 + \3key-down(Z)\2 show as caps beside a \3lclick\2 click.");
  para->wrap = true;
  auto *text = c1->emplace<vunt::TextField>();
  text->hint = "Type a preset name";
  text->min_size_request.x = 200;
  // The field itself holds this callback, so the captured raw pointer lasts as long as it is
  // needed.
  text->on_edit = [log, text] { log("text: " + text->text); };
  text->on_submit = [log, text] { log("submit: " + text->text); };
  name("gallery.text", text);
  auto *integer = c1->emplace<vunt::TextField>();
  integer->set_integer_range(1, 100);
  integer->set_text("90");
  integer->on_submit = [log, integer] { log("integer: " + integer->text); };
  name("gallery.integer", integer);
  auto *combo = c1->emplace<vunt::Combobox>();
  for (const char *e : {"Linear", "sRGB", "Display P3", "Rec. 2020", "ProPhoto RGB"}) combo->add_item(e, "", 0);
  combo->on_change = [log](int32_t id) { log("combo: " + std::to_string(id)); };
  name("gallery.combo", combo);
  Container *more = grid(*c1, 2, 1, 6, 0, false);
  auto *pie_button = more->emplace<vunt::Button>("\U000F0EDF", "Pie menu");
  name("gallery.pie_button", pie_button);
  pie_button->on_click = [gp, log] {
    auto menu = std::make_unique<vunt::PieMenu>(4, 40, 130);
    vunt::Popup *holder = nullptr;
    // The items are made before the popup they have to close, so they share this cell. It is null
    // until add_popup() has returned the popup, and on_close clears it again, so an item that runs
    // later finds null instead of an old pointer.
    auto popup_ref = std::make_shared<vunt::Popup *>(nullptr);
    const char *labels[] = {"Rotate\nLeft", "Flag", "Rotate\nRight", "Reject"};
    const char *icons[] = {"\U000F0465", "\U000F023B", "\U000F0467", "\U000F0156"};
    for (int i = 0; i < 4; ++i) {
      std::string label = labels[i];
      menu->set_item(i, label, icons[i], [popup_ref, log, label] {
        log("pie: " + label);
        if (*popup_ref) (*popup_ref)->close();
      });
    }
    std::unique_ptr<vunt::Popup> p = vunt::make_pie_menu_popup(std::move(menu));
    p->on_close = [popup_ref] { *popup_ref = nullptr; };
    // Placement comes first because add_popup() takes the pointer over.
    gp->place_at_mouse(*p);
    holder = gp->add_popup(std::move(p));
    *popup_ref = holder;
  };
  auto *dialog_button = more->emplace<vunt::Button>("\U000F0A7A", "Dialog");
  name("gallery.dialog_button", dialog_button);
  dialog_button->on_click = [gp, log] {
    vunt::DialogSpec spec;
    spec.kind = vunt::DialogSpec::WITH_FIELD;
    spec.title = "\U000F1C18";
    spec.message = "Rename the preset 'Warm evening' to ... ?";
    spec.field_text = "Warm evening";
    spec.submit_on_enter = true;
    spec.button_count = 2;
    spec.buttons[0] = {"\U000F073A", "Cancel"};
    spec.buttons[1] = {"\U000F17A5", "Rename"};
    vunt::DialogParts d = vunt::create_dialog(gp, std::move(spec));
    vunt::Popup *p = d.popup;
    vunt::TextField *f = d.field;
    d.buttons[0]->on_click = [p] { p->close(); };
    // The text is read before close(), so the report does not depend on the field outliving its
    // popup.
    d.buttons[1]->on_click = [p, f, log] {
      log("dialog: " + f->text);
      p->close();
    };
  };

  // Sliders and display widgets.
  Container *c2 = column(15);
  heading(*c2, "Sliders and marks");
  // The start value doubles as the default. The name n serves both the report, as in "slider tint
  // final 0.250", and the lookup key "gallery.tint", so renaming a slider changes both.
  auto slider = [&](const std::string &n, float min, float max, float value) {
    auto *s = c2->emplace<vunt::Slider>();
    s->min = min;
    s->max = max;
    s->value = value;
    s->default_value = value;
    s->on_change = [log, n](bool final, float v) { log("slider " + n + " " + (final ? "final " : "step ") + number(v)); };
    name("gallery." + n, s);
    return s;
  };
  vunt::Slider *exposure = slider("slider", -5, 5, 0);
  // Tells a test when the drag (and the relative mouse mode) begins.
  exposure->listeners.insert(exposure->listeners.begin(), [log](vunt::Event e) {
    // This listener stands first in the list, ahead of those the slider already had. The pointer
    // is tested before type is read, since an event may come without an SDL event.
    if (e.sdl && e.sdl->type == SDL_EVENT_MOUSE_BUTTON_DOWN && e.sdl->button.button == SDL_BUTTON_LEFT)
      log("press slider");
    return false;
  });
  exposure->suffix = " EV";
  exposure->left_text = "\U000F0A0C";
  exposure->right_text = "\U000F0435";
  slider("steps", 0, 100, 40)->set_step(1);
  slider("power", 0, 1, 0.25f)->set_companding_power(2);
  vunt::Slider *temp = slider("temperature", 2000, 12000, 5500);
  temp->set_background_color_temperature_gradient(true, 0.8f);
  temp->set_step(1);
  temp->suffix = " K";
  slider("tint", -1, 1, 0)->set_background_color_tint_gradient(0.8f);
  slider("hue", -float(M_PI), float(M_PI), 0)->set_background_color_hue_gradient(0, 0.8f);
  slider("saturation", 0, 2, 1)->set_background_color_saturation_gradient(0.8f);
  slider("oklch", 0, 1, 0.3f)->set_background_color_oklch_hue_gradient(0.8f);
  vunt::Slider *contrast = slider("contrast", -1, 1, 0);
  contrast->set_background_color_contrast(0.5f, 1, 0.4f, 0.9f);
  contrast->flags |= Component::MARKED;
  vunt::Slider *hinted = slider("hinted", 0, 1, 0.5f);
  hinted->key_hint = "\3key-up(E)\2";
  hinted->gesture_hint = "\3move hor\2";
  Container *marks = grid(*c2, 4, 1, 6, 0, false);
  // Made without the slider helper, the knob gets no on_change and so reports nothing; it can
  // still be found by name.
  vunt::Slider *knob = marks->emplace<vunt::Slider>();
  knob->style = vunt::Slider::KNOB;
  knob->min = 0, knob->max = 1, knob->value = 0.7f;
  name("gallery.knob", knob);
  marks->emplace<vunt::Statistic>("12", int(vunt::Statistic::CUBE))->glyph_size = 20;
  marks->emplace<vunt::Statistic>("3", int(vunt::Statistic::FACE))->glyph_size = 20;
  auto *ring = marks->emplace<vunt::Statistic>("60", int(vunt::Statistic::RING));
  ring->glyph_size = 24;
  // Text and fraction are set separately; 0.6 agrees with the "60" above.
  ring->fraction = 0.6f;
  ring->color_mode = vunt::Statistic::RED_TO_GREEN;
  Container *marks2 = grid(*c2, 2, 1, 6, 0, false);
  auto *rating = marks2->emplace<vunt::Rating>(3, 5);
  // The callback stores the new count itself and asks for an update before it reports.
  rating->on_rate = [log, rating](int n) {
    rating->rating = n;
    rating->request_update(true, false);
    log("rating: " + std::to_string(n));
  };
  name("gallery.rating", rating);
  marks2->emplace<vunt::RerenderIndicator>();
  auto *image = c2->emplace<vunt::Image>();
  vunt::Image::ImageSpec missing;
  missing.name = "DSC_0042.NEF";
  image->set_image(missing, false);
  image->min_size_request = {120, 60};

  // Colour and curves.
  Container *c3 = column(7);
  heading(*c3, "Colour and curves");
  auto *wheel = c3->emplace<vunt::ColorWheel>();
  wheel->image_generator = paint_wheel;
  wheel->min_size_request = {120, 120};
  wheel->set_position(0.3f, -0.2f);
  wheel->on_change = [log](bool final, float x, float y) {
    // Steps of an unfinished drag are dropped here, whereas the sliders report theirs too.
    if (final) log("wheel: " + number(x) + " " + number(y));
  };
  name("gallery.wheel", wheel);
  auto *picker = c3->emplace<vunt::ChromaticityPicker>();
  picker->aspect = 1;
  picker->reference = {0.3457, 0.3585};
  // Equal to the starting value below, so change the two together if a reset is to lead back to
  // the start.
  picker->reset_value = {0.3127, 0.3290};
  picker->value = {0.3127, 0.3290};
  picker->on_change = [log, picker](bool final) {
    if (final) log("picker: " + number(float(picker->value.x)) + " " + number(float(picker->value.y)));
  };
  name("gallery.picker", picker);
  auto *curve = c3->emplace<vunt::CurveEditor>(std::make_shared<ToneCurve>());
  curve->min_size_request = {200, 150};
  curve->upper_overlay = [](float x) { return x; };
  curve->on_change = [log](bool final) {
    if (final) log("curve: changed");
  };
  name("gallery.curve", curve);
  heading(*c3, "A long list");
  auto *list = c3->emplace<vunt::Scroller>();
  list->modes[0] = vunt::Scroller::FIXED;
  list->min_size_request = {100, 150};
  // Equal minimum and maximum pin the height to 150, which leaves the 60 rows to be scrolled.
  list->max_size_request.y = 150;
  Container *rows = grid(*list, 1, 60, 2, 4);
  for (int i = 0; i < 60; ++i) rows->add_label("Row " + std::to_string(i + 1) + " of the list");
  list->on_scroll = [log, list] { log("scroll: " + number(list->relative.y)); };
  name("gallery.list", list);

  // From here the Gui owns the tree; the pointers filed in g stay valid because only the ownership
  // moves.
  gui.root = std::move(root);
  gui.request_relayout();
  // This comes last, when the browser has its task_runner and event_callback, so whatever
  // exploration or event it sets off finds them in place. An empty folder leaves the browser as it
  // is.
  if (!opts->folder.empty()) {
    browser->expand_path(opts->folder);
    browser->focus_path(opts->folder);
  }
  return g;
}

}  // namespace gallery
