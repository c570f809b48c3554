#include "corvane/gpu/ShaderFile.h"

namespace corvane::gpu {
namespace {
std::string g_root;
}

void set_shader_root(std::string root) { g_root = std::move(root); }
const std::string &shader_root() { return g_root; }

Result<std::string> shader_path(const char *) { return Error("filesystem", "not yet"); }
Result<const bgfx::Memory *> load_shader_file(const char *) { return Error("filesystem", "not yet"); }

}  // namespace corvane::gpu
