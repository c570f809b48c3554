/*
 * Builds the option table and interprets what the user gave: log levels, paths and the renderer.
 * The table comes first, since two of the functions read the result cxxopts parses with it, while
 * the others take plain text or a path. They share no state, but apply_verbosity changes spdlog's
 * global and per-logger levels. User text goes through outside_text before it enters an error
 * message.
 */
#include "pelmora/application_command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/core.h>
#include <spdlog/spdlog.h>

#include "base/outside_text.h"

namespace pelmora {

namespace {

// Only non-empty parts count. Of 40 entries the first 32 are applied and the rest are not looked
// at, with the result still true.
constexpr size_t k_max_verbosity_parts = 32;

// The match is exact and case-sensitive: "warn" and "warning" both give warn, "Warn" gives
// nothing. spdlog's own level::from_str turns an unknown name into off, whereas the empty optional
// lets the caller refuse it.
std::optional<spdlog::level::level_enum> level_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> k_levels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},  {"info", spdlog::level::info},
      {"warning", spdlog::level::warn}, {"warn", spdlog::level::warn},   {"error", spdlog::level::err},
      {"err", spdlog::level::err},     {"critical", spdlog::level::critical}, {"off", spdlog::level::off},
  };
  for (const auto &[level_name, level] : k_levels)
    if (name == level_name) return level;
  return std::nullopt;
}

}  // namespace

cxxopts::Options make_command_line_options() {
  cxxopts::Options options("pelmora", "Pelmora --- develop your raw photos, fast.");
  // clang-format off
  options.add_options()
      ("i,file", "RAW file or folder to open.", cxxopts::value<std::string>())
      ("fullscreen", "Launch Pelmora in fullscreen")
      ("render-thread", "Run a dedicated thread for interacting with the graphics API.")
      ("v,verbosity", "Set verbosity level (off, trace, debug, info, warn, error, critical).",
       cxxopts::value<std::string>()->default_value("debug"))
      ("h,help", "Print CLI options")
      ("include-jpeg", "Include JPEG files when discovering images.",
       cxxopts::value<bool>()->default_value("false"))
      ("wait-for-tracy", "Wait for a Tracy connection before launching the program.")
      ("self-profile", "Launch tracy-capture as a subprocess to automatically capture the profile.");
  // The group name only sorts the help text. Options are still looked up by name alone, as
  // requested_renderer does.
  options.add_options("backend")
      ("vk", "Use Vulkan backend")
      ("gl", "Use OpenGL backend")
      ("d3d11", "Use Direct3D11 backend")
      ("d3d12", "Use Direct3D12 backend")
      ("compute", "Force a certain compute API", cxxopts::value<std::string>()->default_value("auto"));
  options.add_options("develop")
      ("frame-counter", "Enable the frame counter widget to debug rerenders.")
      ("ifh", "Enable IFH (infinitly fast hardware) rerendering.");
  // clang-format on
  options.parse_positional({"file"});
  options.positional_help("<file or folder>");
  // cxxopts leaves an option that is also positional out of the help list by default, so without
  // this call --file would be missing there.
  options.show_positional_help();
  return options;
}

bool apply_verbosity(std::string_view text, const std::string &help) {
  // One '=' anywhere selects the list form. "debug,info" has none, so it is taken as a single
  // unknown name and refused, as is an empty text.
  if (text.find('=') == std::string_view::npos) {
    const std::optional<spdlog::level::level_enum> level = level_from_name(text);
    if (!level) {
      fmt::print("{}\n", help);
      std::fflush(stdout);  // the help, then why it was shown
      spdlog::critical("Invalid verbosity: {}", corvane::outside_text(text));
      return false;
    }
    spdlog::set_level(*level);  // every registered logger and those made later
    return true;
  }

  size_t parts = 0;
  size_t begin = 0;
  // For "a=info,,b=err" `begin` goes 0, 7, 8 and then 14, one past the size of 13, which ends the
  // loop. The empty part at 7 is skipped, and so is the one a trailing comma leaves.
  while (begin <= text.size() && parts < k_max_verbosity_parts) {
    size_t end = text.find(',', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty()) continue;
    ++parts;

    // The first '=' splits the part: "a=b=info" names logger "a" and the level "b=info", which is
    // then refused.
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      spdlog::critical("Verbosity format violated: <loggername>=<verbosity>[,...]");
      return false;
    }
    const std::string logger_name(part.substr(0, eq));
    const std::string_view level_text = part.substr(eq + 1);
    // Finds registered loggers only, so a logger must be registered before this call to be named
    // here.
    std::shared_ptr<spdlog::logger> logger = spdlog::get(logger_name);
    if (!logger) {
      spdlog::critical("Logger not found: {}", corvane::outside_text(logger_name));
      return false;
    }
    const std::optional<spdlog::level::level_enum> level = level_from_name(level_text);
    if (!level) {
      spdlog::critical("Invalid verbosity: {}", corvane::outside_text(level_text));
      return false;
    }
    // Reached only once both the name and the level are known to be good, so a bad part changes no
    // logger.
    logger->set_level(*level);
    spdlog::info("Set logger {} to verbosity {}", logger_name, level_text);
  }
  return true;
}

std::vector<std::string> paths_given(const cxxopts::ParseResult &options) {
  std::vector<std::string> paths;
  // The positional option is recorded under its long name, so `-i a` and a bare `a` look the same
  // here. For the arguments `a b c`, "file" holds a, and b and c come from the unmatched ones
  // below.
  for (const cxxopts::KeyValue &given : options.arguments())
    if (given.key() == "file") paths.push_back(given.value());
  // Arguments after the one the positional option takes.
  for (const std::string &extra : options.unmatched()) paths.push_back(extra);
  return paths;
}

std::optional<std::string> path_problem(const std::filesystem::path &path, std::string_view text) {
  struct stat st {};
  // The error number is passed in by value, read from errno before the formatting can change it.
  const auto unreadable = [&text](int error) {
    return fmt::format("Path cannot be read: {}: {}", corvane::outside_text(text), std::strerror(error));
  };
  // stat follows links, so a link to nothing counts as a path that does not exist. So does
  // "a.raw/b" when a.raw is a file, through ENOTDIR.
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return fmt::format("Path does not exist: {}", corvane::outside_text(text));
    return unreadable(errno);
  }
  // Checks with the effective user and group, the ones that opening a file uses; plain access()
  // would use the real ones.
  if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return unreadable(errno);
  return std::nullopt;
}

bgfx::RendererType::Enum requested_renderer(const cxxopts::ParseResult &options) {
  // The order of these tests decides, not the order on the command line: `--vk --gl` gives OpenGL.
  if (options.count("gl")) return bgfx::RendererType::OpenGL;
  if (options.count("vk")) return bgfx::RendererType::Vulkan;
  if (options.count("d3d11")) return bgfx::RendererType::Direct3D11;
  if (options.count("d3d12")) return bgfx::RendererType::Direct3D12;
  return bgfx::RendererType::Vulkan;
}

}  // namespace pelmora
