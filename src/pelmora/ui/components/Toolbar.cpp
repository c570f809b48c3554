/*
 * Builds the bar's children in a fixed order, one grid column each, and connects them: tabs call
 * the main window, while the filter controls edit the current sequence and then announce the
 * change on the event bus. The icon arrives later through a job that calls set_icon, guarded by a
 * shared pointer that the destructor clears. The re-render indicator moves between the child list
 * and m_held_indicator, and the grid's column count has to follow each move.
 */
#include "pelmora/ui/components/Toolbar.h"

#include "corvane/jrs/JRS.h"
#include "pelmora/application_services.h"
#include "pelmora/event_bus.h"
#include "pelmora/icon.h"
#include "pelmora/logging.h"
#include "pelmora/photo/EditSequence.h"
#include "pelmora/settings.h"
#include "pelmora/ui/components/IconMipChain.h"
#include "pelmora/ui/main_window.h"
#include "platform/gfx/gfx.h"
#include "platform/vg/vg.h"
#include "vunt/Button.h"
#include "vunt/ButtonGroup.h"
#include "vunt/GridLayout.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Image.h"
#include "vunt/Label.h"
#include "vunt/Rating.h"
#include "vunt/RerenderIndicator.h"

namespace pelmora::ui::components {

namespace {
using corvane::jrs::Job;
using corvane::jrs::TypeSpec;
using corvane::jrs::detail::Types;
using corvane::jrs::detail::Uints;
using NoProducts = TypeSpec<Types<>, Uints<>>;
using IconDeps = TypeSpec<Types<Icon>, Uints<0>>;

// Corner bits: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
constexpr uint8_t k_left_corners = 0x9;
// 0x6 is bits 1 and 2, the two right-hand corners, as 0x9 is bits 0 and 3 on the left.
constexpr uint8_t k_right_corners = 0x6;
constexpr float k_icon_size = 30.0f;
constexpr int k_larger_text = 3;  // one size step above the default

vunt::Button *add_button(vunt::Container &parent, const char *icon, const char *text) {
  return parent.emplace<vunt::Button>(icon, text);
}
}  // namespace

// Bit n stands for rating n, from 0 to 5. Star 3 clears bits 0 to 2: 0x3F & ~0x7 = 0x38, that is
// ratings 3, 4 and 5. A second click on star 3 finds 0x38 already set and goes back to 0x3F.
// Values outside 0..5 are clamped, which also keeps the shift in range.
uint32_t rating_mask_after_star_click(uint32_t mask, int stars) {
  if (stars < 0) stars = 0;
  if (stars > 5) stars = 5;
  const uint32_t wanted = k_all_ratings & ~((1u << stars) - 1u);
  const uint32_t low = (mask & k_all_ratings) == wanted ? k_all_ratings : wanted;
  return (mask & ~k_all_ratings) | low;
}

Toolbar::Toolbar(Application *app, MainWindow *window) : m_app(app), m_window(window) {
  name = "Toolbar";
  padded = false;

  icon_image = emplace<vunt::Image>();
  icon_image->outline = false;
  icon_image->spec.kind = vunt::Image::ImageSpec::READY;  // nothing drawn until the icon comes

  // The job may outlive the toolbar (shutdown before the icon was ready): it checks first.
  if (corvane::jrs::JobSystem *js = app ? job_system(app) : nullptr) {
    if (const corvane::jrs::ResRef<Icon, 0> *icon = application_icon(app)) {
      // The task holds its own copy of this shared pointer, so the check works even after the
      // toolbar is destroyed. The pointer inside has no lock, so the task and the destructor must
      // run on the same thread.
      auto alive = std::make_shared<Toolbar *>(this);
      m_icon_job = js->create_job("set icon in toolbar");
      m_icon_job->kind = Job::GPU;
      m_icon_job->cost = 0.001f;
      m_icon_job->set_fixed_priority(-9999999);
      m_icon_job->set_dependencies(*icon);
      m_icon_job->set_task(
          [alive](const Icon &icon) {
            if (Toolbar *t = *alive) {
              t->set_icon(icon.pixels, icon.width, icon.height);
              t->m_icon_job.reset();
            }
          },
          IconDeps{}, NoProducts{});
      // Stored before launch, so the destructor can reach the pointer however late the task runs.
      m_alive = alive;
      m_icon_job->launch();
    }
  }

  vunt::Label *product = add_label("Pelmora");
  product->set_text_size_index(k_larger_text);

  auto *tab_box = emplace<vunt::Container>();
  tab_box->name = "Workspace Tabs";
  tabs = std::make_shared<vunt::ButtonGroup>();
  grid_tab = add_button(*tab_box, "\U000F0570", "Grid");
  develop_tab = add_button(*tab_box, "\U000F1B20", "Develop");
  configuration_tab = add_button(*tab_box, "\U000F0493", "Config");
  for (vunt::Button *b : {grid_tab, develop_tab, configuration_tab}) tabs->add(b);
  grid_tab->on_click = [this] { m_window->show_grid_workspace(); };
  develop_tab->on_click = [this] { m_window->show_develop_workspace(); };
  configuration_tab->on_click = [this] { m_window->show_configuration_workspace(); };
  tabs->select(grid_tab);
  // The low four bits are replaced and the rest of `corners` is kept, since that field also holds
  // other flags. Left, none and right corners make the three tabs read as one strip.
  grid_tab->corners = (grid_tab->corners & ~0xFu) | k_left_corners;
  develop_tab->corners = develop_tab->corners & ~0xFu;
  configuration_tab->corners = (configuration_tab->corners & ~0xFu) | k_right_corners;
  {
    vunt::GridLayoutSpec g;
    g.columns = 3;
    g.gaps[0] = 1;
    g.gaps[1] = 6;
    g.fill_width = g.fill_height = true;
    tab_box->layout_object = vunt::make_grid_layout(g);
    tab_box->padded = false;
  }

  auto *filter = emplace<vunt::Container>();
  filter->name = "Filter";
  filter->add_label("\U000F0232 Filter:  ");
  rejected_toggle = add_button(*filter, "", "\U000F0208 \U000F0A79");
  not_rejected_toggle = add_button(*filter, "", "\U000F0208 \U000F05E0");
  for (vunt::Button *b : {rejected_toggle, not_rejected_toggle}) {
    b->kind = vunt::Button::TOGGLE;
    b->selected = true;
  }
  rejected_toggle->corners = (rejected_toggle->corners & ~0xFu) | k_left_corners;
  not_rejected_toggle->corners = (not_rejected_toggle->corners & ~0xFu) | k_right_corners;
  rejected_toggle->on_click = [this] { toggle_filter_flag(rejected_toggle, k_filter_rejected); };
  not_rejected_toggle->on_click = [this] { toggle_filter_flag(not_rejected_toggle, k_filter_not_rejected); };
  filter->emplace<vunt::Fill>(vunt::vec2{6, 6});
  rating_filter = filter->emplace<vunt::Rating>(-1, 5);
  rating_filter->on_rate = [this](int stars) { star_clicked(stars); };
  {
    vunt::GridLayoutSpec g;
    g.columns = 6;
    g.paddings[1] = g.paddings[3] = 8;
    g.gaps[0] = 1;
    g.gaps[1] = 6;
    g.fill_width = g.fill_height = true;
    filter->layout_object = vunt::make_grid_layout(g);
    filter->backdrop = vunt::Component::BACKGROUND;
    filter->depth_delta = -1;
    filter->set_roundness(1);
    filter->padded = false;  // the grid's padding as given
  }

  status_label = add_label("");
  status_label->name = "Status";
  status_label->min_size_request.x = 10;
  message_label = add_label("");
  message_label->name = "Message";
  message_label->opacity = 0.8f;
  message_label->min_size_request.x = 10;
  tips_button = add_button(*this, "\U000F06E8", "Tips");
  tips_button->min_size_request.x = 120;

  m_held_indicator = std::make_unique<vunt::RerenderIndicator>();
  // This plain pointer stays usable while ownership moves between the toolbar and its child list.
  rerender_indicator = m_held_indicator.get();

  // Counted before the indicator can be added, so this is the column count without it: icon,
  // product name, tabs, filter, status, message and tips, 7 in all.
  children_at_construction = int(children.size());
  log::pm().info("Grid children: {}", children_at_construction);
  vunt::GridLayoutSpec g;
  g.columns = children_at_construction;
  g.paddings[0] = g.paddings[2] = 4;
  g.paddings[1] = g.paddings[3] = 10;
  g.gaps[0] = 15;
  g.gaps[1] = 6;
  g.fill_width = true;
  g.col_weights.assign(size_t(children_at_construction), 0.0f);
  // Columns 4 and 5 are the status and message labels by order of creation. Adding or moving a
  // child before them means changing these indices.
  g.col_weights[4] = g.col_weights[5] = 10.0f;  // the two labels share the free width
  auto layout = vunt::make_grid_layout(g);
  // The layout is owned by layout_object; `grid` only points to it and is valid while that layout
  // stays in place.
  grid = layout.get();
  layout_object = std::move(layout);

  // Comes last because showing the indicator needs both the held indicator and `grid`.
  if (app && application_settings(app).debug_rerender_indicator.get()) show_rerender_indicator(true);
}

Toolbar::~Toolbar() {
  // Clearing the pointer first turns a task that runs later into a no-op.
  if (m_alive) *m_alive = nullptr;
  // The image refers to the texture, so it goes first. 0xFFFF marks a handle that was never made.
  // The window's graphics context must still exist here.
  if (icon_handle != 0xFFFF && m_window) vg::deleteImage(m_window->vg_context(), vg::ImageHandle{icon_handle});
  if (m_icon_texture != 0xFFFF) gfx::destroy(gfx::TextureHandle{m_icon_texture});
}

// An empty holder means that the child list owns the indicator, so no separate flag is needed.
bool Toolbar::rerender_indicator_shown() const { return m_held_indicator == nullptr; }

// Child and column change together: showing takes the grid from 7 to 8 columns, hiding takes it
// back to 7. Hiding drops the last column, so the indicator must remain the last child while it is
// shown.
bool Toolbar::show_rerender_indicator(bool shown) {
  if (shown == rerender_indicator_shown()) return false;
  if (shown) {
    add(std::move(m_held_indicator));
    grid->add_col(0.0f);
  } else {
    std::unique_ptr<vunt::Component> c = remove(rerender_indicator);
    // remove gives back a plain Component pointer; the cast is valid because rerender_indicator is
    // the object that was removed.
    m_held_indicator.reset(static_cast<vunt::RerenderIndicator *>(c.release()));
    grid->remove_col(grid->n_cols - 1);
  }
  request_update(true, true);
  return true;
}

// Missing pixels or a zero width return silently; a size that yields no mip levels is logged. On
// each early return the image widget is left as it was.
void Toolbar::set_icon(const uint8_t *rgba, uint32_t width, uint32_t height) {
  const uint8_t levels = icon_mip_levels(width, height);
  if (rgba == nullptr || width == 0) return;  // no logo: no icon, as with a failed load
  if (levels == 0) {
    log::pm().warn("Logo is {} x {}, not a square power of two: the toolbar shows no icon", width, height);
    return;
  }
  std::vector<uint8_t> chain = build_icon_mip_chain(rgba, width, height);
  const gfx::TextureHandle tex = gfx::createTexture2D(uint16_t(width), uint16_t(height), levels > 1, 1,
                                                      gfx::TextureFormat::RGBA8, gfx::TEXTURE_NONE,
                                                      gfx::copy(chain.data(), uint32_t(chain.size())));
  if (!gfx::isValid(tex)) return;
  // Recorded before the image is made, so the destructor frees the texture even when image
  // creation fails.
  m_icon_texture = tex.idx;
  const vg::ImageHandle image = vg::createImage(m_window->vg_context(), vg::ImageFlags::None, tex);
  if (!vg::isValid(image)) return;
  icon_handle = image.idx;
  // The icon is given a fixed size of 30 by 30, whatever the size of the source pixels.
  icon_image->set_image_handle(image.idx, int32_t(k_icon_size), int32_t(k_icon_size), true);
}

// Reads the toggle's state after the click: selected sets the bit, otherwise it is cleared. With
// flags 0x3, switching off the rejected toggle (bit 0x1) leaves 0x2. The flags are written before
// the event is sent, so listeners see the new filter.
void Toolbar::toggle_filter_flag(vunt::Button *toggle, uint8_t bit) {
  photo::EditSequence *seq = m_app ? current_sequence(m_app) : nullptr;
  if (!seq) return;  // the toggle only flipped its look
  seq->filter_flags = toggle->selected ? uint8_t(seq->filter_flags | bit) : uint8_t(seq->filter_flags & ~bit);
  if (EventBus *bus = event_bus(m_app)) bus->e_app_sequence_filter_changed();
}

void Toolbar::star_clicked(int stars) {
  photo::EditSequence *seq = m_app ? current_sequence(m_app) : nullptr;
  // A value outside 1..5 is ignored here and never reaches the clamping in
  // rating_mask_after_star_click, where 0 would select all ratings.
  if (!seq || stars < 1 || stars > 5) return;
  seq->filter_rating_mask = rating_mask_after_star_click(seq->filter_rating_mask, stars);
  if (EventBus *bus = event_bus(m_app)) bus->e_app_sequence_filter_changed();
}

}  // namespace pelmora::ui::components
