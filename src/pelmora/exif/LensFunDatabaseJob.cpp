/*
 * Loads the lens database in a CPU job and gives readers a way to pick up the result. The job
 * either puts the database into the shared resource or marks that resource failed, and readers get
 * a null pointer until a value is there.
 */
#include "pelmora/exif/LensFunDatabaseJob.h"

#include "pelmora/logging.h"

namespace pelmora {

using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;

void launch_load_lensfun_database(corvane::jrs::JobSystem &job_system, const LensFunDatabaseRef &lensfun_db,
                                  std::filesystem::path folder) {
  std::shared_ptr<Job> job = job_system.create_job("load lensfun database");
  job->kind = Job::CPU;
  job->cost = 1.0f;
  job->set_fixed_priority(21000);
  job->set_products(lensfun_db);
  job->set_task(
      [folder = std::move(folder)](LensFunDatabaseRef &out) {
        corvane::Result<LensFunDatabase> db = load_lensfun_database(folder);
        if (!db) {
          log::lensfun().error("{}. The lens corrections are off.", db.error());
          out.set_failed(std::move(db).error());
          return;  // the job itself ends successfully
        }
        // The database goes on the heap here; ready_lensfun_database() hands out its plain
        // pointer, which the resource continues to own.
        out.set_value(std::make_unique<LensFunDatabase>(std::move(db).value()));
      },
      TypeSpec<Types<>, Uints<>>{}, TypeSpec<Types<std::unique_ptr<LensFunDatabase>>, Uints<0>>{});
  job->launch();
}

const LensFunDatabase *ready_lensfun_database(const LensFunDatabaseRef &lensfun_db) {
  if (!lensfun_db || lensfun_db.state() != corvane::jrs::ResourceState::READY) return nullptr;
  corvane::Result<const std::unique_ptr<LensFunDatabase> *> value = lensfun_db.get();
  return value.has_value() ? value.value()->get() : nullptr;
}

}  // namespace pelmora
