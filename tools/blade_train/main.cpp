// blade_train: trains the engine's denoising filter bank on photographs and writes it as a ".blade" array.
#include <chrono>
#include <cstdio>
#include <string>

#include <cxxopts.hpp>

#include "blade_train.h"
#include "corvane/pipeline/blade_files.h"

// Exit status is 0 on success or requested help, 1 when training or saving reports an error, and 2
// for a missing output path or a thrown exception.
int main(int argc, char **argv) {
  // A default-constructed TrainParams supplies the option defaults for threads, rounds and
  // fraction, so changing them in the struct also changes the command line.
  pm::blade_train::TrainParams p;
  cxxopts::Options options("blade_train", "Trains a denoising filter bank (.blade) by least squares.");
  options.add_options()
    ("o,output", "bank array to write", cxxopts::value<std::string>())
    ("checkpoint", "checkpoint path prefix: saved after every photo, resumed when present", cxxopts::value<std::string>())
    ("threads", "worker threads", cxxopts::value<int>()->default_value(std::to_string(p.threads)))
    ("rounds", "training rounds", cxxopts::value<int>()->default_value(std::to_string(p.rounds)))
    ("photos", "number of training photographs to use (0: all)", cxxopts::value<int>()->default_value("0"))
    ("downscales", "downscale factors of the photographs", cxxopts::value<std::vector<int>>()->default_value("2,4,6"))
    ("fraction", "share of the pixels sampled", cxxopts::value<float>()->default_value(std::to_string(p.sample_fraction)))
    ("h,help", "this text");
  try {
    auto args = options.parse(argc, argv);
    // Help is also printed when no output is named, before any training starts; only an explicit
    // request for it counts as success.
    if (args.count("help") || !args.count("output")) {
      std::puts(options.help().c_str());
      return args.count("help") ? 0 : 2;
    }
    p.photos = pm::blade_train::training_photos();
    // Keeps the first n photos of the list. Zero, a negative n, or one not below the list's size
    // leaves every photo in: 5 of 20 keeps five, 30 of 20 keeps twenty.
    if (const int n = args["photos"].as<int>(); n > 0 && size_t(n) < p.photos.size()) p.photos.resize(size_t(n));
    p.threads = args["threads"].as<int>();
    p.rounds = args["rounds"].as<int>();
    p.downscales = args["downscales"].as<std::vector<int>>();
    p.sample_fraction = args["fraction"].as<float>();
    // Without this option the path stays empty, which means no checkpoint is saved or resumed.
    if (args.count("checkpoint")) p.checkpoint = args["checkpoint"].as<std::string>();
    const auto start = std::chrono::steady_clock::now();
    auto bank = pm::blade_train::train(p);
    if (!bank) {
      std::fprintf(stderr, "blade_train: %s\n", bank.error().message.c_str());
      return 1;
    }
    if (auto saved = corvane::BLADE::save_filter_bank_array(args["output"].as<std::string>(), bank.value()); !saved) {
      std::fprintf(stderr, "blade_train: %s\n", saved.error().message.c_str());
      return 1;
    }
    std::printf("Training took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  } catch (const std::exception &e) {
    // Bad options and values that fail to convert arrive here, since cxxopts reports them by
    // throwing.
    std::fprintf(stderr, "blade_train: %s\n", e.what());
    return 2;
  }
  return 0;
}
