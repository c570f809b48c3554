// "load lensfun database": the start-up job that fills the application's lens-database resource.
#pragma once

#include <filesystem>
#include <memory>

#include "corvane/jrs/JRS.h"
#include "pelmora/exif/LensFunDatabase.h"

namespace pelmora {

using LensFunDatabaseRef = corvane::jrs::ResRef<std::unique_ptr<LensFunDatabase>>;

// A CPU job (cost 1.0, fixed priority 21000) that produces `lensfun_db` with
// the loaded database, or sets it failed with the load's error (logged, with
// "The lens corrections are off"): the program goes on without lens corrections.
void launch_load_lensfun_database(corvane::jrs::JobSystem &job_system, const LensFunDatabaseRef &lensfun_db,
                                  std::filesystem::path folder = k_lensfun_folder);

// The database when the resource is READY without error; else nothing, which
// callers treat as an empty database.
const LensFunDatabase *ready_lensfun_database(const LensFunDatabaseRef &lensfun_db);

}  // namespace pelmora
