// pelmora::ui::display_ui_scale: the UI scale a display's density asks for, beyond the pixels
// per window unit that the window system already scales by.
#pragma once

namespace pelmora::ui {

// 96 DPI is 1.0. `pixel_density` is the window system's own device pixels per window unit (2
// on a doubled output), which the result leaves out. In steps of 0.25 within 1 ... 3; 1 when
// the DPI is unknown (zero, negative or not a number).
float display_ui_scale(float dpi, float pixel_density = 1.0f);

}  // namespace pelmora::ui
