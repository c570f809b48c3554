// The start-up jobs that decode the logo and put it on the window.
#pragma once

#include <cstdint>
#include <memory>

#include "corvane/jrs/JRS.h"
#include "pelmora/icon.h"
#include "platform/sdl/sdl3.h"

namespace pelmora {

inline constexpr const char *k_logo_path = "res/pelmora/logo.png";
inline constexpr int32_t k_start_up_priority = 21000;

// The PNG file as RGBA8; an empty Icon when it is missing or not a valid PNG.
Icon decode_icon_file(const char *path);

// "load icon": a CPU job that produces `icon`. The resource owns the job until it is READY.
void launch_load_icon(corvane::jrs::JobSystem &job_system, const corvane::jrs::ResRef<Icon> &icon,
                      const char *path = k_logo_path);

// "set icon": puts `icon` on the window once it is READY. A GPU-kind job, because SDL's
// window calls belong to the main thread; the caller keeps the returned job alive.
std::shared_ptr<corvane::jrs::Job> launch_set_icon(corvane::jrs::JobSystem &job_system,
                                                   const corvane::jrs::ResRef<Icon> &icon, SDL_Window *window);

}  // namespace pelmora
