// The program's command line: its options, the --verbosity forms and the renderer request.
#pragma once

#include <string>
#include <string_view>

#include <cxxopts.hpp>

#include "platform/gfx/gfx.h"

namespace pelmora {

cxxopts::Options make_command_line_options();

// Applies a --verbosity text: one level for every logger, or "<logger>=<level>[,...]".
// False when the program must end with exit code 1; the help (for a single unknown level)
// or a critical line has been written then. Parts before a failing one keep their effect.
bool apply_verbosity(std::string_view text, const std::string &help);

// gl, then vk, d3d11, d3d12; Vulkan when none is given.
bgfx::RendererType::Enum requested_renderer(const cxxopts::ParseResult &options);

}  // namespace pelmora
