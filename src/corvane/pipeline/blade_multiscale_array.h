// corvane::BLADE::BLADE_Multiscale_FilterBank_Array: the denoiser's banks, one per level of detail.
#pragma once

#include <vector>

#include "corvane/pipeline/blade_filter_bank.h"

namespace corvane::BLADE {

struct BLADE_Multiscale_FilterBank_Array {
  std::vector<BLADE_FilterBank> banks;  // bank i serves level i
  float final_lod_noise_level = 0.0f;

  // One bank trained for no particular noise serves every level.
  bool single_bank_mode() const { return banks.size() == 1 && banks[0].training_noise == 0.0f; }
};

}  // namespace corvane::BLADE
