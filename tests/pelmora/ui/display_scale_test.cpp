// The UI scale from a display's DPI: 96 DPI is one, quarter steps, clamped, the window system's
// own density left out, unknown figures ignored.
#include "pelmora/ui/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(DisplayUiScale, FromTheDpiInQuarterStepsWithinOneToThree) {
  struct Case {
    float dpi, density, scale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {96, 1, 1.0f},    {120, 1, 1.25f},  {144, 1, 1.5f},  {192, 1, 2.0f},  {288, 1, 3.0f},
      {192.4f, 1, 2.0f},                 // a physical size rounded to whole millimetres
      {92, 1, 1.0f},    {100, 1, 1.0f},  {110, 1, 1.25f},  // a few DPI off 96: no blurring 1.04
      {163, 1, 1.75f},                   // 27 inch 3840 x 2160
      {72, 1, 1.0f},    {20, 1, 1.0f},   {600, 1, 3.0f},   // clamped
      {0, 1, 1.0f},     {-96, 1, 1.0f},  {nan, 1, 1.0f},   {inf, 1, 1.0f},  // unknown
      {192, 2, 1.0f},   {288, 2, 1.5f},  {163, 2, 1.0f},   // the window system doubles already
      {192, 0, 2.0f},   {192, nan, 2.0f},                  // no density: one
  };
  for (const Case &c : cases)
    EXPECT_EQ(pelmora::ui::display_ui_scale(c.dpi, c.density), c.scale) << c.dpi << " DPI at density " << c.density;
}

}  // namespace
