// The level-of-detail jobs of Engine: loading steps to level 0, then one resize per further level.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "base/log.h"
#include "corvane/engine.h"
#include "corvane/format_string.h"
#include "corvane/priority_indicator.h"
#include "pipelines/entry_points.h"
#include "pipelines/pipeline_error.h"

namespace corvane {

namespace {

using jrs::detail::Types;
using jrs::detail::Uints;
using LodValue = std::unique_ptr<EngineDataFrameLOD>;
using Status = jrs::Job::Status;

// The first step that knows the colour information publishes it, once.
void publish_color_info(jrs::JobSystem &js, EngineDataFrame &frame, const ds::ColorInfo &info) {
  // The slot is filled just by the caller that gets CREATED. Later loading steps and the neutral
  // fallback find it taken and leave the first description in place.
  auto [ref, op] = frame.color_info_slot.acquire(&js, true);
  if (op == jrs::AcquireOp::CREATED) ref.set_value(info);
}

// Fails the slot for jobs that wait on the colour information, so a broken load reaches them as an
// error. If an earlier step has already published the colours, that value stays.
void fail_color_info(jrs::JobSystem &js, EngineDataFrame &frame, const Error &error) {
  auto [ref, op] = frame.color_info_slot.acquire(&js, true);
  if (op == jrs::AcquireOp::CREATED) ref.set_failed(error);
}

}  // namespace

LodRef Engine::get_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i,
                       std::shared_ptr<jrs::SemaphoreToken> token) {
  CV_ASSERT(i < frame->lods.size(), "LOD level does not exist.");
  auto [ref, op] = frame->lods[i].acquire(&job_system, true);
  // The caller that creates the slot also starts its job; later callers get a reference to the
  // same level and their token is not used.
  if (op == jrs::AcquireOp::CREATED) create_lod_job(frame, ref, i, std::move(token));
  return std::move(ref);
}

void Engine::create_lod_job(const std::shared_ptr<EngineDataFrame> &frame, const LodRef &lod, size_t i,
                            std::shared_ptr<jrs::SemaphoreToken> token) {
  if (i == 0)
    load_base_lod(frame, lod, std::move(token));
  else
    create_next_lod(frame, i, lod, std::move(token));
}

void Engine::load_base_lod(const std::shared_ptr<EngineDataFrame> &frame, const LodRef &lod,
                           std::shared_ptr<jrs::SemaphoreToken> token) {
  log::cv().info("load_base_lod semaphore_token: {} (idx={}, count={}, taken={})", fmt::ptr(token.get()),
                 token ? int(token->idx) : -1, token ? job_system.semaphore_count(token->idx) : 0,
                 token ? token->taken.load() : false);
  std::shared_ptr<jrs::Job> job = create_loading_step_job(frame, lod, 0, nullptr, std::move(token));
  // Only the first step waits for the pause; a started chain runs to its end.
  job->set_pause_flag(&frame->paused, true);
  job->launch(true);
}

std::shared_ptr<jrs::Job> Engine::create_loading_step_job(const std::shared_ptr<EngineDataFrame> &frame,
                                                          const LodRef &lod, int step,
                                                          std::unique_ptr<ds::LoadingByProduct> by_product,
                                                          std::shared_ptr<jrs::SemaphoreToken> token) {
  // The step is read from the table when the job is made, for its name, queue and cost. The task
  // reads the table again when it runs, because an earlier step may have rewritten it.
  const ds::LoadingStep &s = frame->data_source.steps[step];
  std::shared_ptr<jrs::Job> job =
      job_system.create_job(format_string("load_df_step_%zu_%s", size_t(step), s.name ? s.name : ""));
  job->description = frame->name;
  job->set_products(lod);
  // Tasks are copyable functions, so the by-product travels in a shared holder
  // that only this job uses; it goes when the job's task is released.
  auto carried = std::make_shared<std::unique_ptr<ds::LoadingByProduct>>(std::move(by_product));
  job->set_task(
      [this, frame, step, carried, token](LodRef &level0) -> Status {
        // The task holds the frame by shared pointer, so the data source it passes on by raw
        // pointer lives as long as the task does.
        ds::DataSource &source = frame->data_source;
        const ds::StepFunction function = source.steps[step].function;
        Result<std::unique_ptr<ds::LoadingByProduct>> result =
            function != nullptr ? function(&source, carried->get())
                                : Result<std::unique_ptr<ds::LoadingByProduct>>(Error("engine", "loading step without a function"));
        // Both products have to fail here: level 0 for the resize jobs, and the colour slot for
        // jobs that wait on the colours alone. The follow-up steps are not created, so nobody else
        // would settle them.
        if (!result) {
          level0.set_failed(result.error());
          fail_color_info(job_system, *frame, result.error());
          carried->reset();
          return Status::FAILED;
        }
        // A step that returns no by-product leaves the one it was given in place, and the next
        // step or the image taker receives that.
        if (result.value()) *carried = std::move(result.value());
        // Tested after each step, so jobs that need the colours can start as soon as they are
        // known, before the image is decoded.
        if (source.color_info) publish_color_info(job_system, *frame, *source.color_info);

        // A step may rewrite the table; it never holds more than its array.
        const uint32_t step_count = std::min<uint32_t>(source.step_count, uint32_t(std::size(source.steps)));
        // With three steps, steps 0 and 1 create a follower and return, and step 2 goes on to take
        // the image. The by-product moves along, so this job must not use it after the launch.
        if (uint32_t(step + 1) < step_count) {
          // The next job becomes level 0's producer, so this one may end without producing it.
          create_loading_step_job(frame, level0, step + 1, std::move(*carried), token)->launch(true);
          return Status::SUCCESS;
        }
        Result<ds::ImageU16> image = source.take_image != nullptr
                                         ? source.take_image(&source, carried->get())
                                         : Result<ds::ImageU16>(Error("engine", "data source without an image taker"));
        // The by-product is released before the result is looked at, so its memory goes on success
        // and failure alike.
        carried->reset();
        if (!image) {
          level0.set_failed(image.error());
          fail_color_info(job_system, *frame, image.error());
          return Status::FAILED;
        }
        auto lod0 = std::make_unique<EngineDataFrameLOD>();
        lod0->image = std::move(image.value());
        lod0->level = 0;
        lod0->scale = 1.0f;
        // A decoder that never learns the colours (the own NEF path) would leave
        // every job that needs them waiting: give such a photo a neutral description.
        ds::ColorInfo neutral;
        // Takes effect only if no step published colours, as publish_color_info keeps an existing
        // value. It comes before level 0 is set, so a job started by level 0 finds the colour slot
        // settled.
        neutral.set_identity(3);
        neutral.width = lod0->image.dim[0].extent;
        neutral.height = lod0->image.dim[1].extent;
        publish_color_info(job_system, *frame, neutral);
        level0.set_value(std::move(lod0));
        return Status::SUCCESS;
      },
      jrs::TypeSpec<Types<>, Uints<>>{}, jrs::TypeSpec<Types<LodValue>, Uints<0>>{});
  job->semaphore_token = std::move(token);
  job->kind = s.queue;
  // Steps on queue 1 count as 0.4 of a job against 1.0 for the others.
  job->cost = s.queue == 1 ? 0.4f : 1.0f;
  job->set_priority_callback(create_priority_indicator(frame, 0));
  return job;
}

void Engine::create_next_lod(const std::shared_ptr<EngineDataFrame> &frame, size_t i, const LodRef &lod,
                             std::shared_ptr<jrs::SemaphoreToken> token) {
  // Asking for the level above may create that one too, and so on up to level 0, which is loaded
  // instead of resized. One request for level 3 can thus set up the jobs of levels 2, 1 and 0, and
  // they share the token.
  LodRef previous = get_lod(frame, i - 1, token);
  std::shared_ptr<jrs::Job> job = job_system.create_job(format_string("Create LoD %zu", i));
  job->description = frame->name;
  job->set_dependencies(previous);
  job->set_products(lod);
  job->set_task(
      [i](const LodValue &above, LodRef &out) -> Status {
        const HalideBuffer<uint16_t, 3> &input = above->image;
        const int32_t w = input.dim[0].extent, h = input.dim[1].extent;
        auto level = std::make_unique<EngineDataFrameLOD>();
        // Integer division drops an odd last column or row: 4001 x 3001 becomes 2000 x 1500. The
        // third extent, the channels, stays.
        level->image.reset({w / 2, h / 2, input.dim[2].extent});
        level->image.allocate_host();
        // A side of one pixel halves to 0. The resizer is then not called, and the level is
        // published with an empty image instead of failing the chain.
        if (w / 2 > 0 && h / 2 > 0) {
          const int rc = corvane_bilinear_resizer_u16(const_cast<HalideBuffer<uint16_t, 3> &>(input).raw(),
                                                      level->image.raw());
          Result<void> resized = pipelines::pipeline_result(rc, "engine", format_string("Create LoD %zu", i));
          if (!resized) {
            out.set_failed(resized.error());
            return Status::FAILED;
          }
        }
        level->level = int32_t(i);
        // The scale follows the real widths, so the rounding is carried along: 4001 to 2000 gives
        // about 0.49988, not 0.5, and further levels multiply onto it.
        level->scale = float(w / 2) / float(w) * above->scale;
        out.set_value(std::move(level));
        return Status::SUCCESS;
      },
      jrs::TypeSpec<Types<LodValue>, Uints<0>>{}, jrs::TypeSpec<Types<LodValue>, Uints<0>>{});
  job->semaphore_token = std::move(token);
  job->kind = jrs::Job::HALIDE;
  job->cost = 0.1f;
  job->set_priority_callback(create_priority_indicator(frame, 0));
  job->launch(true);
}

std::vector<LodRef> Engine::get_lod_chain(const std::shared_ptr<EngineDataFrame> &frame, size_t starting_lod,
                                          std::shared_ptr<jrs::SemaphoreToken> token) {
  CV_ASSERT(starting_lod < frame->lods.size(), "LOD level does not exist.");
  std::vector<LodRef> chain;
  chain.reserve(MAX_NUM_LODS - starting_lod);
  // Element 0 is level starting_lod and the rest follow in order. Levels 0 to 2 are the plain
  // resized ones, and from level 3 on they come from denoised_data_frame_lod; a chain from level 1
  // starts with two plain levels.
  for (size_t i = starting_lod; i < MAX_NUM_LODS; ++i)
    chain.push_back(i <= 2 ? get_lod(frame, i, token) : denoised_data_frame_lod(frame, i, token));
  return chain;
}

}  // namespace corvane
