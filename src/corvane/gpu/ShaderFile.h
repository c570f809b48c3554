// corvane::gpu::load_shader_file: reads one shader resource for the graphics layer's renderer.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/gfx/gfx.h"

namespace corvane::gpu {

// The folder the shader folders hang under; "" (the default) is "res/corvane/shaders"
// relative to the working directory. GPU thread.
void set_shader_root(std::string root);
const std::string &shader_root();

// The path of a shader file for the current renderer, or an Error for a renderer with no
// shader folder.
Result<std::string> shader_path(const char *name);

// Longest chain of nested `#include "name"` lines a shader may use.
constexpr int k_max_shader_include_depth = 8;
// Largest shader file, and largest text it may expand to.
constexpr uint64_t k_max_shader_bytes = 16u << 20;

// The text of a shader file with every line `#include "name"` replaced by that file of the
// same folder, nested at most k_max_shader_include_depth deep. A missing, empty, short or
// oversized file, one that is no regular file, an include of a name that is not a plain file
// name of the folder, a line that starts as `#include "` but is no such include, a file that
// includes itself or a deeper chain is an Error of category "filesystem", never an exception.
Result<std::string> load_shader_text(const char *name);

// The text with these lines (e.g. "#define X 1") put after its #version line.
std::string insert_shader_lines(const std::string &text, const std::string &lines);

// The text of load_shader_text as a block of its size + 1 bytes, the last one 0.
Result<const bgfx::Memory *> load_shader_file(const char *name);
// The same from a text already loaded.
const bgfx::Memory *shader_memory(const std::string &text);

}  // namespace corvane::gpu
