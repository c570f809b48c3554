// pelmora::plugins::bindings::RatingBindings: rates and rejects the selected photos from the keyboard.
#pragma once

#include "pelmora/plugin.h"

namespace pelmora::plugins::bindings {

class RatingBindings : public Plugin {
 public:
  explicit RatingBindings(Application *app);
  static void set_rating(Application *app, int rating);
  static void toggle_rejected(Application *app);
};

}  // namespace pelmora::plugins::bindings
