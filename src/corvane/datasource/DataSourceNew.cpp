/*
 * Loads a raw photo by running a table of step functions, each receiving the by-product of the one
 * before. The constructors fill the table; with the general one, step_decode_file() picks a
 * decoder and then binds the matching demosaic step and image taker. Decoding must therefore
 * succeed before the third step is looked up, which run_all_steps() ensures by reading each entry
 * just before calling it.
 */
#include "corvane/datasource/DataSourceNew.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/outside_text.h"
#include "corvane/datasource/LBP_FCImageU16.h"
#include "corvane/datasource/LBP_MappedFile.h"
#include "corvane/datasource/LibRawDataSourceNew.h"
#include "corvane/datasource/NEFDataSource.h"
#include "corvane/datasource/RawSpeedDataSourceNew.h"

namespace corvane::ds {

DataSource::DataSource(const rawspeed::CameraMetaData *camera_metadata_,
                       const std::filesystem::path &path_)
    : path(path_), camera_metadata(camera_metadata_) {
  steps[0] = {"load_file", 0, &step_memory_map_file};
  steps[1] = {"decode_file", 0, &step_decode_file};
  // Stays null until step_decode_file() knows which decoder took the file, since a demosaic step
  // only accepts its own decoder's by-product.
  steps[2] = {"demosaic", 1, nullptr};
}

DataSource::DataSource(BindRawSpeed, const rawspeed::CameraMetaData *camera_metadata_,
                       const std::filesystem::path &path_)
    : DataSource(camera_metadata_, path_) {
  steps[1] = {"decode_file", 0, &step_rawspeed_decode};
  steps[2] = {"demosaic", 1, &step_rawspeed_demosaic};
  take_image = &take_fc_image;
}

DataSource::DataSource(const std::filesystem::path &path_) : DataSource(nullptr, path_) {
  steps[1] = {"decode_file", 0, &step_libraw_decode};
  steps[2] = {"demosaic", 1, &step_libraw_demosaic};
  take_image = &take_libraw_image;
}

Result<std::unique_ptr<LoadingByProduct>> step_memory_map_file(DataSource *ds, LoadingByProduct *) {
  uint64_t size = 0;
  const void *view = map_file_read_only(ds->path.generic_string().c_str(), &size);
  if (!view) return Error("data_source", "Could not memory map file");
  return std::unique_ptr<LoadingByProduct>(std::make_unique<LBP_MappedFile>(view, size));
}

Result<std::unique_ptr<LoadingByProduct>> step_decode_file(DataSource *ds, LoadingByProduct *previous) {
  std::string ext = ds->path.extension().generic_string();
  // Lower case lets .CR3 match .cr3; the cast is needed because tolower is undefined for negative
  // char values.
  for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  bool use_rawspeed = ext != ".cr3" && ext != ".srf";
  bool use_libraw = true;
  bool use_own = false;
  // "libraw" skips RawSpeed, "rawspeed" tries it even for .cr3 and drops the fallback, and
  // "corvane" bypasses both. Other values leave the choice to the extension.
  if (const char *force = std::getenv("PM_FORCE_RAW_DECODER")) {
    if (std::strcmp(force, "libraw") == 0) {
      use_rawspeed = false;
    } else if (std::strcmp(force, "rawspeed") == 0) {
      use_rawspeed = true;
      use_libraw = false;
    } else if (std::strcmp(force, "corvane") == 0) {
      use_own = true;
    }
  }

  if (use_own) {
    ds->decoder = Decoder::NIKON_NEF;
    ds->steps[2] = {"demosaic", 1, &step_corvane_nef_demosaic};
    ds->take_image = &take_fc_image;
    return step_corvane_nef_decompress(ds, previous);
  }

  const std::string name = ds->path.generic_string();
  Error error;
  if (use_rawspeed) {
    auto r = step_rawspeed_decode(ds, previous);
    if (r.has_value()) {
      ds->decoder = Decoder::RAWSPEED;
      ds->steps[2] = {"demosaic", 1, &step_rawspeed_demosaic};
      ds->take_image = &take_fc_image;
      return r;
    }
    log::ds().debug("Loading {} with RawSpeed failed: {}. Will try LibRaw.", corvane::outside(name),
                    corvane::outside(r.error().to_string()));
    // Kept in case LibRaw is ruled out; otherwise a LibRaw failure replaces it, so the caller sees
    // the last decoder's error.
    error = std::move(r).error();
  }
  if (use_libraw) {
    auto r = step_libraw_decode(ds, previous);
    if (r.has_value()) {
      ds->decoder = Decoder::LIBRAW;
      // The queue is left alone here, because step_libraw_decode() has already chosen it from the
      // sensor layout.
      ds->steps[2].name = "demosaic";
      ds->steps[2].function = &step_libraw_demosaic;
      ds->take_image = &take_libraw_image;
      return r;
    }
    log::ds().debug("Loading {} with LibRaw failed: {}.", corvane::outside(name),
                    corvane::outside(r.error().to_string()));
    error = std::move(r).error();
  }
  return error;
}

Result<ImageU16> take_fc_image(DataSource *, LoadingByProduct *last) {
  auto *fc = dynamic_cast<LBP_FCImageU16 *>(last);
  if (!fc) return Error("data_source", "no full-colour image to take");
  // Moves the pixels out, so the image can be taken only once per by-product.
  return std::move(fc->image);
}

Result<ImageU16> run_all_steps(DataSource &ds) {
  std::unique_ptr<LoadingByProduct> current;
  for (uint32_t i = 0; i < ds.step_count; ++i) {
    const LoadingStep step = ds.steps[i];
    if (!step.function) return Error("data_source", std::string("no function for step ") + step.name);
    auto r = step.function(&ds, current.get());
    if (!r) return std::move(r).error();
    // Frees the previous by-product only now, after the step that used it: the file stays mapped
    // throughout decoding and is unmapped right after.
    current = std::move(r).value();
  }
  if (!ds.take_image) return Error("data_source", "no image taker");
  return ds.take_image(&ds, current.get());
}

}  // namespace corvane::ds
