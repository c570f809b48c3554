// Graphics-layer throughput on the OpenGL back end (headless EGL), in megapixels per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx_test_util.h"
#include "platform/gfx/gfx.h"

namespace {

// One GL session per benchmark run; quad and programs shared by the cases.
struct Session {
  // Stays false when gfx::init fails; the cases then skip themselves and the destructor leaves out
  // shutdown.
  bool ok = false;
  gfx_test::Quad quad;
  Session() {
    gfx::Init init;
    init.type = gfx::RendererType::OpenGL;
    init.resolution.width = 16;
    init.resolution.height = 16;
    ok = gfx::init(init);
    if (!ok) return;
    quad = gfx_test::Quad::make();
  }
  ~Session() {
    if (ok) gfx::shutdown();
  }
};

// Built on the first call and kept until the process exits, so both cases share one init, and a
// failed init is not tried again.
Session &session() {
  static Session s;
  return s;
}

// View 0 draws src into dst, view 1 draws dst into the one-pixel probe, and the probe is read
// back. Resources are made before the timed loop and destroyed after it, so an iteration holds
// only the two draws and the wait.
void BM_FullScreenPass(benchmark::State &state) {
  Session &s = session();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 4.5 through EGL");
    return;
  }
  const uint16_t w = uint16_t(state.range(0)), h = uint16_t(state.range(1));
  const uint64_t sampler = gfx::SAMPLER_UVW_CLAMP;
  std::vector<uint16_t> pixels(size_t(w) * h * 4, 0x8000);
  gfx::TextureHandle src = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::RGBA16,
                                                sampler);
  // The size is in bytes, two per channel value: 6000 x 4000 x 4 x 2 = 192,000,000, which fits
  // uint32_t. The memory is referenced, so pixels has to outlive the frames that use it.
  gfx::updateTexture2D(src, 0, 0, 0, 0, w, h, gfx::makeRef(pixels.data(), uint32_t(pixels.size() * 2)));
  gfx::TextureHandle dst = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::RGBA8,
                                                gfx::TEXTURE_RT | sampler);
  gfx::TextureHandle probe = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA16F,
                                                  gfx::TEXTURE_RT);
  gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &dst);
  gfx::FrameBufferHandle probe_fb = gfx::createFrameBuffer(1, &probe);
  gfx::ProgramHandle pass = gfx_test::load_program("test_quad.vert", "test_bench.frag");
  gfx::ProgramHandle sample = gfx_test::load_program("test_quad.vert", "test_sample.frag");
  gfx::UniformHandle s_tex = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
  gfx::UniformHandle u_params = gfx::createUniform("u_params", gfx::UniformType::Vec4);
  gfx::UniformHandle u_matrix = gfx::createUniform("u_matrix", gfx::UniformType::Mat3);
  const float params[4] = {0.9f, 1.1f, 0.5f, 1.2f};
  const float matrix[9] = {0.8f, 0.1f, 0.1f, 0.1f, 0.8f, 0.1f, 0.1f, 0.1f, 0.8f};
  // Four 16-bit values hold the probe's single RGBA16F pixel. Declared outside the loop, as
  // readTexture fills it only during a later frame.
  uint16_t probe_pixel[4];
  for (auto _ : state) {
    gfx::setViewFrameBuffer(0, fb);
    gfx::setViewRect(0, 0, 0, w, h);
    gfx::setUniform(u_params, params);
    gfx::setUniform(u_matrix, matrix);
    gfx::setTexture(0, s_tex, src);
    s.quad.set();
    gfx::setState(gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A);
    gfx::submit(0, pass);
    // Sampling the result and reading that back waits for the whole pass.
    gfx::setViewFrameBuffer(1, probe_fb);
    gfx::setViewRect(1, 0, 0, 1, 1);
    gfx::setTexture(0, s_tex, dst);
    s.quad.set();
    gfx::setState(gfx::STATE_WRITE_RGB | gfx::STATE_WRITE_A);
    gfx::submit(1, sample);
    const uint32_t ready = gfx::readTexture(probe, probe_pixel);
    // readTexture returned the number of the frame at which the data is there. With ready at 7,
    // frames numbered 5 and 6 keep the loop going and 7 ends it. The first call also submits the
    // two views set up above.
    while (gfx::frame(gfx::FRAME_NO_FLIP) < ready) {
    }
    benchmark::DoNotOptimize(probe_pixel);
  }
  // Megapixels over all iterations, which kIsRate divides by the elapsed time: ten passes at 6000
  // x 4000 in 2 s give 240 / 2 = 120 MP/s.
  state.counters["MP/s"] = benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  for (auto t : {src, dst, probe}) gfx::destroy(t);
  for (auto f : {fb, probe_fb}) gfx::destroy(f);
  for (auto p : {pass, sample}) gfx::destroy(p);
  for (auto u : {s_tex, u_params, u_matrix}) gfx::destroy(u);
  // Runs the queued destroys now, since the session lives on for the next case.
  gfx::frame();
}
BENCHMARK(BM_FullScreenPass)->Args({1200, 800})->Args({6000, 4000})->Unit(benchmark::kMillisecond)->UseRealTime();

// A 24-megapixel RGBA16 source (6000 x 4000) handed over by reference, as the engine does.
void BM_UploadRGBA16(benchmark::State &state) {
  Session &s = session();
  if (!s.ok) {
    state.SkipWithError("no OpenGL 4.5 through EGL");
    return;
  }
  constexpr uint16_t w = 6000, h = 4000;
  std::vector<uint16_t> pixels(size_t(w) * h * 4);
  // The pattern wraps at 16 bits: index 9362 gives 65534, index 9363 gives 65541 - 65536 = 5.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 7);
  gfx::TextureHandle tex = gfx::createTexture2D(w, h, false, 1, gfx::TextureFormat::RGBA16,
                                                gfx::SAMPLER_UVW_CLAMP);
  for (auto _ : state) {
    gfx::updateTexture2D(tex, 0, 0, 0, 0, w, h,
                         gfx::makeRef(pixels.data(), uint32_t(pixels.size() * 2)));
    // Nothing is read back here, so an iteration ends when frame returns, without waiting for a
    // result as the pass case does.
    gfx::frame(gfx::FRAME_NO_FLIP);
  }
  state.counters["MP/s"] = benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  gfx::destroy(tex);
  gfx::frame();
}
BENCHMARK(BM_UploadRGBA16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
