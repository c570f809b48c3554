/*
 * Keeps one list of subscribers per event group and delivers calls to the plugins on it.
 * set_plugins fills the lists from the plugins' masks, and subscribe and unsubscribe change them
 * afterwards. Hooks go through fan_out to the whole list, while input goes through offer, which
 * stops at the first plugin that consumes it. Both read suppress_count once at the start; what
 * arrives while it is above zero is dropped, not queued.
 */
#include "pelmora/event_bus.h"

#include <algorithm>

namespace pelmora {

namespace {
// A bit's position here is its index in `subscribers`, so both arrays must have the same length
// and order. EVENT_GROUP_EDIT is entry 3, so its plugins are in subscribers[3].
constexpr std::array<uint64_t, 11> kGroups{
    EVENT_GROUP_APP,     EVENT_GROUP_JOBS,     EVENT_GROUP_WORKSPACE, EVENT_GROUP_EDIT,
    EVENT_GROUP_DEVELOP, EVENT_GROUP_GRID,     EVENT_GROUP_FEATURES,  EVENT_INPUT_KEYBOARD,
    EVENT_INPUT_MOUSE,   EVENT_INPUT_GAMEPAD,  EVENT_INPUT_OTHER};

// -1 when `group` is not exactly one known bit.
int list_index(uint64_t group) {
  // Compares whole values instead of testing bits, so zero or two bits joined with | give -1.
  const auto it = std::find(kGroups.begin(), kGroups.end(), group);
  return it == kGroups.end() ? -1 : int(it - kGroups.begin());
}
}  // namespace

EventBus::EventBus(Application *app_) : Plugin(app_, "EventBus") {}

void EventBus::set_plugins(std::vector<Plugin *> plugins) {
  // A plugin with several mask bits enters several lists, each in the order of `plugins`, which
  // becomes the calling order. Entries are appended without a duplicate check, so a second call
  // would make hooks reach a plugin twice.
  for (size_t i = 0; i < kGroups.size(); ++i)
    for (Plugin *p : plugins)
      if (p->event_mask & kGroups[i]) subscribers[i].push_back(p);
  all_plugins = std::move(plugins);
}

void EventBus::subscribe(Plugin *plugin, uint64_t group) {
  const int i = list_index(group);
  if (i < 0) return;
  auto &list = subscribers[size_t(i)];
  // A plugin already listed keeps its place; a new one goes to the end and is called after the
  // others.
  if (std::find(list.begin(), list.end(), plugin) == list.end()) list.push_back(plugin);
}

void EventBus::unsubscribe(Plugin *plugin, uint64_t group) {
  const int i = list_index(group);
  if (i < 0) return;
  auto &list = subscribers[size_t(i)];
  list.erase(std::remove(list.begin(), list.end(), plugin), list.end());
}

uint64_t EventBus::input_kind(Uint32 type) {
  // The range tests rely on the numeric order of SDL's event constants. What matches no test, such
  // as a window event, counts as EVENT_INPUT_OTHER, so the result is one of four bits that kGroups
  // contains and offer can use the index unchecked.
  if (type >= SDL_EVENT_GAMEPAD_AXIS_MOTION && type <= SDL_EVENT_GAMEPAD_REMAPPED) return EVENT_INPUT_GAMEPAD;
  if (type == SDL_EVENT_KEY_DOWN || type == SDL_EVENT_KEY_UP || type == SDL_EVENT_TEXT_INPUT ||
      type == SDL_EVENT_KEYMAP_CHANGED)
    return EVENT_INPUT_KEYBOARD;
  if (type >= SDL_EVENT_MOUSE_MOTION && type <= SDL_EVENT_MOUSE_WHEEL) return EVENT_INPUT_MOUSE;
  return EVENT_INPUT_OTHER;
}

bool EventBus::offer(const SDL_Event &event, uint8_t layer) {
  if (suppress_count.load() >= 1) return false;
  const auto &list = subscribers[size_t(list_index(input_kind(event.type)))];
  // By index: a plugin may subscribe elsewhere from inside its handler.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->input_layer == layer && list[i]->input_event(event)) return true;
  return false;
}

bool EventBus::input_event(const SDL_Event &event) { return offer(event, 0); }
bool EventBus::input_event_before_ui(const SDL_Event &event) { return offer(event, 1); }

template <typename F>
void EventBus::fan_out(uint64_t group, F &&call) {
  if (suppress_count.load() > 0) return;
  // `group` must be one of the kGroups bits, as in the PM_FAN_OUT lines below: -1 would become a
  // huge index here.
  const auto &list = subscribers[size_t(list_index(group))];
  for (size_t i = 0; i < list.size(); ++i) call(list[i]);
}

// Defines the override that calls the same hook on each subscriber in list order. The bus must not
// be on its own lists, or the hook would call itself without end.
#define PM_FAN_OUT(group, hook, params, args) \
  void EventBus::hook params { fan_out(group, [&](Plugin *p) { p->hook args; }); }

PM_FAN_OUT(EVENT_GROUP_EDIT, e_edit_adjusted, (EditRef edit, uint64_t changed, bool final), (edit, changed, final))
PM_FAN_OUT(EVENT_GROUP_EDIT, e_edit_unloaded, (EditRef edit), (edit))
PM_FAN_OUT(EVENT_GROUP_EDIT, e_edit_rating_changed, (EditRef edit), (edit))
PM_FAN_OUT(EVENT_GROUP_EDIT, e_edit_leaving, (EditRef edit), (edit))
PM_FAN_OUT(EVENT_GROUP_EDIT, e_edit_photo_unloaded, (PhotoRef photo), (photo))
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_edit_opened, (EditRef edit), (edit))
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_preset_hovered, (EditRef preview), (preview))
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_strengths_adjusted, (), ())
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_next_photo, (), ())
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_previous_photo, (), ())
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_zoom_adjusted, (), ())
PM_FAN_OUT(EVENT_GROUP_DEVELOP, e_develop_image_updated, (), ())
PM_FAN_OUT(EVENT_GROUP_GRID, e_grid_selection_about_to_move, (), ())
PM_FAN_OUT(EVENT_GROUP_GRID, e_grid_selection_changed, (int tile), (tile))
PM_FAN_OUT(EVENT_GROUP_GRID, e_grid_preset_chosen, (int preset), (preset))
PM_FAN_OUT(EVENT_GROUP_GRID, e_grid_strengths_adjusted, (), ())
PM_FAN_OUT(EVENT_GROUP_GRID, e_grid_scrolled, (), ())
PM_FAN_OUT(EVENT_GROUP_WORKSPACE, e_workspace_layout_changed, (), ())
PM_FAN_OUT(EVENT_GROUP_WORKSPACE, e_workspace_entered_grid, (), ())
PM_FAN_OUT(EVENT_GROUP_WORKSPACE, e_workspace_entered_develop, (), ())
PM_FAN_OUT(EVENT_GROUP_WORKSPACE, e_workspace_entered_configuration, (), ())
PM_FAN_OUT(EVENT_GROUP_WORKSPACE, e_workspace_switched, (int from, int to), (from, to))
PM_FAN_OUT(EVENT_GROUP_FEATURES, e_features_changing, (PhotoRef photo), (photo))
PM_FAN_OUT(EVENT_GROUP_FEATURES, e_features_changed, (PhotoRef photo), (photo))
PM_FAN_OUT(EVENT_GROUP_JOBS, e_jobs_reserved_1, (void *ptr), (ptr))
PM_FAN_OUT(EVENT_GROUP_JOBS, e_jobs_reserved_2, (void *ptr), (ptr))
PM_FAN_OUT(EVENT_GROUP_JOBS, e_jobs_job_finished, (const std::shared_ptr<corvane::jrs::Job> &job), (job))
PM_FAN_OUT(EVENT_GROUP_JOBS, e_jobs_gpu_batch_done, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_sequence_unloading, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_sequence_changed, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_presets_changed, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_setting_changed, (const Setting *setting), (setting))
PM_FAN_OUT(EVENT_GROUP_APP, e_app_sequence_filter_changed, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_adjusting_changed, (), ())
PM_FAN_OUT(EVENT_GROUP_APP, e_app_quit_requested, (), ())

#undef PM_FAN_OUT

}  // namespace pelmora
