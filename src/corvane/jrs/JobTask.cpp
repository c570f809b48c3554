/*
 * Formats the log lines for the stages of a job's run and checks that a job's lists hold the types
 * its task was built for. Names, descriptions and exception texts go through corvane::outside
 * before they reach the logger. A start or a refused launch is logged at debug level, an unready
 * dependency, a missing product or a thrown exception at error level, and a type mismatch at
 * critical level just before the assertion.
 */
#include "corvane/jrs/JobTask.h"

#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/common/type_name.h"

namespace corvane::jrs::detail {

// Reads dep.type unconditionally, so the block must carry its type even when it holds no value
// yet.
void log_dependency_not_ready(const ResControlBlockBase &dep) {
  log::jrs().error("Dependency \x1b[2m\"{}\"\x1b[0m \x1b[2m\"{}\"\x1b[0m ({}) not ready or failed. has_error: {}",
                   corvane::outside(dep.name), corvane::outside(dep.description), readable_type_name(*dep.type),
                   dep.error.has_value());
}

void log_task_started(const Job &job) {
  log::jrs().debug("Job \x1b[33m{}\x1b[0m (\x1b[2m\"{}\"\x1b[0m;\x1b[2m\"{}\"\x1b[0m) task-body started.",
                   static_cast<const void *>(&job), corvane::outside(job.name), corvane::outside(job.description));
}

void log_products_not_locked(const Job &job) {
  log::jrs().debug(
      "Job \x1b[33m{}\x1b[0m (\x1b[2m\"{}\"\x1b[0m;\x1b[2m\"{}\"\x1b[0m) was unable to launch because not all products "
      "were locked.",
      static_cast<const void *>(&job), corvane::outside(job.name), corvane::outside(job.description));
}

void log_dependencies_failed(const Job &job) {
  log::jrs().debug(
      "Job \x1b[33m{}\x1b[0m (\x1b[2m\"{}\"\x1b[0m;\x1b[2m\"{}\"\x1b[0m) was unable to launch because not all "
      "dependencies were produced succesfully.",
      static_cast<const void *>(&job), corvane::outside(job.name), corvane::outside(job.description));
}

void log_unproduced_product(const Job &job, const ResControlBlockBase &product) {
  log::jrs().error("Job '{}' did not produce product '{}' of type {}.", corvane::outside(job.name),
                   corvane::outside(product.name), readable_type_name(*product.type));
}

void log_unproduced_count(const Job &job, size_t count) {
  log::jrs().error("Job '{}' did not produce {} product(s).", corvane::outside(job.name), count);
}

void log_task_threw(const Job &job, const char *what) {
  log::jrs().error("Job '{}' task threw: {}", corvane::outside(job.name), corvane::outside(what));
}

// Compares the pack's run-time types with the task's compile-time types, position by position; two
// empty lists match.
void check_pack_types(size_t count, const std::type_info *const *types,
                      std::initializer_list<const std::type_info *> expected, const char *what) {
  bool same = count == expected.size();
  size_t i = 0;
  // The && stops reading once something differs, and a wrong count makes `same` false from the
  // start, so `types` is never indexed past its end.
  for (const std::type_info *t : expected) same = same && *types[i++] == *t;
  if (!same) log::jrs().critical("The {} list of the job does not match its task.", what);
  CV_ASSERT(same, "Declared types do not match the job's lists.");
}

}  // namespace corvane::jrs::detail
