/*
 * Tells whether a preparation has settled, failed or can be drawn, and lets a job wait for it.
 * Waiting, readiness and failure share one walk over the held references, steered by the prepare
 * flags, so they agree on which resources count. Readiness to render is a separate, stricter test.
 */
#include "corvane/pipeline/fast_pipeline_prepare_handle.h"

#include "corvane/jrs/JobTask.h"

namespace corvane::pipeline {

namespace {

template <typename T, uint8_t F>
bool settled(const jrs::ResRef<T, F> &ref) {
  // An empty reference counts as settled, since there is nothing to wait for.
  return !ref || ref.state() == jrs::ResourceState::READY;
}

template <typename T, uint8_t F>
void depend(jrs::Job &job, const jrs::ResRef<T, F> &ref) {
  if (ref) job.add_dependency(ref);
}

// The stored error of a settled resource; read only after READY, which orders it.
template <typename T, uint8_t F>
const Error *error_of(const jrs::ResRef<T, F> &ref) {
  if (!ref || ref.state() != jrs::ResourceState::READY) return nullptr;
  const auto &error = ref.control_block->error;
  return error.has_value() ? &*error : nullptr;
}

// Visits the held references in dependency order until `visit` returns true.
template <typename Handle, typename Visit>
bool visit_held(const Handle &h, Visit &&visit) {
  // A group whose flag is unset is skipped: flags 0x03 visit the packed levels, then the source
  // signals, and no maps.
  if (h.flags & PREPARE_RAW_GPU_MEMORY)
    for (const auto &lod : h.per_lod)
      if (visit(lod.gpu_memory)) return true;
  if (h.flags & PREPARE_MAP_GPU_MEMORY)
    if (visit(h.bilateral_grid_blurred_gpu_memory) || visit(h.bilateral_grid_cumsum_gpu_memory) ||
        visit(h.highlight_ratios_gpu_memory))
      return true;
  if (h.flags & PREPARE_SRC_TEXTURES)
    for (const auto &lod : h.per_lod)
      if (visit(lod.src_texture_up_to_date)) return true;
  if (h.flags & PREPARE_MAP_TEXTURES)
    if (visit(h.bilateral_grid_blurred_texture) || visit(h.bilateral_grid_cumsum_texture) ||
        visit(h.highlight_ratios_texture))
      return true;
  return false;
}

}  // namespace

void FastPipelinePrepareHandle::add_dependencies_to(const std::shared_ptr<jrs::Job> &job) const {
  visit_held(*this, [&](const auto &ref) {
    depend(*job, ref);
    return false;
  });
}

bool FastPipelinePrepareHandle::is_ready() const {
  return !visit_held(*this, [](const auto &ref) { return !settled(ref); });
}

bool FastPipelinePrepareHandle::is_ready_to_render() const {
  constexpr PrepareFlags needed = PREPARE_SRC_TEXTURES | PREPARE_MAP_TEXTURES;
  // Both groups must have been asked for: with flags 0x02 the mask yields 0x02 instead of 0x0A, so
  // the answer is no.
  if ((flags & needed) != needed) return false;
  for (const PerLod &lod : per_lod)
    if (!settled(lod.src_texture_up_to_date)) return false;
  // Unlike the source signals, where an unused level's slot may be empty, an empty map reference
  // means not ready.
  for (const TextureRef *t : {&bilateral_grid_blurred_texture, &bilateral_grid_cumsum_texture, &highlight_ratios_texture})
    if (!*t || t->state() != jrs::ResourceState::READY) return false;
  return true;
}

std::optional<Error> FastPipelinePrepareHandle::failure() const {
  std::optional<Error> found;
  visit_held(*this, [&](const auto &ref) {
    // The walk ends at the first error, so its order decides which of several failures is
    // reported.
    if (const Error *e = error_of(ref)) found = *e;
    return found.has_value();
  });
  return found;
}

}  // namespace corvane::pipeline
