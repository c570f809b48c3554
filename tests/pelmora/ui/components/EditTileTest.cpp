// Edit tiles: the records of the pool, how a tile looks in each state, its gauges and priority
// line, the thumbnail job, the texture-to-image syncer and the bits view.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/gpu/FrameBuffer.h"
#include "corvane/gpu/Texture.h"
#include "corvane/jrs/JRS.h"
#include "pelmora/logging.h"
#include "pelmora/photo/Edit.h"
#include "pelmora/photo/Photo.h"
#include "pelmora/photo/PresetBitColors.h"
#include "pelmora/ui/components/BitsViz.h"
#include "pelmora/ui/components/EditTileComponent.h"
#include "pelmora/ui/components/EditTileType.h"
#include "support/log_capture.h"
#include "vunt/Rating.h"
#include "vunt/Statistic.h"
#include "vunt/vunt_test_support.h"

namespace pelmora::ui::components {
namespace {

using corvane::jrs::ResRef;
using corvane::jrs::ResSlot;
using corvane::jrs::Signal;

// Holds one photo with one edit, which the tiles from make_tile() share, so a change to the edit
// shows in each of them. Tiles go back to the type in TearDown, while the type and the components
// they point to still exist.
class EditTileTest : public testing::Test, public vunt_test::WidgetFixture {
 protected:
  void SetUp() override {
    photo_ = std::make_shared<photo::Photo>("/nowhere/a.nef");
    photo_->edits.push_back(std::make_shared<photo::Edit>(photo_));
    edit = photo_->edits[0];
  }
  void TearDown() override {
    for (EditTile *t : made) type.destroy_tile(t);
    // Drops the photo's share of its edits, so that photo and edit cannot keep each other alive,
    // whatever the edit holds of its photo.
    photo_->edits.clear();
  }
  // The tile gets a plain pointer to its component, while the components vector owns it. Growing
  // that vector moves the owning pointers and not the components, so earlier tiles stay valid.
  // Without a syncer the tile cannot get a thumbnail job.
  EditTile *make_tile(bool with_syncer = true) {
    EditTile *t = type.create_edit_tile();
    t->edit = edit;
    if (with_syncer) t->syncer = std::make_unique<TextureToImageHandleSyncer>(rec.ctx);
    components.push_back(type.create_component());
    t->component = components.back().get();
    made.push_back(t);
    return t;
  }
  // The cast holds for tiles from make_tile(), whose component comes from the edit tile type.
  EditTileComponent &component(EditTile *t) { return *static_cast<EditTileComponent *>(t->component); }

  // False selects the ordinary tiles, with a rating and a quality gauge. The preset variant has
  // neither, and tests that need it build their own type with true.
  EditTileType type{false};
  std::shared_ptr<photo::Photo> photo_;
  std::shared_ptr<photo::Edit> edit;
  std::vector<std::unique_ptr<vunt::Component>> components;
  // Tiles that TearDown still has to destroy. A test that destroys one itself must take it out
  // first.
  std::vector<EditTile *> made;
};

TEST_F(EditTileTest, RecordsComeFromThePoolAndAreCounted) {
  EXPECT_EQ(type.min_size, 150);
  EXPECT_EQ(EditTileType(true).min_size, 100);
  // The count is static and may include records from elsewhere, so the test compares against this
  // starting value and not against 0.
  const int32_t before = EditTile::live_instances();
  std::vector<Tile *> tiles;
  for (int i = 0; i < 300; ++i) tiles.push_back(type.create_tile());  // past the first block
  EXPECT_EQ(EditTile::live_instances(), before + 300);
  const auto *t = static_cast<EditTile *>(tiles[0]);
  EXPECT_EQ(t->index, 0xF0000000u);
  EXPECT_EQ(t->render_generation, -1);
  EXPECT_EQ(t->render_in_flight.load(), 0u);
  for (Tile *p : tiles) type.destroy_tile(p);
  EXPECT_EQ(EditTile::live_instances(), before);
}

TEST_F(EditTileTest, AppearanceFollowsRejectionFocusSelectionAndFlash) {
  const vunt::Theme &th = theme();
  EditTile *t = make_tile();
  const uint32_t card = th.adjust_color(th.card_color, 2);
  struct Case {
    const char *what;
    uint8_t flags;
    bool rejected;
    uint64_t now;  // flash_time is 1000
    float opacity;
    bool outline;
    uint32_t outline_color;
    float width, inset;
  };
  // Selection decides whether there is an outline, and focus then changes its colour, width and
  // inset; focus alone draws none. The flash lasts 450 units from flash_time: the pulse is 0 at
  // 1000 and 1450 and full at 1225, halfway. A now of 5000 is well past it.
  const uint32_t sel = th.selection_color, foc = th.focus_color;
  const Case cases[] = {
      {"plain", 0, false, 5000, 1.0f, false, 0, 0, 0},
      {"rejected", 0, true, 5000, 0.2f, false, 0, 0, 0},
      {"focussed, not selected", Tile::FOCUSSED, false, 5000, 1.0f, false, 0, 0, 0},
      {"selected and focussed", Tile::SELECTED | Tile::FOCUSSED, false, 5000, 1.0f, true, foc, 2.5f, 0},
      {"selected", Tile::SELECTED, false, 5000, 1.0f, true, sel, 2.0f, 1.0f},
      {"flash start", 0, false, 1000, 1.0f, false, 0, 0, 0},
      {"flash end", 0, false, 1450, 1.0f, false, 0, 0, 0},
      {"flash peak", Tile::SELECTED, false, 1225, 1.0f, true, (sel & 0xffffffu) | 0xff000000u, 2.7f, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    t->flags = c.flags;
    t->flash_time = 1000;
    // Rejection is read from the edit, not from the tile's flags. All three inputs are set on each
    // pass because the same tile and edit serve every case.
    edit->rejected = c.rejected;
    const EditTileType::Appearance a = type.appearance(*t, c.now, th, 0);
    EXPECT_EQ(a.opacity, c.opacity);
    EXPECT_EQ(a.outline, c.outline);
    // Colour, width and inset are compared only when an outline is drawn; the zeros in the other
    // rows are not checked.
    if (c.outline) {
      EXPECT_EQ(a.outline_color, c.outline_color);
      EXPECT_EQ(a.outline_width, c.width);
      EXPECT_EQ(a.outline_inset, c.inset);
    }
    // The opacity is multiplied into the alpha of the title colour and cut to a whole number: an
    // alpha of 255 at 0.2 becomes 51.
    EXPECT_EQ(a.title_color >> 24, uint32_t(float(th.text_color >> 24) * c.opacity));
    // This covers the plain and the rejected case, so rejection leaves the card colour itself
    // undimmed. Flags and a running flash may change it.
    if (!c.flags && c.now == 5000) {
      EXPECT_EQ(a.card_color, card);
    }
  }
  t->flags = Tile::FOCUSSED;
  EXPECT_NE(type.appearance(*t, 5000, th, 0).card_color, card) << "the focus tints the card";
  EXPECT_FLOAT_EQ(tile_flash_pulse(1000, 1225), 1.0f);
  EXPECT_EQ(tile_flash_pulse(1000, 1000), 0.0f);
  EXPECT_EQ(tile_flash_pulse(1000, 1450), 0.0f);
}

TEST_F(EditTileTest, GaugesShowTheConfidenceAndDashesWithoutValues) {
  EditTile *t = make_tile();
  struct Case {
    float confidence;
    std::string text;
    float opacity;
  };
  // The number is the confidence times 20, rounded to the nearest: 0.52 gives 10.4 and so 10,
  // 0.375 gives 7.5 and so 8. The AI panel truncates instead. A negative confidence means no
  // value, while 0 is a real one and is shown at full opacity.
  const Case cases[] = {{-1.0f, "-", 0.3f}, {0.0f, "0", 1.0f}, {0.52f, "10", 1.0f}, {0.375f, "8", 1.0f},
                        {-0.5f, "-", 0.3f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.confidence);
    edit->auto_edit_confidence = c.confidence;
    type.update_gauges(*t);
    EXPECT_EQ(component(t).confidence_gauge->text, c.text);
    EXPECT_FLOAT_EQ(component(t).confidence_gauge->opacity, c.opacity);
    if (c.opacity == 1.0f) {
      EXPECT_EQ(component(t).confidence_gauge->color_mode, vunt::Statistic::BLUE_TO_VIOLET);
    }
  }
  EXPECT_EQ(component(t).quality_gauge->text, "-");
  EXPECT_FLOAT_EQ(component(t).quality_gauge->opacity, 0.3f);
  // Both numbers carry a sign and are padded with zeros to four digits, so 42 becomes +0042 and -7
  // becomes -0007.
  EXPECT_EQ(tile_priority_text(42, -7), "E +0042 | P -0007");
}

TEST_F(EditTileTest, PresetTilesShowTheirBitsAndNoRating) {
  EditTileType presets(true);
  std::unique_ptr<vunt::Component> c = presets.create_component();
  auto &etc = *static_cast<EditTileComponent *>(c.get());
  // Code that handles both kinds of tile has to expect null for these two children.
  EXPECT_EQ(etc.rating, nullptr);
  EXPECT_EQ(etc.quality_gauge, nullptr);
  ASSERT_NE(etc.bits, nullptr);
  // The view points at the shared colour table and holds no copy of it.
  EXPECT_EQ(etc.bits->colors, photo::preset_bit_colors.data());
  EXPECT_EQ(component(make_tile()).rating->star_radius, 5.5f);
}

TEST_F(EditTileTest, DrawingPlacesTheChildrenAndBindsTheImageOnce) {
  EditTile *t = make_tile();
  t->component->pos = {10, 20};
  t->component->size = {242, 242};
  edit->rating = 3;
  type.draw_tile(t, ctx);
  EditTileComponent &c = component(t);
  // Child positions are relative to the tile, so its own position of 10, 20 does not appear in
  // them. The width leaves 4 on either side: 242 - 2 x 4 = 234.
  EXPECT_EQ(c.image->pos, (vunt::vec2{4, 22}));
  EXPECT_EQ(c.image->size, (vunt::vec2{234, 188}));
  EXPECT_EQ(c.rating->rating, 3);
  EXPECT_EQ(c.rating->pos.x, 242 - c.rating->size.x - 7);
  EXPECT_TRUE(c.image->spec_provider);
  EXPECT_EQ(t->image_bound, 1);
  edit->rejected = true;
  // A second draw has to pick up the changed edit, since the opacity is set while drawing.
  type.draw_tile(t, ctx);
  EXPECT_FLOAT_EQ(t->component->opacity, 0.2f);
}

// ---- The thumbnail job ----------------------------------------------------------------------

class ThumbnailJobTest : public EditTileTest {
 protected:
  void SetUp() override {
    // The base has to run first: it creates the edit that make_tile() hands to the tiles.
    EditTileTest::SetUp();
    // Makes the test's own thread the GPU thread, so that run_gpu_jobs() can run GPU jobs right
    // here.
    js.m_gpu_thread_id.store(std::this_thread::get_id());
    slot.make_signal("render");
  }
  // A render in flight: its signal, a texture and a frame buffer.
  ResRef<Signal> start_render(EditTile *t) {
    auto [signal, op] = slot.acquire(&js, true);
    // The tile and the caller share this signal. The test ends the render by marking its own
    // reference ready or failed; no real rendering takes place.
    t->render.signal = signal;
    t->render.texture = std::make_shared<corvane::gpu::Texture>();
    t->render.texture->width = 64;
    t->render.texture->height = 48;
    t->render.frame_buffer = std::make_shared<corvane::gpu::FrameBuffer>();
    t->render_in_flight = 1;
    return signal;
  }
  void run_gpu_jobs() {
    // Runs all 100 passes with no early exit, so that a check for an empty done list afterwards
    // means something. The pauses give other threads time to pass work on.
    for (int i = 0; i < 100; ++i) {
      js.run_gpu_thread_jobs(1.1f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  corvane::jrs::JobSystem js{1};
  ResSlot<Signal> slot;
  std::vector<std::pair<EditTile *, bool>> done;
  // Records the tile and whether its render succeeded. It captures the fixture, so the jobs must
  // have run before the fixture goes away.
  std::function<void(EditTile *, bool)> on_done = [this](EditTile *t, bool ok) { done.push_back({t, ok}); };
};

TEST_F(ThumbnailJobTest, ASuccessfulRenderReachesTheImage) {
  EditTile *t = make_tile();
  ResRef<Signal> signal = start_render(t);
  const std::shared_ptr<corvane::gpu::Texture> texture = t->render.texture;
  std::shared_ptr<corvane::jrs::Job> job = create_update_thumbnail_job(t, &js, on_done);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, corvane::jrs::Job::GPU);
  EXPECT_EQ(job->priority, 43000);
  EXPECT_FLOAT_EQ(job->cost, 0.0005f);
  EXPECT_EQ(t->job, job);
  job->launch();
  // Gives up the test's reference, so the waiting job has to be kept alive by the tile or the job
  // system.
  job.reset();
  run_gpu_jobs();
  EXPECT_TRUE(done.empty()) << "waits for the render";
  signal.set_ready();
  run_gpu_jobs();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], (std::pair<EditTile *, bool>{t, true}));
  EXPECT_EQ(t->syncer->kind(), TextureToImageHandleSyncer::IMAGE);
  EXPECT_EQ(t->syncer->texture(), texture);
  EXPECT_EQ(component(t).image->spec.width, 64);
  EXPECT_EQ(t->render.texture, texture) << "the texture stays";
  // The frame buffer was needed for the render alone and is let go, while the syncer goes on
  // showing the texture.
  EXPECT_FALSE(t->render.frame_buffer);
  EXPECT_FALSE(t->job);
  EXPECT_EQ(t->render_in_flight.load(), 0u);
}

TEST_F(ThumbnailJobTest, AFailedRenderShowsItsErrorAndAMissingSyncerGetsNoJob) {
  EditTile *bare = make_tile(false);
  start_render(bare);
  // The result can be null, so a caller has to check it before launching.
  EXPECT_FALSE(create_update_thumbnail_job(bare, &js, on_done));

  EditTile *t = make_tile();
  ResRef<Signal> signal = start_render(t);
  create_update_thumbnail_job(t, &js, on_done)->launch();
  // The message and the reason are joined into the text that the tile shows. A failure still has
  // to reach the callback and bring the in-flight count back to 0, just as a success does.
  signal.set_failed(corvane::Error("render", "Render failed", 0, "out of memory"));
  run_gpu_jobs();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].second);
  EXPECT_EQ(t->syncer->kind(), TextureToImageHandleSyncer::TEXT);
  EXPECT_EQ(t->syncer->text(), "Render failed, because out of memory");
  EXPECT_EQ(t->render_in_flight.load(), 0u);
}

TEST_F(ThumbnailJobTest, ATileClearedWhileItsRenderRunsIsLeftAlone) {
  EditTile *t = make_tile();
  ResRef<Signal> signal = start_render(t);
  create_update_thumbnail_job(t, &js, on_done)->launch();
  // Takes the tile off the list first, or TearDown would destroy it a second time.
  made.pop_back();
  type.destroy_tile(t);
  // The job was waiting on this signal when its tile went away. It must notice that and neither
  // touch the record nor report it as done.
  signal.set_ready();
  run_gpu_jobs();
  EXPECT_TRUE(done.empty());
}

// ---- The syncer -------------------------------------------------------------------------------

TEST_F(EditTileTest, TheSyncerMakesOneImagePerTextureVersion) {
  pm_test::LogCapture log(log::pm());
  // Image creation is logged at debug level, so the test can count the images made by counting
  // messages.
  log::pm().set_level(spdlog::level::debug);
  auto syncer = std::make_unique<TextureToImageHandleSyncer>(rec.ctx);
  EXPECT_EQ(syncer->get_image_spec().kind, TextureToImageHandleSyncer::NONE);
  auto texture = std::make_shared<corvane::gpu::Texture>();
  texture->width = 30;
  texture->height = 20;
  texture->serial = 7;
  syncer->set_texture(texture);
  const vunt::Image::ImageSpec first = syncer->get_image_spec();
  EXPECT_EQ(first.kind, TextureToImageHandleSyncer::IMAGE);
  EXPECT_NE(first.handle, TextureToImageHandleSyncer::k_invalid_handle);
  EXPECT_EQ(first.width, 30);
  syncer->set_texture(texture);
  EXPECT_EQ(syncer->get_image_spec().handle, first.handle) << "same texture, same version";
  EXPECT_EQ(log.texts(spdlog::level::debug).size(), 1u);
  texture->serial = 8;  // a new allocation behind the same texture
  // There is no set_texture() call in between: asking for the spec is what notices the new serial
  // and makes a new image.
  const uint16_t second = syncer->get_image_spec().handle;
  // A further request with an unchanged serial must add no third message to the list below.
  syncer->get_image_spec();
  EXPECT_EQ(log.texts(spdlog::level::debug),
            (std::vector<std::string>{"Create image: " + std::to_string(first.handle),
                                      "Create image: " + std::to_string(second)}));

  syncer->set_error(corvane::Error("render", "No picture"));
  EXPECT_EQ(syncer->get_image_spec().name, "No picture");
  EXPECT_EQ(syncer->get_image_spec().kind, TextureToImageHandleSyncer::TEXT);
  EXPECT_FALSE(syncer->texture());
  // A texture replaces the error, so release() is tested on a syncer that holds something.
  syncer->set_texture(texture);
  syncer->release();
  const vunt::Image::ImageSpec released = syncer->get_image_spec();
  EXPECT_EQ(released.kind, TextureToImageHandleSyncer::NONE);
  EXPECT_EQ(released.handle, TextureToImageHandleSyncer::k_invalid_handle);

  // A provider outliving its syncer yields nothing instead of reading freed memory.
  syncer->set_texture(texture);
  // The syncer can be used again after release(), as the IMAGE result from this provider shows.
  std::function<vunt::Image::ImageSpec()> provider = syncer->make_spec_provider();
  EXPECT_EQ(provider().kind, TextureToImageHandleSyncer::IMAGE);
  syncer.reset();
  EXPECT_EQ(provider().kind, TextureToImageHandleSyncer::NONE);
  // The logger is shared with other tests, so the level has to be put back.
  log::pm().set_level(spdlog::level::info);
}

// ---- The bits view ----------------------------------------------------------------------------

TEST(BitsVizTest, BitsFillColumnByColumnChosenOnesLarger) {
  BitsViz bits(24, 3, 8);
  vunt_test::WidgetFixture f;
  f.lay_out(bits);
  EXPECT_EQ(bits.size, (vunt::vec2{80, 30}));
  struct Case {
    uint64_t mask;
    int bit;
    float x, y, w;
  };
  // The cells are 10 by 10, with three to a column. Bit 23 is in column 23 / 3 = 7 and row 23 % 3
  // = 2, so with the inset of 1 it starts at 71, 21. A small square is inset by 3 and 4 wide,
  // which also fills 10.
  const Case cases[] = {
      {0, 0, 3, 3, 4},          // b = 3: small
      {0x1, 0, 1, 1, 8},        // chosen: inset 1
      {0x8, 3, 11, 1, 8},       // second column, first row
      {1ull << 23, 23, 71, 21, 8},  // eighth column, third row
  };
  for (const Case &c : cases) {
    bits.mask = c.mask;
    const BitsViz::Square s = bits.square(c.bit, true);
    EXPECT_EQ(s.x, c.x) << c.bit;
    EXPECT_EQ(s.y, c.y) << c.bit;
    EXPECT_EQ(s.w, c.w) << c.bit;
  }
  bits.colors = photo::preset_bit_colors.data();
  bits.mask = 0x1;
  EXPECT_EQ(bits.square(0, true).color, photo::preset_bit_colors[0]);
  // A bit that is not chosen gets a colour other than its table entry but stays fully opaque, so
  // the dimming is not done through alpha.
  const uint32_t dim = bits.square(1, true).color;
  EXPECT_EQ(dim >> 24, 0xffu);
  EXPECT_NE(dim, photo::preset_bit_colors[1]);
}

}  // namespace
}  // namespace pelmora::ui::components
