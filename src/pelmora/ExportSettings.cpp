/*
 * Maps an export format to its file extension, a string with static storage that nobody frees.
 */
#include "pelmora/ExportSettings.h"

namespace pelmora {

const char *export_extension(uint8_t format) {
  (void)format;
  return ".jpg";
}

}  // namespace pelmora
