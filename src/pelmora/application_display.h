// pelmora::missing_display: whether the window system has a screen to show the program's window on.
#pragma once

#include <optional>
#include <string>

namespace pelmora {

// Without a display SDL falls back to its off-screen driver, and the program would run with a
// window nobody sees. An off-screen driver asked for by name (SDL_VIDEODRIVER or the video
// driver hint) is what the caller wants; a driver asked for that cannot start is said too.
// The message to end the program with, or nothing.
// Main thread. Without a message the video subsystem stays started for the window to come.
std::optional<std::string> missing_display();

}  // namespace pelmora
