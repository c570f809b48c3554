#include "corvane/gpu/ShaderFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "corvane/common/log.h"

namespace corvane::gpu {
namespace {

std::string g_root;

const char *folder_of(bgfx::RendererType::Enum type) {
  switch (type) {
    case bgfx::RendererType::Direct3D11:
    case bgfx::RendererType::Direct3D12: return "dx11";
    case bgfx::RendererType::Gnm: return "pssl";
    case bgfx::RendererType::Metal: return "metal";
    case bgfx::RendererType::OpenGLES: return "essl";
    // The no-op layer takes the same GLSL texts as OpenGL.
    case bgfx::RendererType::Noop:
    case bgfx::RendererType::OpenGL: return "glsl";
    case bgfx::RendererType::Vulkan: return "spirv";
    default: return nullptr;
  }
}

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

}  // namespace

void set_shader_root(std::string root) { g_root = std::move(root); }
const std::string &shader_root() { return g_root; }

Result<std::string> shader_path(const char *name) {
  const char *folder = folder_of(bgfx::getRendererType());
  if (folder == nullptr) {
    return Error("filesystem", fmt::format("no shader folder for renderer {}",
                                           bgfx::getRendererName(bgfx::getRendererType())));
  }
  const std::string root = g_root.empty() ? std::string("res/corvane/shaders") : g_root;
  return fmt::format("{}/{}/{}", root, folder, name);
}

Result<const bgfx::Memory *> load_shader_file(const char *name) {
  Result<std::string> path = shader_path(name);
  if (!path) return std::move(path).error();
  const std::string &p = path.value();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(p.c_str(), "rb"));
  if (!file) {
    Error e("filesystem", "could not load shader file", std::error_code(errno, std::generic_category()));
    e.reason = p;
    return e;
  }
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  // An empty file is no shader either.
  if (size <= 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    Error e("filesystem", "could not load shader file", std::error_code(EIO, std::generic_category()));
    e.reason = "file has size 0";
    return e;
  }
  log::cv().debug("Read file '{}' of size {}.", p, size);
  std::vector<uint8_t> bytes(size_t(size) + 1, 0);
  const size_t read = std::fread(bytes.data(), 1, size_t(size), file.get());
  if (read != size_t(size)) {
    // A truncated shader is not handed on.
    log::cv().error("Reading file {} was not succesful.", p);
    Error e("filesystem", "could not load shader file", std::error_code(EIO, std::generic_category()));
    e.reason = fmt::format("short read: {} of {} bytes", read, size);
    return e;
  }
  const bgfx::Memory *mem = bgfx::copy(bytes.data(), uint32_t(bytes.size()));
  return mem;
}

}  // namespace corvane::gpu
