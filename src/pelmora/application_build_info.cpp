/*
 * Hands out one shared record filled from the PM_BUILD_* macros at compile time.
 */
#include "pelmora/application_build_info.h"

#include "pelmora/build_revision.h"

namespace pelmora {

const BuildInfo &build_info() {
  static constexpr BuildInfo k_info{PM_BUILD_VERSION, PM_BUILD_BRANCH, PM_BUILD_TAG, PM_BUILD_COMMIT};
  return k_info;
}

}  // namespace pelmora
