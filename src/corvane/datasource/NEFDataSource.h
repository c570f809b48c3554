// The own Nikon NEF back-end: EXIF loading, Huffman decompression and demosaic steps.
#pragma once

#include <memory>

#include "base/result.h"
#include "corvane/datasource/LBP_NikonNEF.h"
#include "corvane/datasource/LoadingByProduct.h"
#include "corvane/datasource/NefHuffman.h"

namespace corvane::ds {

class DataSource;

// Parses the mapped file's EXIF record into the data source; no product.
Result<std::unique_ptr<LoadingByProduct>> step_load_exif(DataSource *ds, LoadingByProduct *mapped);

// Decodes the first full-resolution image of a 12- or 14-bit Nikon Huffman NEF
// into its mosaic, linearised through the file's curve, and sets the data
// source's camera and colour information.
Result<std::unique_ptr<LoadingByProduct>> step_corvane_nef_decompress(DataSource *ds, LoadingByProduct *mapped);
// The same with a chosen form of the row decoder (benchmarks and tests).
Result<std::unique_ptr<LBP_NikonNEF>> nef_decompress(DataSource *ds, LoadingByProduct *mapped,
                                                      NefDecoderForm form);

// Crops the mosaic to the camera's crop and demosaics it into an LBP_FCImageU16.
Result<std::unique_ptr<LoadingByProduct>> step_corvane_nef_demosaic(DataSource *ds, LoadingByProduct *nef);

}  // namespace corvane::ds
