// pelmora-crash-reporter: writes the report of the crash dump the program's signal handler left,
// and shows the user where it is. With --pending (a dump found at a later start) it writes the
// report only; such a dump is tried once: if this run fails too, it stays as "<dump>.tried".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "pelmora/crash_report.h"
#include "platform/sdl/sdl3.h"

namespace {

bool has_display() {
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char *v = std::getenv(name); v != nullptr && v[0] != '\0') return true;
  return false;
}

void show_box(const std::filesystem::path &report) {
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::canonical(report, ec);
  const std::string message = fmt::format(
      "A critical error or crash occured in Pelmora.\nFind more information in the crash log:\n\n   {}\n\n"
      "Consider sending this report to Joreth.",
      (ec ? report : shown).string());
  const SDL_MessageBoxButtonData button{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "Abort"};
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, "Pelmora crashed!", message.c_str(), 1, &button, nullptr};
  int pressed = 0;
  SDL_ShowMessageBox(&box, &pressed);
}

}  // namespace

int main(int argc, char **argv) {
  std::string dump;
  int done_fd = -1;
  bool pending = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pending") == 0) pending = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--dump") == 0) dump = argv[++i];
    else if (std::strcmp(argv[i], "--done-fd") == 0) done_fd = std::atoi(argv[++i]);
  }
  if (dump.empty()) {
    std::fprintf(stderr, "usage: %s --dump <crash dump> [--done-fd <descriptor>] [--pending]\n", argv[0]);
    return 2;
  }
  if (pending) {
    const std::string tried = dump + ".tried";
    if (std::rename(dump.c_str(), tried.c_str()) != 0) {
      std::perror("Crash report not written: cannot take the dump");
      return 1;
    }
    dump = tried;
  }

  const corvane::Result<std::filesystem::path> report = pelmora::crash::report_dump(dump, /*console=*/!pending);
  std::cout.flush();
  if (!report) std::fprintf(stderr, "Crash report not written: %s\n", report.error().to_string().c_str());
  // The crashed program waits for this before it ends.
  if (done_fd >= 0) {
    if (report && ::write(done_fd, "d", 1) != 1) std::perror("Cannot tell the crashed program");
    ::close(done_fd);
  }
  if (report && !pending && has_display()) show_box(report.value());
  return report ? 0 : 1;
}
