// vunt::Rating: a row of stars, or a cross for a rejected photo, reporting the star clicked.
#pragma once

#include <functional>

#include "vunt/Component.h"

namespace vunt {

class Rating : public Component {
 public:
  explicit Rating(int max_stars) : Rating(0, max_stars) {}
  Rating(int rating, int max_stars);

  void layout(LayoutContext &ctx, int pass) override;
  void draw(DrawContext &ctx) override;
  // The star under local x, counted from 1.
  int star_at(float x) const;

  int32_t rating = 0;
  int32_t max_stars = 5;
  float star_radius = 8;
  bool rejected = false;
  std::function<void(int stars)> on_rate;

 private:
  bool on_event(const Event &e);
};

}  // namespace vunt
