// libFuzzer target: arbitrary bytes as "config.json", read into the settings registry as the
// start-up reads it. What a save then writes must read back into a fresh registry as the
// same values. Any crash, hang, leak, exception or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "pelmora/settings.h"
#include "pelmora/test_application.h"

namespace {

std::vector<std::string> values(const pelmora::ApplicationSettings &settings) {
  std::vector<std::string> out;
  for (const pelmora::Setting *s : settings.settings()) out.push_back(s->m_key + " = " + s->value_string());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pm_fuzz::ScratchFolder folder("config");
  folder.clear();
  const std::filesystem::path file = folder.write("config.json", data, size);

  pelmora_test::TestApplication first;
  first.settings.load_config(file);
  first.settings.dump();
  const std::vector<std::string> read = values(first.settings);
  // A file that could not be used is left as it was: the save refuses, nothing to compare.
  if (!first.settings.save_config(file)) return 0;

  pelmora_test::TestApplication second;
  second.settings.load_config(file);
  const std::vector<std::string> again = values(second.settings);
  if (again != read) {
    for (size_t i = 0; i < read.size() && i < again.size(); ++i)
      if (read[i] != again[i]) std::fprintf(stderr, "read %s, saved and read again %s\n", read[i].c_str(), again[i].c_str());
    std::abort();
  }
  return 0;
}
