// The program's command line: its options, the --verbosity forms, the path to open and the renderer request.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cxxopts.hpp>

#include "platform/gfx/gfx.h"

namespace pelmora {

cxxopts::Options make_command_line_options();

// Applies a --verbosity text: one level for every logger, or "<logger>=<level>[,...]".
// False when the program must end with exit code 1; a critical line (after the help, for a
// single unknown level) has been written then. Parts before a failing one keep their effect.
bool apply_verbosity(std::string_view text, const std::string &help);

// The paths given by -i, --file or as arguments, in their order. One is opened: the first.
std::vector<std::string> paths_given(const cxxopts::ParseResult &options);

// Why the path to open cannot be opened, or nothing: "Path does not exist: {}", or "Path
// cannot be read: {}: {}" when it, or a folder on the way to it, may not be read. `path` is
// the path to look at, `text` the one the user gave.
std::optional<std::string> path_problem(const std::filesystem::path &path, std::string_view text);

// gl, then vk, d3d11, d3d12; Vulkan when none is given.
bgfx::RendererType::Enum requested_renderer(const cxxopts::ParseResult &options);

}  // namespace pelmora
