// Writes the lens-database fuzz target's seeds from real database files: each file's records
// in documents of a few kilobytes, so that a fuzzed input stays small and still holds
// mounts, cameras and lenses as the real files write them.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <pugixml.hpp>

namespace {

constexpr size_t k_seed_bytes = 6000;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s folder database.xml...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    pugi::xml_document source;
    if (!source.load_file(argv[i])) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    const pugi::xml_node root = source.child("lensdatabase");
    const std::string stem = std::filesystem::path(argv[i]).stem().string();
    pugi::xml_document seed;
    size_t bytes = 0;
    int part = 0;
    const auto flush = [&] {
      if (!seed.first_child()) return;
      seed.save_file((out / (stem + "." + std::to_string(part++) + ".xml")).c_str(), " ");
      seed.reset();
      bytes = 0;
      ++written;
    };
    for (const pugi::xml_node record : root.children()) {
      std::ostringstream text;
      record.print(text, " ");
      if (!seed.first_child()) {
        pugi::xml_node top = seed.append_child("lensdatabase");
        for (const pugi::xml_attribute a : root.attributes()) top.append_copy(a);
      }
      seed.first_child().append_copy(record);
      bytes += text.str().size();
      if (bytes >= k_seed_bytes) flush();
    }
    flush();
  }
  std::printf("%d seeds\n", written);
  return written ? 0 : 1;
}
