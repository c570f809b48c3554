/*
 * Gives fuzz targets silent loggers and a private folder to put their input files in. The loggers
 * are set up once per process; after that a target empties its folder with clear for each input
 * and then calls write, whose returned path goes to the code under test. Set-up trouble in the
 * folder's constructor, clear or write ends in fail, which aborts, so it shows as a crash instead
 * of an input that quietly tested nothing.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

namespace pm_fuzz {
namespace {

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "fuzz target set-up: %s\n", what.c_str());
  std::abort();
}

}  // namespace

void log_to_nowhere() {
  auto sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  // The names the program's and the engine's loggers are looked up by: registered here
  // first, they are the ones the code finds.
  for (const char *name : {"pm", "bgfx", "pm:ai", "pm:lensfun", "taglore", "pm:thumbdb", "pm:timer", "cv",
                           "cv:pipeline", "cv:denoise", "cv:halide", "cv:ds", "cv:jrs"}) {
    // Registering a name twice makes spdlog throw, so a logger that already exists is kept and
    // gets its sinks replaced below.
    if (!spdlog::get(name)) spdlog::register_logger(std::make_shared<spdlog::logger>(name, sink));
  }
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger> &logger) {
    logger->sinks().assign(1, sink);
    logger->set_level(spdlog::level::trace);
  });
  spdlog::set_default_logger(spdlog::get("pm"));
}

ScratchFolder::ScratchFolder(const std::string &name) {
  const char *tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, hence the writable,
  // null-terminated copy of the pattern.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pm_fuzz_" + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) fail("cannot make a folder like " + pattern);
  m_path = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

void ScratchFolder::clear() const {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(m_path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removed;
    std::filesystem::remove_all(it->path(), removed);
    if (removed) fail("cannot remove " + it->path().string() + ": " + removed.message());
  }
  if (ec) fail("cannot list " + m_path.string() + ": " + ec.message());
}

std::filesystem::path ScratchFolder::write(const std::filesystem::path &name, const uint8_t *data, size_t size) const {
  const std::filesystem::path file = m_path / name;
  std::error_code ec;
  // A name may hold folders: "lensfun/input.xml" needs "lensfun" made anew after each clear.
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) fail("cannot make " + file.parent_path().string() + ": " + ec.message());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot write " + file.string());
  // One call may take fewer bytes than asked, so the rest is offered again; size 0 leaves an empty
  // file.
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fail("cannot write " + file.string());
    done += size_t(n);
  }
  ::close(fd);
  return file;
}

}  // namespace pm_fuzz
