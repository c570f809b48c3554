#include "corvane/common/system_info.h"

#include <sys/utsname.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl3.h"

namespace corvane {

namespace {
std::atomic<const SystemInfo *> g_info{nullptr};
}  // namespace

void gather_system_info(SystemInfo &info) {
  const char *user = std::getenv("USER");
  if (user == nullptr) user = std::getenv("USERNAME");
  info.user_name = user != nullptr ? user : "";
  info.platform = SDL_GetPlatform();
  info.os_version.clear();
  utsname u{};
  int major = 0, minor = 0;
  if (uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2)
    info.os_version = std::to_string(major) + "." + std::to_string(minor);
  info.detail_1.clear();
  info.detail_2 = "N/A";
  info.detail_3.clear();
  info.details.clear();
}

const SystemInfo *system_info() { return g_info.load(std::memory_order_acquire); }
void publish_system_info(const SystemInfo *info) { g_info.store(info, std::memory_order_release); }

}  // namespace corvane
