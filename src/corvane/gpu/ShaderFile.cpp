/*
 * Finds a shader for the active renderer, reads it and splices in its includes, giving one text
 * ready for bgfx. shader_path picks the folder, load_shader_text splits off the file name, and
 * expand reads each file and calls itself for every include line. Failures travel up as an Error
 * and no partial text is returned. insert_shader_lines and shader_memory then turn the text into
 * what bgfx::createShader takes. The renderer type chooses the folder, so bgfx must be initialised
 * before a load.
 */
#include "corvane/gpu/ShaderFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/outside_text.h"

namespace corvane::gpu {
namespace {

// Read anew by each shader_path call, so a change affects later loads only. While it is empty, a
// default relative to the working directory applies.
std::string g_root;

// A null result means the renderer has no shader folder; shader_path turns it into an Error.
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

Error load_error(std::errc code, std::string reason) {
  Error e("filesystem", "could not load shader file", std::make_error_code(code));
  e.reason = std::move(reason);
  return e;
}

// Closes the descriptor on every return path of read_file.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// A regular file of at most k_max_shader_bytes, read whole. A folder, a FIFO or a device is
// refused before any read (O_NONBLOCK: opening a FIFO does not wait for a writer).
Result<std::string> read_file(const std::string &p) {
  Fd file{::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) {
    Error e("filesystem", "could not load shader file", std::error_code(errno, std::generic_category()));
    e.reason = outside_text(p);
    return e;
  }
  // The opened descriptor is examined, not the path, so the checks and the read concern the same
  // file even if the path is replaced meanwhile.
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    Error e("filesystem", "could not load shader file", std::error_code(errno, std::generic_category()));
    e.reason = outside_text(p);
    return e;
  }
  if (S_ISDIR(st.st_mode)) return load_error(std::errc::is_a_directory, outside_text(p) + " is a folder");
  if (!S_ISREG(st.st_mode)) return load_error(std::errc::invalid_argument, outside_text(p) + " is not a file");
  // An empty file is no shader either.
  if (st.st_size <= 0) return load_error(std::errc::io_error, "file has size 0");
  // The cast to unsigned is sound only because sizes of zero or less have returned above.
  if (uint64_t(st.st_size) > k_max_shader_bytes)
    return load_error(std::errc::file_too_large,
                      fmt::format("{} has {} bytes, more than {}", outside_text(p), st.st_size, k_max_shader_bytes));
  const size_t size = size_t(st.st_size);
  log::cv().debug("Read file '{}' of size {}.", outside_text(p), size);
  std::string bytes(size, '\0');
  size_t read = 0;
  // read may deliver fewer bytes than asked, so it is repeated from where it stopped. A signal
  // only causes a retry; an error or an early end of file leaves the loop with read below size.
  while (read < size) {
    const ssize_t n = ::read(file.fd, bytes.data() + read, size - read);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read += size_t(n);
  }
  if (read != size) {
    // A truncated shader is not handed on.
    log::cv().error("Reading file {} was not succesful.", outside_text(p));
    return load_error(std::errc::io_error, fmt::format("short read: {} of {} bytes", read, size));
  }
  return bytes;
}

// What a line is to the loader: no include of ours, the include of `name`, or a line that
// starts as one (`#include "`) but is not one, which the shader compiler would only reject later.
struct IncludeLine {
  enum Kind { NONE, NAME, MALFORMED } kind = NONE;
  std::string_view name;
};

// `#include "name"`, blanks allowed around the parts; other forms (`#include <x>`) are not ours.
IncludeLine include_line(std::string_view line) {
  // A carriage return counts as blank, so include lines of files with CRLF endings are recognised.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  // At the end of the line substr gives an empty view rather than throwing, so a blank line leaves
  // here.
  if (line.substr(i, 1) != "#") return {};
  ++i;
  while (i < line.size() && blank(line[i])) ++i;
  if (line.substr(i, 7) != "include") return {};
  i += 7;
  while (i < line.size() && blank(line[i])) ++i;
  if (i >= line.size() || line[i] != '"') return {};
  const size_t end = line.find('"', i + 1);
  if (end == std::string_view::npos) return {IncludeLine::MALFORMED, line.substr(i + 1)};
  // Only blanks may follow the closing quote; even a trailing comment makes the line MALFORMED.
  for (size_t j = end + 1; j < line.size(); ++j) {
    if (!blank(line[j])) return {IncludeLine::MALFORMED, line.substr(i + 1)};
  }
  // For #include "common.sh" the quotes are at 9 and 19, so the name is the 9 characters from 10.
  return {IncludeLine::NAME, line.substr(i + 1, end - i - 1)};
}

// Only plain names of files inside the folder: no path parts, no folder itself, no NUL
// (which would cut the path short at the folder).
bool plain_file_name(std::string_view name) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                            std::string_view::npos;
}

// Returns the text of `name` with its includes replaced by their contents. `chain` holds the files
// now being expanded, outermost first, not all files seen: a file included by two siblings is
// inserted twice, while one that reaches itself is refused. The name is popped on success only, as
// an error ends the whole load.
Result<std::string> expand(const std::string &folder, const std::string &name, std::vector<std::string> &chain) {
  if (!plain_file_name(name))
    return load_error(std::errc::invalid_argument,
                      fmt::format("include '{}' is not a file of the shader folder", outside_text(name)));
  for (const std::string &open : chain) {
    if (open == name)
      return load_error(std::errc::too_many_links, fmt::format("'{}' includes itself", outside_text(name)));
  }
  Result<std::string> text = read_file(folder + "/" + name);
  if (!text) return text;
  chain.push_back(name);
  std::string out;
  out.reserve(text.value().size());
  // A view into `text`, which must stay alive and unchanged until the loop ends.
  std::string_view rest = text.value();
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    // Lines are judged one at a time, without regard to comments or conditionals, so an include
    // inside an #if 0 block is expanded too.
    const IncludeLine inc = include_line(line);
    if (inc.kind == IncludeLine::NONE) {
      out.append(line);
      if (nl != std::string_view::npos) out.push_back('\n');
      continue;
    }
    if (inc.kind == IncludeLine::MALFORMED)
      return load_error(std::errc::invalid_argument,
                        fmt::format("'{}' has an include line that is not #include \"name\": {}", outside_text(name),
                                    outside_text(line)));
    // The chain already counts the current file. With a limit of 2, the root (size 1) and its
    // include (size 2) may include further, but a file at size 3 may not.
    if (chain.size() > size_t(k_max_shader_include_depth)) {
      return load_error(std::errc::too_many_links, fmt::format("includes nested deeper than {} at '{}'",
                                                               k_max_shader_include_depth, outside_text(inc.name)));
    }
    Result<std::string> body = expand(folder, std::string(inc.name), chain);
    if (!body) return body;
    // Each file is bounded, but one included many times over is not.
    if (out.size() + body.value().size() > k_max_shader_bytes)
      return load_error(std::errc::file_too_large,
                        fmt::format("'{}' expands to more than {} bytes", outside_text(name), k_max_shader_bytes));
    out.append(body.value());
    // The include line's own newline was consumed, so one is added when the body lacks it;
    // otherwise the next line would join the body's last.
    if (out.empty() || out.back() != '\n') out.push_back('\n');
  }
  chain.pop_back();
  return out;
}

}  // namespace

void set_shader_root(std::string root) { g_root = std::move(root); }
const std::string &shader_root() { return g_root; }

// With no root set, OpenGL and the name "a.bin" give res/corvane/shaders/glsl/a.bin.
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
  // The path format guarantees a slash. Includes are looked up in the folder of the file itself,
  // so a name with a subfolder moves the lookup there.
  const size_t slash = p.rfind('/');
  std::vector<std::string> chain;
  return expand(p.substr(0, slash), p.substr(slash + 1), chain);
}

std::string insert_shader_lines(const std::string &text, const std::string &lines) {
  if (lines.empty()) return text;
  std::string block = lines;
  if (block.back() != '\n') block.push_back('\n');
  // GLSL wants #version ahead of everything but comments and blanks, so the block goes after that
  // line: "#version 430\nX" with "D" becomes "#version 430\nD\nX".
  if (text.rfind("#version", 0) != 0) return block + text;
  const size_t nl = text.find('\n');
  if (nl == std::string::npos) return text + "\n" + block;
  return text.substr(0, nl + 1) + block + text.substr(nl + 1);
}

// The extra byte is the terminating NUL. bgfx::copy takes its own copy, so the string may be a
// temporary.
const bgfx::Memory *shader_memory(const std::string &text) {
  return bgfx::copy(text.c_str(), uint32_t(text.size() + 1));
}

Result<const bgfx::Memory *> load_shader_file(const char *name) {
  Result<std::string> text = load_shader_text(name);
  if (!text) return std::move(text).error();
  return shader_memory(text.value());
}

}  // namespace corvane::gpu
