#include "corvane/gpu/ShaderFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/log.h"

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

Result<std::string> read_file(const std::string &p) {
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
  std::string bytes(size_t(size), '\0');
  const size_t read = std::fread(bytes.data(), 1, size_t(size), file.get());
  if (read != size_t(size)) {
    // A truncated shader is not handed on.
    log::cv().error("Reading file {} was not succesful.", p);
    Error e("filesystem", "could not load shader file", std::error_code(EIO, std::generic_category()));
    e.reason = fmt::format("short read: {} of {} bytes", read, size);
    return e;
  }
  return bytes;
}

// The name of a line `#include "name"` (blanks allowed around the parts), or empty.
std::string_view include_name(std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (line.substr(i, 1) != "#") return {};
  ++i;
  while (i < line.size() && blank(line[i])) ++i;
  if (line.substr(i, 7) != "include") return {};
  i += 7;
  while (i < line.size() && blank(line[i])) ++i;
  if (i >= line.size() || line[i] != '"') return {};
  const size_t end = line.find('"', i + 1);
  if (end == std::string_view::npos || end == i + 1) return {};
  for (size_t j = end + 1; j < line.size(); ++j) {
    if (!blank(line[j])) return {};
  }
  return line.substr(i + 1, end - i - 1);
}

Result<std::string> expand(const std::string &folder, const std::string &name, int depth) {
  // Only names inside the folder: no path parts.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..") {
    Error e("filesystem", "could not load shader file", std::make_error_code(std::errc::invalid_argument));
    e.reason = fmt::format("include '{}' is not a file of the shader folder", name);
    return e;
  }
  Result<std::string> text = read_file(folder + "/" + name);
  if (!text) return text;
  std::string out;
  out.reserve(text.value().size());
  std::string_view rest = text.value();
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const std::string_view inc = include_name(line);
    if (inc.empty()) {
      out.append(line);
      if (nl != std::string_view::npos) out.push_back('\n');
      continue;
    }
    if (depth >= k_max_shader_include_depth) {
      Error e("filesystem", "could not load shader file", std::make_error_code(std::errc::too_many_links));
      e.reason = fmt::format("includes nested deeper than {} at '{}'", k_max_shader_include_depth, inc);
      return e;
    }
    Result<std::string> body = expand(folder, std::string(inc), depth + 1);
    if (!body) return body;
    out.append(body.value());
    if (out.empty() || out.back() != '\n') out.push_back('\n');
  }
  return out;
}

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

Result<std::string> load_shader_text(const char *name) {
  Result<std::string> path = shader_path(name);
  if (!path) return std::move(path).error();
  const std::string &p = path.value();
  const size_t slash = p.rfind('/');
  return expand(p.substr(0, slash), p.substr(slash + 1), 0);
}

std::string insert_shader_lines(const std::string &text, const std::string &lines) {
  if (lines.empty()) return text;
  std::string block = lines;
  if (block.back() != '\n') block.push_back('\n');
  if (text.rfind("#version", 0) != 0) return block + text;
  const size_t nl = text.find('\n');
  if (nl == std::string::npos) return text + "\n" + block;
  return text.substr(0, nl + 1) + block + text.substr(nl + 1);
}

const bgfx::Memory *shader_memory(const std::string &text) {
  return bgfx::copy(text.c_str(), uint32_t(text.size() + 1));
}

Result<const bgfx::Memory *> load_shader_file(const char *name) {
  Result<std::string> text = load_shader_text(name);
  if (!text) return std::move(text).error();
  return shader_memory(text.value());
}

}  // namespace corvane::gpu
