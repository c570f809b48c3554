// A Texture held as a job resource: the last reference dropped on a worker leaves the
// graphics call to the GPU thread (the layer aborts on any other thread).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "corvane/gpu/Texture.h"
#include "corvane/jrs/JRS.h"
#include "platform/gfx/gfx.h"

namespace {

using namespace corvane::jrs;
using corvane::gpu::Texture;

TEST(TextureResource, LastReleaseOnAWorkerDestroysOnTheGpuThread) {
  bgfx::Init init;
  init.type = bgfx::RendererType::OpenGL;
  ASSERT_TRUE(bgfx::init(init));
  {
    JobSystem js(1);
    js.m_gpu_thread_id = std::this_thread::get_id();
    ResSlot<Texture, k_destroy_on_gpu> slot;
    slot.setup("texture", "");
    auto [ref, op] = slot.acquire(&js, true);
    Texture texture;
    texture.allocate_2d(4, 4, false, bgfx::TextureFormat::RGBA8, 0);
    ref.set_value(std::move(texture));
    EXPECT_EQ(bgfx::getStats()->numTextures, 1);

    std::shared_ptr<Job> release = js.create_job("release");
    release->set_task([ref = std::move(ref)]() mutable {
      ref.reset();
      return Job::Status::SUCCESS;
    });
    release->launch();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (js.list_sizes().gpu == 0 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    ASSERT_EQ(js.list_sizes().gpu, 1u) << "no destruction job reached the GPU thread";
    EXPECT_EQ(js.run_gpu_thread_jobs(1.0f).jobs_run, 1);
    bgfx::frame();
    EXPECT_EQ(bgfx::getStats()->numTextures, 0);
    js.wait_until_idle();
  }
  bgfx::shutdown();
}

}  // namespace
