// libFuzzer target: arbitrary bytes as a shader folder, loaded as a renderer loads its
// shaders: the input is files cut apart by lines "//--", the first the shader loaded, each
// other one its name on its first line and its text below; their `#include` lines name what
// they like. Any crash, hang, leak, exception or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/gpu/ShaderFile.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view k_cut = "\n//--\n";
constexpr const char *k_loaded = "fuzz_main.frag";

// A name the folder can hold as a file of its own.
bool file_name(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pm_fuzz::ScratchFolder folder("shaders");
  static const bool rooted = (corvane::gpu::set_shader_root(folder.path().string()), true);
  (void)rooted;
  folder.clear();
  // Without a renderer the graphics layer reports its no-op one, which reads the GLSL folder.
  const std::filesystem::path glsl = "glsl";
  std::string_view rest(reinterpret_cast<const char *>(data), size);
  for (int part = 0; part < 8; ++part) {
    const size_t cut = rest.find(k_cut);
    const std::string_view text = rest.substr(0, cut);
    if (part == 0) {
      folder.write(glsl / k_loaded, reinterpret_cast<const uint8_t *>(text.data()), text.size());
    } else {
      const size_t nl = text.find('\n');
      const std::string_view name = text.substr(0, nl);
      const std::string_view body = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      if (file_name(name))
        folder.write(glsl / std::string(name), reinterpret_cast<const uint8_t *>(body.data()), body.size());
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + k_cut.size());
  }
  const corvane::Result<std::string> text = corvane::gpu::load_shader_text(k_loaded);
  if (text) (void)corvane::gpu::insert_shader_lines(text.value(), "#define FUZZ 1");
  return 0;
}
