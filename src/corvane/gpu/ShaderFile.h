// corvane::gpu::load_shader_file: reads one shader resource for the graphics layer's renderer.
#pragma once

#include <string>

#include "corvane/common/result.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// The folder the shader folders hang under; "" (the default) is "res/corvane/shaders"
// relative to the working directory. GPU thread.
void set_shader_root(std::string root);
const std::string &shader_root();

// The path of a shader file for the current renderer, or an Error for a renderer with no
// shader folder.
Result<std::string> shader_path(const char *name);

// The file as a block of its size + 1 bytes, the last one 0. A missing, empty or short file
// is an Error of category "filesystem".
Result<const bgfx::Memory *> load_shader_file(const char *name);

}  // namespace corvane::gpu
