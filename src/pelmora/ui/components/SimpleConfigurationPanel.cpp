/*
 * Turns a list of settings into a grid of four cells per row, with a header row wherever the key's
 * group changes from one setting to the next. build fills the child list and `rows` together;
 * refresh_setting later uses `rows` to bring one row up to date. The cells of a row also carry
 * their setting in `user`, which is how handle_event gets from a mouse position to the setting to
 * report. The settings are not owned and must outlive the rows built for them.
 */
#include "pelmora/ui/components/SimpleConfigurationPanel.h"

#include <algorithm>

#include "pelmora/application_services.h"
#include "pelmora/logging.h"
#include "pelmora/setting.h"
#include "pelmora/settings.h"
#include "vunt/Button.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Label.h"

namespace pelmora::ui::components {

namespace {
constexpr uint8_t k_all_tags = TAG_UI | TAG_ANIMATION | TAG_INPUT | TAG_SYSTEM | TAG_PERFORMANCE | TAG_DEBUG;
constexpr int32_t k_align_bottom_left = 3;
constexpr int32_t k_align_centre = 1 | (1 << 2);
constexpr int k_larger_text = 3;
constexpr float k_dimmed = 0.5f;

template <typename T>
T *tagged(T *c, Setting *s) {
  c->user = s;
  return c;
}
}  // namespace

// Without a "_", find returns npos and substr yields the whole key. "grid_size" gives "grid",
// "theme" gives "theme", and a key that starts with "_" gives an empty group.
std::string setting_group(const std::string &key) { return key.substr(0, key.find('_')); }

SimpleConfigurationPanel::SimpleConfigurationPanel(Application *app) : m_app(app) {
  name = "Simple Configuration Panel";
}

SimpleConfigurationPanel::~SimpleConfigurationPanel() {
  // The rows point into the child list, which the base class frees after this body, so they go
  // first.
  rows.clear();
  on_hover = nullptr;
}

void SimpleConfigurationPanel::build() {
  if (m_app) build(application_settings(m_app).settings());
}

void SimpleConfigurationPanel::build(std::vector<Setting *> settings) {
  clear();
  rows.clear();
  groups.clear();
  // A stale pointer here could keep the first hover over a rebuilt row from being reported.
  m_reported = nullptr;
  std::stable_sort(settings.begin(), settings.end(),
                   [](const Setting *a, const Setting *b) { return a->m_key < b->m_key; });

  std::vector<vunt::GridLayoutSpec::Span> spans;
  std::string current;
  int settings_so_far = 0;
  header_rows = 0;
  for (Setting *s : settings) {
    const std::string group = setting_group(s->m_key);
    // The empty() test matters when the first group is itself the empty string: it would equal the
    // initial `current` and get no header.
    if (groups.empty() || group != current) {
      // The header's row index is the number of rows emitted so far. If the first group has 3
      // settings, the second header goes to row 3 + 1 = 4, spanning all four columns.
      spans.push_back({0, settings_so_far + header_rows, 4, 1});
      vunt::Label *header = add_label("\U000F0315 " + group);
      header->align = k_align_bottom_left;
      header->set_text_size_index(k_larger_text);
      header->opacity = 0.3f;
      // Four text lines high: each group starts with room above its header.
      emplace<vunt::Fill>(vunt::vec2{1, 1})->lines = 4;
      emplace<vunt::Fill>();
      emplace<vunt::Fill>();
      current = group;
      groups.push_back(group);
      ++header_rows;
    }
    if ((s->m_tags & k_all_tags) == 0) log::pm().warn("Setting does not have ANY tags: {}", s->m_key);

    Row row;
    row.setting = s;
    if (!s->m_icon.empty()) {
      row.icon_label = tagged(add_label(s->m_icon), s);
      row.icon_label->set_text_size_index(k_larger_text);
      row.icon_label->align = k_align_centre;
    } else {
      // A blank cell keeps the key, editor and button in their columns, and it is tagged so that
      // hovering over it still reports the setting.
      tagged(emplace<vunt::Fill>(), s);
    }
    row.key_label = tagged(add_label(s->m_key), s);
    row.key_label->name = s->m_key;  // the tree print names rows by their key, however long
    row.editor = tagged(add(create_editor_for(s, row.refresh)), s);
    row.editor->max_size_request.x = 300;
    row.default_button = tagged(emplace<vunt::Button>("\U000F17B3", s->default_display_string()), s);
    row.default_button->opacity = k_dimmed;
    // The click changes only the setting; the editor and the highlight follow when refresh_setting
    // is called for it.
    row.default_button->on_click = [s] { s->reset(); };
    rows[s] = std::move(row);
    ++settings_so_far;
  }

  vunt::GridLayoutSpec g;
  g.columns = 4;
  g.rows = settings_so_far + header_rows;
  for (float &p : g.paddings) p = 10;
  g.gaps[0] = g.gaps[1] = 6;
  g.fill_width = g.fill_height = true;
  // Only the editor column has a weight, so it takes the spare width.
  g.col_weights = {0.0f, 0.0f, 0.1f, 0.0f};
  g.spans = std::move(spans);
  layout_object = vunt::make_grid_layout(g);
  request_update(true, true);
}

// build gives every row its at-default look, so a setting that already differs is marked only once
// this has been called for it.
void SimpleConfigurationPanel::refresh_setting(const Setting *setting) {
  auto it = rows.find(setting);
  if (it == rows.end()) return;
  Row &row = it->second;
  if (row.refresh) row.refresh();
  const bool at_default = setting->is_default();
  if (at_default)
    row.key_label->corners &= uint8_t(~vunt::Component::ACCENT_TEXT);
  else
    row.key_label->corners |= vunt::Component::ACCENT_TEXT;
  row.default_button->opacity = at_default ? k_dimmed : 1.0f;
  request_update(true, false);
}

bool SimpleConfigurationPanel::handle_event(vunt::Event event) {
  if (!event.sdl && event.leave) {
    m_reported = nullptr;
    if (on_hover) on_hover(nullptr);
  } else if (event.sdl && event.sdl->type == SDL_EVENT_MOUSE_MOTION) {
    // The row's own cells carry the setting; what lies inside an editor is the editor's.
    int index = -1;
    find_component_at(event.local, nullptr, &index);
    auto *s = index >= 0 ? static_cast<Setting *>(children[size_t(index)]->user) : nullptr;
    // Motion within one row reports once. Cells without a setting report nothing, so the last
    // setting stays current until another row is entered or the mouse leaves; leaving clears
    // m_reported, so coming back to the same row reports it again.
    if (s && s != m_reported) {
      m_reported = s;
      if (on_hover) on_hover(s);
    }
  }
  return Container::handle_event(event);
}

}  // namespace pelmora::ui::components
