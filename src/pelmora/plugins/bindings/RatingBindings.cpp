/*
 * Registers the number keys, grave and x as shortcuts that rate or reject the selected photos in
 * the grid and in develop. Both actions are static and work through the application's selection,
 * changing each edit first and announcing it on the event bus afterwards.
 */
#include "pelmora/plugins/bindings/RatingBindings.h"

#include <string>

#include "pelmora/application.h"
#include "pelmora/event_bus.h"
#include "pelmora/keyboard_shortcut.h"
#include "pelmora/photo/Edit.h"

namespace pelmora::plugins::bindings {

namespace {
// The grid's bit 1 and develop's bit 2 together.
constexpr uint32_t k_grid_and_develop = 3;
}

RatingBindings::RatingBindings(Application *app) : Plugin(app, "RatingBindings") {
  event_mask = EVENT_INPUT_KEYBOARD;
  // The top row by its physical keys, whatever the layout; x by its letter.
  const int32_t scancodes[6] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2,
                                SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};
  for (int n = 0; n <= 5; ++n) {
    // A scancode in the third field selects the physical key, so the keycode stays 0.
    const KeyCombination key{0xFFFFFFFFu, 0, scancodes[n], 0, {}};
    const KeyCombination grave{0xFFFFFFFFu, 0, SDL_SCANCODE_GRAVE, 0, {}};
    auto action = [n](Application *a) { set_rating(a, n); };
    const std::string description = "set rating to " + std::to_string(n);
    // Grave is a second key for rating 0, next to the 0 key on many keyboards.
    shortcuts.push_back(n == 0 ? std::make_shared<KeyboardShortcut>(k_grid_and_develop, description,
                                                                    std::initializer_list<KeyCombination>{key, grave}, action)
                               : std::make_shared<KeyboardShortcut>(k_grid_and_develop, description,
                                                                    std::initializer_list<KeyCombination>{key}, action));
  }
  shortcuts.push_back(std::make_shared<KeyboardShortcut>(
      k_grid_and_develop, "toggle rejected",
      std::initializer_list<KeyCombination>{{0xFFFFFFFFu, 0, KEY_BY_KEYCODE, SDLK_x, {}}}, toggle_rejected));
}

// Rating a photo also lifts its rejection. The value is narrowed to int8_t; the shortcuts pass 0
// to 5. The leaving event comes last, after listeners have heard of the new rating.
void RatingBindings::set_rating(Application *app, int rating) {
  app->for_each_selected_edit([app, rating](const std::shared_ptr<pelmora::photo::Edit> &edit) {
    edit->rejected = false;
    edit->rating = int8_t(rating);
    app->event_bus->e_edit_rating_changed(edit);
    app->event_bus->e_edit_leaving(edit);
  });
}

// Each edit flips on its own, so a mixed selection stays mixed with the roles swapped. The rating
// is kept, and no leaving event is sent.
void RatingBindings::toggle_rejected(Application *app) {
  app->for_each_selected_edit([app](const std::shared_ptr<pelmora::photo::Edit> &edit) {
    edit->rejected = !edit->rejected;
    app->event_bus->e_edit_rating_changed(edit);
  });
}

}  // namespace pelmora::plugins::bindings
