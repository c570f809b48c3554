// Writes the configuration fuzz target's seeds through the registry's own save: every
// setting at its default, every setting changed, and values beyond the ranges.
#include <cstdio>
#include <filesystem>
#include <string>
#include <typeinfo>

#include "pelmora/settings.h"
#include "pelmora/test_application.h"

namespace {

// A value of the setting's kind other than its default; `far` goes past any range.
std::string other_value(const pelmora::Setting &s, bool far) {
  const std::type_info &type = s.value_type();
  if (type == typeid(bool)) return s.value_string() == "true" ? "false" : "true";
  if (type == typeid(int)) return far ? "-2147483648" : "7";
  if (type == typeid(float)) return far ? "1e30" : "0.75";
  return "other";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  int failures = 0;
  const auto save = [&](const std::string &name, int changed) {
    pelmora_test::TestApplication app;
    for (pelmora::Setting *s : app.settings.settings()) {
      if (changed == 0) continue;
      try {
        s->set_from_string(other_value(*s, changed == 2));
      } catch (const std::exception &) {
        ++failures;
      }
    }
    if (!app.settings.save_config(folder / (name + ".json"))) ++failures;
  };
  save("defaults", 0);
  save("changed", 1);
  save("beyond_ranges", 2);
  if (failures) std::fprintf(stderr, "%d seeds could not be written\n", failures);
  return failures ? 1 : 0;
}
