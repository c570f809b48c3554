/*
 * Loads the window icon in two jobs: a CPU job decodes a PNG file into an Icon, and a GPU-kind job
 * wraps those pixels in an SDL surface for the window. They are tied together only by the
 * ResRef<Icon>, the product of the first and the dependency of the second. A file that cannot be
 * mapped or decoded still yields a value, an empty Icon, which the second job skips.
 */
#include "pelmora/application_startup_jobs.h"

#include <cstdlib>

#include <lodepng.h>

#include "corvane/common/file_map.h"
#include "pelmora/logging.h"

namespace pelmora {

namespace {
using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using NoDeps = TypeSpec<Types<>, Uints<>>;
using IconSpec = TypeSpec<Types<Icon>, Uints<0>>;
}  // namespace

Icon decode_icon_file(const char *path) {
  uint64_t size = 0;
  const void *view = corvane::map_file_read_only(path, &size);
  Icon icon;
  if (view == nullptr) return icon;
  unsigned char *pixels = nullptr;
  unsigned width = 0, height = 0;
  const unsigned error =
      lodepng_decode32(&pixels, &width, &height, static_cast<const unsigned char *>(view), size_t(size));
  // The pixels are in a buffer of their own by now, so the mapping can go before the error is
  // looked at, on both paths.
  corvane::unmap_file(view);
  if (error != 0) {
    free(pixels);
    return icon;
  }
  icon.width = width;
  icon.height = height;
  icon.pixels = pixels;
  return icon;
}

void launch_load_icon(corvane::jrs::JobSystem &job_system, const corvane::jrs::ResRef<Icon> &icon,
                      const char *path) {
  std::shared_ptr<Job> job = job_system.create_job("load icon");
  job->kind = Job::CPU;
  job->cost = 1.0f;
  job->set_fixed_priority(k_start_up_priority);
  job->set_products(icon);
  // Only the pointer is captured, so the characters of `path` must outlive the job; a string
  // literal does.
  job->set_task([path](corvane::jrs::ResRef<Icon> &out) { out.set_value(decode_icon_file(path)); }, NoDeps{},
                IconSpec{});
  job->launch();
}

std::shared_ptr<Job> launch_set_icon(corvane::jrs::JobSystem &job_system, const corvane::jrs::ResRef<Icon> &icon,
                                     SDL_Window *window) {
  std::shared_ptr<Job> job = job_system.create_job("set icon");
  job->kind = Job::GPU;
  job->cost = 1.0f;
  job->set_fixed_priority(k_start_up_priority);
  job->set_dependencies(icon);
  job->set_task(
      [window](const Icon &icon) {
        // An empty icon is what SDL would refuse anyway: the window keeps its default one.
        if (icon.pixels == nullptr || icon.width == 0 || icon.height == 0) return;
        // The surface borrows the pixels, so `icon` must stay alive until it is destroyed. A row
        // is width * 4 bytes: 256 pixels give a pitch of 1024.
        SDL_Surface *surface = SDL_CreateSurfaceFrom(int(icon.width), int(icon.height), SDL_PIXELFORMAT_ABGR8888,
                                                     icon.pixels, int(icon.width * 4));
        if (surface == nullptr) return;
        log::pm().trace("Setting WindowIcon...");
        SDL_SetWindowIcon(window, surface);
        log::pm().trace("Set WindowIcon");
        SDL_DestroySurface(surface);
      },
      IconSpec{}, NoDeps{});
  job->launch();
  return job;
}

}  // namespace pelmora
