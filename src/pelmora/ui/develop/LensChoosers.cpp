/*
 * Fills the lens choosers of the adjustments panel from the lens database and reads the user's
 * choice back. Mount and lens rows carry the address of their database record as user id, so the
 * database must stay in place while the rows exist. show_lens_lookup runs the whole sequence for a
 * photo: candidates first, then the mount, then populate_lens_choosers for makers and models, then
 * the model itself. Each step reads what the one before selected, so the order matters.
 */
#include "pelmora/ui/develop/LensChoosers.h"

#include <cstdio>
#include <memory>

#include <spdlog/spdlog.h>

#include "taglore/MakerNames.h"
#include "vunt/GridLayoutSpec.h"
#include "vunt/Statistic.h"

namespace pelmora::ui::components {

namespace {

// Maker rows use the index into db.makers as user id, and 0 is a real maker there, so "all" needs
// a value outside the 16-bit range.
constexpr uint64_t k_all_makers_id = uint64_t(-1);

uint64_t id_of(const void *record) { return uint64_t(reinterpret_cast<uintptr_t>(record)); }
template <typename T>
const T *record_of(uint64_t id) {
  return reinterpret_cast<const T *>(uintptr_t(id));
}

// No selection and the "all" row both come back as k_all_makers, so callers have one case for "do
// not filter by maker".
uint16_t selected_maker(const vunt::Combobox &box) {
  if (box.selected_id() < 0) return k_all_makers;
  const uint64_t id = box.selected_user_id();
  return id == k_all_makers_id ? k_all_makers : uint16_t(id);
}

std::string first_maker_name(const LensFunDatabase &db, const LensFunLens &lens) {
  return lens.maker_count > 0 && lens.makers[0] < db.makers.size() ? std::string(db.makers[lens.makers[0]])
                                                                   : std::string();
}

// The row's user id is the lens address, which is what chosen_lens turns back into a record. The
// inner container gets eight children for its 4 × 2 grid, the two fills included, so adding or
// removing a label shifts the cells.
std::unique_ptr<vunt::ComboboxItem> candidate_row(const LensFunDatabase &db, const LensCandidate &c) {
  auto item = std::make_unique<vunt::ComboboxItem>(id_of(c.lens));
  auto *gauge = item->emplace<vunt::Statistic>("", 3);
  gauge->fraction = lens_gauge(c);
  gauge->color_mode = vunt::Statistic::RED_TO_GREEN;
  gauge->min_size_request.x = 35;
  auto *names = item->emplace<vunt::Container>();
  names->add_label("\U000F0337");
  std::string mount = c.mount ? std::string(c.mount->name) : std::string();
  if (!c.mount_matched) mount += "  \U000F0028";
  auto *mount_label = names->add_label(mount);
  names->add_label("\U000F020F");
  names->add_label(first_maker_name(db, *c.lens));
  names->add_label("\U000F0104");
  names->add_label(std::string(c.lens->model));
  names->emplace<vunt::Fill>();
  names->emplace<vunt::Fill>();
  if (!c.mount_matched) {
    // Index 0 is the mount icon only because it was added first.
    names->children[0]->opacity = 0.5f;
    mount_label->muted = true;
  }
  vunt::GridDescriptor g;
  g.columns = 4, g.rows = 2;
  g.gaps[0] = 5, g.gaps[1] = 1;
  g.fill_width = g.fill_height = true;
  g.col_weights = {0, 1, 0, 1};
  g.spans = {{1, 1, 3, 1}};
  names->layout_object = vunt::make_grid_layout(g);
  vunt::GridDescriptor r;
  r.columns = 2, r.rows = 1;
  for (float &p : r.paddings) p = 5;
  r.gaps[0] = 5, r.gaps[1] = 6;
  r.fill_width = r.fill_height = true;
  r.col_weights = {0, 1};
  item->layout_object = vunt::make_grid_layout(r);
  return item;
}

}  // namespace

// Compares user ids but selects by the entry's own id, which is a different number. With
// duplicates the first entry wins.
bool select_user_id(vunt::Combobox &box, uint64_t user_id) {
  for (const auto &entry : box.entries) {
    if (entry->item->user_id == user_id) {
      box.set_selected_id(entry->item->id);
      return true;
    }
  }
  return false;
}

void fill_mount_chooser(AdjustmentsPanel &panel, const LensFunDatabase *db) {
  panel.m_lens_mount->clear();
  // User id 0 reads back as a null mount, which populate_lens_choosers takes as no mount filter.
  const int32_t all = panel.m_lens_mount->add_item("[All Mounts]", "\U000F012D", 0);
  panel.m_lens_mount->set_selected_id(all);
  if (db)
    for (const LensFunMount &m : db->mounts) panel.m_lens_mount->add_item(std::string(m.name), {}, id_of(&m));
}

bool populate_lens_choosers(AdjustmentsPanel &panel, const LensFunDatabase *db, bool keep_makers) {
  // The three choices are read before any list is cleared, since clearing would lose them. The old
  // lens is used below only for its address.
  const LensFunMount *mount = panel.m_lens_mount->selected_id() >= 0
                                  ? record_of<LensFunMount>(panel.m_lens_mount->selected_user_id())
                                  : nullptr;
  uint16_t maker = selected_maker(*panel.m_lens_maker);
  const LensFunLens *lens = panel.m_lens_model->selected_id() >= 0
                                ? record_of<LensFunLens>(panel.m_lens_model->selected_user_id())
                                : nullptr;
  for (vunt::Combobox *b : {panel.m_lens_mount, panel.m_lens_maker, panel.m_lens_model}) b->close_popup();

  if (!keep_makers) {
    panel.m_lens_maker->clear();
    panel.m_lens_maker->set_selected_id(panel.m_lens_maker->add_item("[All Lens Makers]", "\U000F012D", k_all_makers_id));
    bool kept = false;
    if (db) {
      for (uint16_t i = 0; i < db->maker_count(); ++i) {
        if (mount) {
          bool fits = false;
          // A maker is offered when at least one single lens has both that maker and the chosen
          // mount.
          for (const LensFunLens &l : db->lenses) fits = fits || (l.has_maker(i) && l.has_mount(mount));
          if (!fits) continue;
        }
        const int32_t id = panel.m_lens_maker->add_item(std::string(db->makers[i]), {}, i);
        if (i == maker) {
          panel.m_lens_maker->set_selected_id(id);
          kept = true;
        }
      }
    }
    // The model filter has to agree with the row now selected: if maker 7 has no lens for the new
    // mount, the list falls back to all makers and the models must not stay filtered by 7.
    if (!kept) maker = k_all_makers;
  }

  panel.m_lens_model->clear();
  bool listed = false, first = true;
  if (db) {
    for (const LensFunLens &l : db->lenses) {
      if (mount && !l.has_mount(mount)) continue;
      if (maker != k_all_makers && !l.has_maker(maker)) continue;
      const std::string text = "\U000F020F " + first_maker_name(*db, l) + "   \U000F0104 " + std::string(l.model);
      const int32_t id = panel.m_lens_model->add_item(text, {}, id_of(&l));
      // The first row is the default, and the previously chosen lens takes over when it is
      // reached, so a list with rows ends up with a selection.
      if (first || &l == lens) panel.m_lens_model->set_selected_id(id);
      first = false;
      listed = listed || &l == lens;
    }
  }
  // False when no lens was chosen before, even though the first row may have been selected above.
  return lens != nullptr && !listed;
}

// The model must match exactly. If the maker lookup yields k_all_makers the model alone decides,
// and the first match in database order is returned. Lenses without a maker are skipped.
const LensFunLens *find_stored_lens(const LensFunDatabase &db, const std::string &maker, const std::string &model) {
  if (model.empty()) return nullptr;
  const uint16_t m = db.find_maker(maker);
  for (const LensFunLens &l : db.lenses)
    if (l.maker_count > 0 && (m == k_all_makers || l.has_maker(m)) && l.model == model) return &l;
  return nullptr;
}

// A matched mount gives 1 at distance 0 and about 0.67 at distance 10; an unmatched one starts at
// x = 100, so about 0.02.
float lens_gauge(const LensCandidate &c) {
  const float x = float(c.distance + (c.mount_matched ? 0 : 100));
  return 1.0f / (1.0f + 0.005f * x * x);
}

std::string camera_label_text(const LensFunDatabase &db, const LensFunCamera *camera) {
  if (!camera) return "\U000F0100 Unknown camera";
  const std::string_view maker = camera->maker < db.makers.size() ? db.makers[camera->maker] : std::string_view();
  auto [make, model] = taglore::normalize_maker(maker, camera->model);
  std::string text = "\U000F0100 " + make + " " + model;
  // A crop factor of exactly 1 is left out; 1.534 is shown as 1.53.
  if (camera->crop_factor != 1.0f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "  (\U000F019E Crop-Factor: %.3g)", double(camera->crop_factor));
    text += buffer;
  }
  return text;
}

// `stored` is compared by address, so it must come from the same database as the candidates.
void show_lens_lookup(AdjustmentsPanel &panel, const LensFunDatabase &db, const LensLookup &lookup,
                      const LensFunLens *stored) {
  panel.m_lens_icon->text_layout.text = camera_label_text(db, lookup.camera);
  panel.m_lens_icon->muted = lookup.camera == nullptr;

  panel.m_lens_choice->close_popup();
  panel.m_lens_choice->clear();
  bool stored_listed = false;
  for (uint8_t i = 0; i < lookup.candidate_count; ++i) {
    const LensCandidate &c = lookup.candidates[i];
    const int32_t id = panel.m_lens_choice->add_item_component(candidate_row(db, c));
    // The first candidate is the default until the stored lens turns up.
    if (i == 0 || c.lens == stored) panel.m_lens_choice->set_selected_id(id);
    stored_listed = stored_listed || c.lens == stored;
  }

  const bool show_all = stored != nullptr && !stored_listed;
  if (panel.m_show_all_lenses->checked != show_all) {
    panel.m_show_all_lenses->checked = show_all;
    panel.set_all_lenses_shown(show_all);
  }

  // The first candidate's mount takes precedence over the one in the lookup. When neither can be
  // selected, id 0 picks "[All Mounts]".
  const LensFunMount *mount = lookup.candidate_count > 0 ? lookup.candidates[0].mount : lookup.mount;
  if (!mount || !select_user_id(*panel.m_lens_mount, id_of(mount))) select_user_id(*panel.m_lens_mount, 0);
  // Back to the first maker row before repopulating, or the maker chosen for the previous photo
  // would still narrow the model list.
  if (!panel.m_lens_maker->empty()) panel.m_lens_maker->set_selected_id(panel.m_lens_maker->entries[0]->item->id);
  populate_lens_choosers(panel, &db, false);

  const LensFunLens *wanted = stored ? stored : lookup.candidate_count > 0 ? lookup.candidates[0].lens : nullptr;
  if (wanted && !select_user_id(*panel.m_lens_model, id_of(wanted))) {
    spdlog::warn("The stored lens \"{}\" is not listed under the chosen mount; no lens chosen.", wanted->model);
    // Clears the first-row default set by populate_lens_choosers, so chosen_lens returns null in
    // the browser instead of an unrelated lens.
    panel.m_lens_model->set_selected_id(-1);
  }
  panel.request_update(true, true);
}

const LensFunLens *chosen_lens(const AdjustmentsPanel &panel) {
  const vunt::Combobox *box = panel.m_show_all_lenses->checked ? panel.m_lens_model : panel.m_lens_choice;
  return box->selected_id() >= 0 ? record_of<LensFunLens>(box->selected_user_id()) : nullptr;
}

}  // namespace pelmora::ui::components
