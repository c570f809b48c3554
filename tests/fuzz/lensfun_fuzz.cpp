// libFuzzer target: arbitrary bytes as a file of the lens database, loaded as the start-up
// loads the database folder; every lens it holds then gets its corrections computed at its
// shortest and longest focal length, as choosing it for a photo does. Any crash, hang, leak
// or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>

#include "corvane/adjustments/AdjustmentsModel.h"
#include "fuzz_support.h"
#include "pelmora/exif/LensCorrection.h"
#include "pelmora/exif/LensFunDatabase.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pm_fuzz::log_to_nowhere();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pm_fuzz::ScratchFolder folder("lensfun");
  folder.clear();
  folder.write("lensfun/input.xml", data, size);
  const corvane::Result<pelmora::LensFunDatabase> db = pelmora::load_lensfun_database(folder.path() / "lensfun");
  if (!db) return 0;
  for (const pelmora::LensFunLens &lens : db.value().lenses) {
    for (const float focal : {lens.min_focal, lens.max_focal}) {
      pelmora::LensCorrectionSettings settings;
      settings.focal = focal;
      settings.f_number = lens.min_aperture;
      corvane::AdjustmentsModel adjustments;
      pelmora::compute_lens_correction(lens, settings, adjustments);
    }
  }
  return 0;
}
