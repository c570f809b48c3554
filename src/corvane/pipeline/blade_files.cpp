/*
 * Moves filter banks, bank arrays and training checkpoints between memory and files. A loader
 * opens the file, lets a BladeReader check the preamble and read into a local object, and moves
 * that object into the caller's target only after finish() has passed. A saver checks the header
 * and the sizes before write_file opens the path, so a refused object leaves an existing file
 * alone. The loaders read values in the order in which the savers write them, so a change on one
 * side needs the same change on the other.
 */
#include "corvane/pipeline/blade_files.h"

#include <climits>

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "corvane/pipeline/blade_reader.h"
#include "corvane/pipeline/blade_writer.h"

namespace corvane::BLADE {

namespace {

// fputs adds no newline, so the reason text has to bring its own, as the reader's messages do. The
// error is handed back so that callers can print and return in one statement.
Error report(Error error) {
  std::fputs(error.reason.c_str(), stdout);
  std::fflush(stdout);
  return error;
}

Result<void> reader_result(const BladeReader &reader) {
  if (reader.ok()) return {};
  return report(reader.error());
}

// The stream belongs to the caller because the reader built on it afterwards refers to it and
// needs it open for the whole load.
Result<void> open_input(const std::filesystem::path &path, std::ifstream &in) {
  in.open(path, std::ios::binary);
  if (in) return {};
  return report(Error("blade", "File not found", 0, fmt::format("File not found: {}\n", path.string())));
}

// Opens the structure and checks magic, kind and version in the loaders' wording.
void read_preamble(BladeReader &reader, uint8_t kind, const char *wrong_kind, const char *wrong_version) {
  // A failed read returns 0, which would look like a wrong magic. A mismatch therefore counts only
  // if the read itself succeeded, here and in the two checks below.
  if (reader.ok() && reader.read_u32() != k_blade_magic && reader.ok())
    return reader.fail_read_error("Not a BLADE file");
  if (reader.ok() && reader.read_u8() != kind && reader.ok()) return reader.fail_read_error(wrong_kind);
  if (reader.ok() && reader.read_u32() != k_blade_version && reader.ok())
    reader.fail_read_error(wrong_version);
}

Error format_error(std::string message) { return Error("blade", std::move(message)); }

// The reader takes these counts back as single unsigned bytes, so 255 is the largest value that
// survives a save and a load; 256 would need a ninth bit.
Result<void> check_byte(const char *field, int32_t value) {
  if (value >= 0 && value <= 255) return {};
  return format_error(fmt::format("{} = {} does not fit the file's byte", field, value));
}

Result<void> check_header(const BladeHeader &h) {
  const std::pair<const char *, int32_t> counts[] = {
      {"ifs", h.ifs}, {"gfs", h.gfs}, {"taps", h.taps}, {"num_orientations", h.num_orientations},
      {"num_strengths", h.num_strengths}, {"num_coherences", h.num_coherences},
      {"num_snrs", h.num_snrs}, {"num_soes", h.num_soes}};
  // Runs before weights_per_filter() is used: with ifs and gfs at most 255, the sum of their
  // squares is at most 130050 and cannot overflow.
  for (const auto &[field, value] : counts)
    if (auto r = check_byte(field, value); !r) return r;
  if (h.taps > k_max_taps) return format_error(fmt::format("taps = {} exceeds {}", h.taps, k_max_taps));
  // Two byte-sized edges can still be too large together: ifs 255 with gfs 22 gives 65025 + 484 =
  // 65509 and passes, while gfs 23 gives 65554 and is refused.
  if (h.weights_per_filter() > 0xFFFF)
    return format_error(fmt::format("{} weights per filter exceed an array's 65535", h.weights_per_filter()));
  return {};
}

Result<void> check_bank(const BLADE_FilterBank &bank) {
  if (auto r = check_header(bank.header()); !r) return r;
  // Compared with the 64-bit count, so a product that wraps in 32 bits cannot happen to match the
  // list.
  if (int64_t(bank.filters.size()) != bank.filter_count_wide())
    return format_error(fmt::format("the bank holds {} filters, its header asks for {}",
                                    bank.filters.size(), bank.filter_count_wide()));
  return {};
}

// Runs `write` between the preamble and the trailer, then confirms the file is complete.
template <typename Write>
Result<void> write_file(const std::filesystem::path &path, uint8_t kind, Write &&write) {
  // Opening truncates the file, so callers finish all their checks before they get here.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  BladeWriter writer(out);
  writer.write_u32(k_blade_magic);
  writer.write_u8(kind);
  writer.write_u32(k_blade_version);
  write(writer);
  writer.close_structure();
  // The state is taken before close(), and the stream is tested again afterwards because close()
  // flushes what is still buffered and can fail itself, for instance on a full disk. A path that
  // could not be opened also ends up as this write error.
  const bool written = writer.good();
  out.close();
  if (!written || out.fail())
    return Error("blade", fmt::format("Could not write {}", path.string()),
                 std::make_error_code(std::errc::io_error));
  return {};
}

}  // namespace

Result<void> load_filter_bank(const std::filesystem::path &path, BLADE_FilterBank &bank) {
  std::ifstream in;
  if (auto r = open_input(path, in); !r) return r;
  BladeReader reader(in);
  read_preamble(reader, k_kind_filter_bank, "Not a blade FilterBank", "Not the correct version of FilterBank");
  BLADE_FilterBank loaded;
  if (reader.ok()) reader.read_multiscale_filter_bank(loaded);
  // Also catches a file that holds more than the bank, so leftover data counts as a failure and
  // not as a success.
  reader.finish();
  if (!reader.ok()) return reader_result(reader);
  bank = std::move(loaded);
  return {};
}

Result<void> load_filter_bank_array(const std::filesystem::path &path,
                                    BLADE_Multiscale_FilterBank_Array &array) {
  std::ifstream in;
  if (auto r = open_input(path, in); !r) return r;
  BladeReader reader(in);
  read_preamble(reader, k_kind_filter_bank_array, "Not a blade FilterBankArray",
                "Not the correct version of FilterBankArray");
  BLADE_Multiscale_FilterBank_Array loaded;
  loaded.final_lod_noise_level = reader.read_f32();
  const uint8_t count = reader.read_u8();
  // The count is a byte, so at most 255 banks are created before any of their data has been seen.
  // A count of 0 loads as an empty array.
  if (reader.ok()) loaded.banks.resize(count);
  for (BLADE_FilterBank &bank : loaded.banks) {
    // The first failure ends the loop; banks read up to then are dropped together with the local
    // array.
    if (!reader.ok()) break;
    reader.read_multiscale_filter_bank(bank);
  }
  reader.finish();
  if (!reader.ok()) return reader_result(reader);
  array = std::move(loaded);
  return {};
}

Result<void> load_checkpoint(const std::filesystem::path &path, BLADE_Checkpoint &checkpoint, bool verify) {
  std::ifstream in;
  if (auto r = open_input(path, in); !r) return r;
  BladeReader reader(in);
  // Magic and kind share one message, so both are read before either is judged; read_preamble
  // would report them separately.
  const uint32_t magic = reader.read_u32();
  const uint8_t kind = reader.read_u8();
  if (reader.ok() && (magic != k_blade_magic || kind != k_kind_checkpoint))
    reader.fail_read_error("Not a BLADE checkpoint");
  if (reader.ok() && reader.read_u32() != k_blade_version && reader.ok())
    reader.fail_read_error("BLADE checkpoint version mismatch");
  BladeHeader header;
  if (reader.ok()) reader.read_filter_bank_header(header);
  if (!reader.ok()) return reader_result(reader);

  // Compares the file with what the caller's checkpoint holds now, before anything replaces it.
  // The first difference is the one reported. Floats must match exactly, not within a tolerance.
  if (verify) {
    if (checkpoint.ifs != header.ifs)
      reader.fail_not_equal(fmt::format("{}", checkpoint.ifs), fmt::format("{}", header.ifs),
                            "Filter size in checkpoint differs");
    else if (checkpoint.taps != header.taps)
      reader.fail_not_equal(fmt::format("{}", checkpoint.taps), fmt::format("{}", header.taps),
                            "Number of taps in checkpoint differs");
    // The tap counts are known to be equal here, and the header reader has limited them to
    // k_max_taps, so t stays inside both arrays.
    for (int32_t t = 0; reader.ok() && t < header.taps; ++t)
      if (checkpoint.tap_weights[t] != header.tap_weights[t])
        reader.fail_not_equal(fmt::format("{:f}", checkpoint.tap_weights[t]),
                              fmt::format("{:f}", header.tap_weights[t]), "Tap weights differ in checkpoint file");
    if (reader.ok() && checkpoint.training_noise != header.training_noise)
      reader.fail_not_equal(fmt::format("{:f}", checkpoint.training_noise),
                            fmt::format("{:f}", header.training_noise), "Noise level for training mismatches.");
    if (!reader.ok()) return reader_result(reader);
  }

  const uint64_t progress = reader.read_u64();
  const uint32_t stored_count = reader.read_u32();
  const int64_t count = header.filter_count_wide();
  // The file repeats a number that also follows from its header; both must agree, since the header
  // sizes the buffers and the loops below.
  if (reader.ok() && int64_t(stored_count) != count) reader.fail_read_error("Number of filters mismatch.");
  const int64_t per_filter = BLADE_Checkpoint::accumulator_count(header.weights_per_filter());
  // The buffers are indexed in 32 bits: a header beyond that is corrupt.
  if (reader.ok() && count > 65536) reader.fail_read_error(fmt::format("Number of filters {} exceeds 65536", count));
  // Together with the filter limit this bounds the product below: 65536 filters times 2^30 symbols
  // is 2^46, far from overflowing 64 bits. Each filter needs one symbol for its sample count and
  // one per accumulator, so 2 filters with 10 accumulators need 22.
  if (reader.ok() && per_filter > INT32_MAX / 2)
    reader.fail_read_error(fmt::format("Number of accumulators {} per filter is too large", per_filter));
  // Every stored number has its own symbol, so a short list means a short file:
  // refuse before sizing buffers by the header.
  if (reader.ok() && uint64_t(count) * uint64_t(per_filter + 1) > reader.symbols_left())
    reader.fail_read_error("Reading too many symbols");
  if (!reader.ok()) return reader_result(reader);

  BLADE_Checkpoint loaded;
  // Shapes the buffers from the header, so it must come before the data pointers are taken.
  loaded.initialize(header);
  loaded.progress_counter = progress;
  uint64_t *samples = loaded.sample_counts.data();
  for (int64_t j = 0; j < count && reader.ok(); ++j) samples[j] = reader.read_u64();
  double *sums = loaded.accumulators.data();
  // The accumulators of one filter lie next to each other: with 10 per filter, number 4 of filter
  // 3 goes to element 34. Success is tested once per filter; after a failure the rest of that
  // filter reads as zeros, which are discarded with the local checkpoint.
  for (int64_t j = 0; j < count && reader.ok(); ++j)
    for (int64_t k = 0; k < per_filter; ++k) sums[j * per_filter + k] = reader.read_f64();
  reader.finish();
  if (!reader.ok()) return reader_result(reader);
  checkpoint = std::move(loaded);
  std::printf("Loaded checkpoint: %s\n", path.string().c_str());
  return {};
}

Result<void> save_filter_bank(const std::filesystem::path &path, const BLADE_FilterBank &bank) {
  if (auto r = check_bank(bank); !r) return r;
  auto r = write_file(path, k_kind_filter_bank, [&](BladeWriter &w) { w.write_filter_bank(bank); });
  if (r) std::printf("Saved filter: %s\n", path.string().c_str());
  return r;
}

Result<void> save_filter_bank_array(const std::filesystem::path &path,
                                    const BLADE_Multiscale_FilterBank_Array &array) {
  if (array.banks.size() > 255)
    return format_error(fmt::format("{} banks exceed the file's 255", array.banks.size()));
  // Every bank is checked before the file is opened, so a bad last bank cannot leave a
  // half-written array behind.
  for (const BLADE_FilterBank &bank : array.banks)
    if (auto r = check_bank(bank); !r) return r;
  std::printf("Saving MS FBA with noiselevel for final lod: %f\n", double(array.final_lod_noise_level));
  // Noise level, bank count, then the banks: the order load_filter_bank_array expects.
  auto r = write_file(path, k_kind_filter_bank_array, [&](BladeWriter &w) {
    w.write_f32(array.final_lod_noise_level);
    w.write_u8(uint8_t(array.banks.size()));
    for (const BLADE_FilterBank &bank : array.banks) w.write_filter_bank(bank);
  });
  if (r) std::printf("Saved multiscale filter array: %s\n", path.string().c_str());
  return r;
}

Result<void> save_checkpoint(const std::filesystem::path &path, const BLADE_Checkpoint &checkpoint) {
  if (auto r = check_header(checkpoint.header()); !r) return r;
  const int32_t count = checkpoint.sample_counts.dim[0].extent;
  const int32_t per_filter = int32_t(BLADE_Checkpoint::accumulator_count(checkpoint.weights_per_filter()));
  // The loops below walk raw pointers by count and per_filter, so buffers of another shape would
  // be read past their end. Dimension 0 of the accumulators runs over one filter's values,
  // dimension 1 over the filters.
  if (int64_t(count) != checkpoint.filter_count_wide() || checkpoint.accumulators.dim[0].extent != per_filter ||
      checkpoint.accumulators.dim[1].extent != count)
    return format_error("the checkpoint's buffers do not match its header; initialize it first");
  const uint64_t *samples = checkpoint.sample_counts.data();
  const double *sums = checkpoint.accumulators.data();
  auto r = write_file(path, k_kind_checkpoint, [&](BladeWriter &w) {
    w.write_filter_bank_header(checkpoint.header());
    w.write_u64(checkpoint.progress_counter);
    w.write_u32(uint32_t(count));
    for (int32_t j = 0; j < count; ++j) w.write_u64(samples[j]);
    // The index is widened to size_t before the multiplication, because filters times accumulators
    // can exceed 32 bits.
    for (int32_t j = 0; j < count; ++j)
      for (int32_t k = 0; k < per_filter; ++k) w.write_f64(sums[size_t(j) * per_filter + k]);
  });
  if (r) std::printf("Saved checkpoint to: %s\n", path.string().c_str());
  return r;
}

}  // namespace corvane::BLADE
