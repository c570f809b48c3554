// corvane::gpu::flush: brings a HalideBufferAsTexture's pixels into its texture rectangle, a
// host copy on the pipeline worker and then the upload on the GPU thread.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "corvane/common/assert.h"
#include "base/result.h"
#include "corvane/gpu/HalideBufferAsTexture.h"
#include "corvane/jrs/JRS.h"

namespace corvane::gpu {

inline constexpr float k_copy_to_host_cost = 0.2f;
inline constexpr float k_update_texture_region_cost = 0.5f;
inline constexpr int32_t k_flush_priority = 100;

// The update's body: writes the host pixels into the rectangle. On the GPU thread.
template <typename T, int N>
jrs::Job::Status update_texture_region(HalideBufferAsTexture<T, N> &tile, jrs::ResRef<jrs::Signal> &done,
                                       const std::function<void()> &on_uploaded) {
  HalideBuffer<T, N> &b = tile.buffer;
  if (b.device_dirty()) {
    done.set_failed(Error("halide", "not uploading data to gpu.", 0, "host buffer data is already outdated"));
    return jrs::Job::Status::CANCELLED;
  }
  if (b.host == nullptr) {
    done.set_failed(Error("halide", "could not upload texture data", 0, "host data = nullptr"));
    return jrs::Job::Status::FAILED;
  }
  // A pointer source is copied at the call, so the buffer may go as soon as the job ends.
  const uint8_t *pixels = b.host;
  tile.texture->upload_2d_region(tile.x(), tile.y(), tile.width(), tile.height(), 0, tile.pitch(),
                                 TexturePixelSource(pixels));
  done.set_ready();
  if (on_uploaded) on_uploaded();
  return jrs::Job::Status::SUCCESS;
}

// `done` becomes READY once the rectangle is written (then on_uploaded runs on the GPU
// thread), or failed. A job passing its own product as `done` leaves it to the update job.
template <typename T, int N>
void flush(std::shared_ptr<HalideBufferAsTexture<T, N>> tile, jrs::ResRef<jrs::Signal> &done,
           jrs::JobSystem *job_system, std::function<void()> on_uploaded) {
  using jrs::detail::Types;
  using jrs::detail::Uints;
  using SignalSpec = jrs::TypeSpec<Types<jrs::Signal>, Uints<0>>;
  CV_ASSERT(tile != nullptr, "Tile buffer not valid");
  using Tile = HalideBufferAsTexture<T, N>;
  if (tile->state == Tile::NOTHING_TO_UPLOAD) {
    done.set_ready();
    return;
  }
  CV_ASSERT(tile->state == Tile::UPLOAD, "Unknown tile buffer state");

  jrs::ResSlot<jrs::Signal> slot;
  slot.make_signal("copied_signal");
  auto acquired = slot.acquire(job_system, true);
  jrs::ResRef<jrs::Signal> copied = std::move(acquired.first);
  CV_ASSERT(acquired.second == jrs::AcquireOp::CREATED, "Expected resource to be created.");

  std::shared_ptr<jrs::Job> copy = job_system->create_job("copy_to_host");
  copy->set_products(copied);
  copy->set_task(
      [tile](jrs::ResRef<jrs::Signal> &out) {
        // A failed copy leaves the device side dirty, which the update reports.
        if (tile->buffer.device_dirty()) (void)tile->buffer.copy_to_host(nullptr);
        out.set_ready();
        return jrs::Job::Status::SUCCESS;
      },
      jrs::TypeSpec<Types<>, Uints<>>{}, SignalSpec{});
  copy->kind = jrs::Job::HALIDE;
  copy->cost = k_copy_to_host_cost;
  copy->set_fixed_priority(k_flush_priority);

  std::shared_ptr<jrs::Job> update = job_system->create_job("update_texture_region");
  update->set_dependencies(copied);
  update->set_products(done);
  update->set_task(
      [tile, on_uploaded = std::move(on_uploaded)](const jrs::Signal &, jrs::ResRef<jrs::Signal> &out) {
        return update_texture_region(*tile, out, on_uploaded);
      },
      SignalSpec{}, SignalSpec{});
  update->kind = jrs::Job::GPU;
  update->cost = k_update_texture_region_cost;
  update->set_fixed_priority(k_flush_priority);

  copy->launch(true);
  update->launch(true);
}

}  // namespace corvane::gpu
