#include "pelmora/application_display.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/sdl/sdl3.h"

namespace pelmora {

std::optional<std::string> missing_display() {
  // The hint, else the environment, under SDL3's name and the older one SDL still reads.
  bool asked = false;
  for (const char *name : {SDL_HINT_VIDEO_DRIVER, "SDL_VIDEODRIVER"})
    if (const char *driver = SDL_GetHint(name); driver != nullptr && driver[0] != '\0') asked = true;
  if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) return fmt::format("No display to show the window on: {}", SDL_GetError());
  const char *driver = SDL_GetCurrentVideoDriver();
  const bool off_screen =
      driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  // Kept for the window: SDL counts the subsystem's users, and connecting to the display a
  // second time can fail where the first did not, leaving the window off screen.
  if (!off_screen || asked) return std::nullopt;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return std::string(
      "No display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY names one that can be reached "
      "(SDL_VIDEODRIVER=offscreen runs without a window on purpose).");
}

}  // namespace pelmora
