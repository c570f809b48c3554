// pelmora::BuildInfo: what the build fixed about itself, for the window title, metadata and reports.
#pragma once

namespace pelmora {

struct BuildInfo {
  const char *version;  // e.g. "0.1.0"
  const char *branch;
  const char *tag;      // empty when the build is not at a tag
  const char *commit;   // 40 lower-case hexadecimal digits
};

// The application and the engine are built from one source tree, so they share the record.
const BuildInfo &build_info();

}  // namespace pelmora
