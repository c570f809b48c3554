// blade_synth: writes a synthetic ".blade" bank or bank array.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <cxxopts.hpp>

#include "blade_synth.h"
#include "corvane/pipeline/blade_files.h"

// Reads the command line into a SynthParams, builds one bank or an array from it and saves the
// result. Most option defaults come from a default SynthParams; guide_share has no option and
// keeps its default. The exit code is 0 on success or for help, 1 when saving fails, and 2 for a
// missing output or an exception.
int main(int argc, char **argv) {
  pm::blade_synth::SynthParams p;
  cxxopts::Options options("blade_synth", "Writes a synthetic filter bank (.blade).");
  options.add_options()
    ("o,output", "file to write", cxxopts::value<std::string>())
    ("bank", "write a single bank instead of an array")
    ("ifs", "input filter size", cxxopts::value<int>()->default_value(std::to_string(p.ifs)))
    ("gfs", "guide filter size, 0 for none", cxxopts::value<int>()->default_value(std::to_string(p.gfs)))
    ("taps", "tap weights", cxxopts::value<std::vector<float>>()->default_value("0.5,0.5"))
    ("orientations", "orientation buckets", cxxopts::value<int>()->default_value(std::to_string(p.orientations)))
    ("strengths", "strength buckets", cxxopts::value<int>()->default_value(std::to_string(p.strengths)))
    ("coherences", "coherence buckets", cxxopts::value<int>()->default_value(std::to_string(p.coherences)))
    ("snrs", "SNR buckets, 0 for none", cxxopts::value<int>()->default_value(std::to_string(p.snrs)))
    ("soes", "SoE buckets, 0 for none", cxxopts::value<int>()->default_value(std::to_string(p.soes)))
    ("no-quadruple", "no quadrant buckets")
    ("levels", "banks in the array", cxxopts::value<int>()->default_value(std::to_string(p.levels)))
    ("training-noise", "noise of bank 0", cxxopts::value<float>()->default_value("0"))
    ("final-noise", "noise level of the final level", cxxopts::value<float>()->default_value("1"))
    ("sigma", "spread of the input filters", cxxopts::value<float>()->default_value("1"))
    ("h,help", "this text");
  try {
    auto args = options.parse(argc, argv);
    // Output has no default, so its count tells whether it was given; without it the help text is
    // printed as a usage message and the code is 2.
    if (args.count("help") || !args.count("output")) {
      std::puts(options.help().c_str());
      return args.count("help") ? 0 : 2;
    }
    p.ifs = args["ifs"].as<int>();
    p.gfs = args["gfs"].as<int>();
    p.taps = args["taps"].as<std::vector<float>>();
    p.orientations = args["orientations"].as<int>();
    p.strengths = args["strengths"].as<int>();
    p.coherences = args["coherences"].as<int>();
    p.snrs = args["snrs"].as<int>();
    p.soes = args["soes"].as<int>();
    // The option is a negative switch, so its absence leaves the quadrant buckets on.
    p.quadruple = !args.count("no-quadruple");
    p.levels = args["levels"].as<int>();
    p.training_noise = args["training-noise"].as<float>();
    p.final_noise = args["final-noise"].as<float>();
    p.sigma = args["sigma"].as<float>();
    const std::filesystem::path output = args["output"].as<std::string>();

    // Written beside the target and renamed, so a reader never sees half a file.
    const std::filesystem::path partial = output.string() + ".partial";
    // A single bank is made as level 0, so its training noise is used undivided, and the levels
    // and final-noise options have no effect on it.
    corvane::Result<void> written =
        args.count("bank") ? corvane::BLADE::save_filter_bank(partial, pm::blade_synth::make_bank(p, 0))
                           : corvane::BLADE::save_filter_bank_array(partial, pm::blade_synth::make_array(p));
    if (!written) {
      std::fprintf(stderr, "blade_synth: %s\n", written.error().to_string().c_str());
      // Clears away what a failed save may have left beside the target; an existing file at the
      // target itself is untouched.
      std::filesystem::remove(partial);
      return 1;
    }
    std::filesystem::rename(partial, output);
    return 0;
  } catch (const std::exception &e) {
    // Reached by options that do not parse or convert, and by file system calls that throw, such
    // as a failed rename.
    std::fprintf(stderr, "blade_synth: %s\n", e.what());
    return 2;
  }
}
