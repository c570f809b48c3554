// Loading and saving ".blade" files: single banks, multiscale bank arrays and training checkpoints.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "corvane/pipeline/blade_checkpoint.h"
#include "corvane/pipeline/blade_filter_bank.h"
#include "corvane/pipeline/blade_multiscale_array.h"

namespace corvane::BLADE {

// Loaders print the library's message to standard output on failure and return
// it as the Error (reason: the exact console text); the target is then left as
// it was. Errors have the category "blade".
Result<void> load_filter_bank(const std::filesystem::path &path, BLADE_FilterBank &bank);
Result<void> load_filter_bank_array(const std::filesystem::path &path,
                                    BLADE_Multiscale_FilterBank_Array &array);
// With `verify`, the file must have the checkpoint's current filter size, taps and training noise.
Result<void> load_checkpoint(const std::filesystem::path &path, BLADE_Checkpoint &checkpoint, bool verify);

// Savers refuse what the format cannot hold (counts above a byte, more than 16
// taps, a filter list that does not match the header) and report a file that
// could not be written; the confirmation is printed only on success.
Result<void> save_filter_bank(const std::filesystem::path &path, const BLADE_FilterBank &bank);
Result<void> save_filter_bank_array(const std::filesystem::path &path,
                                    const BLADE_Multiscale_FilterBank_Array &array);
Result<void> save_checkpoint(const std::filesystem::path &path, const BLADE_Checkpoint &checkpoint);

}  // namespace corvane::BLADE
