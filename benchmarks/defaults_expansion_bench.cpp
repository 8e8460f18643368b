// Expanding a default-settings file of 2000 lines spread over a device file and four
// templates (sections, repeated keys that replace earlier ones, hexadecimal values,
// comments), then opening the INI reader over the result, as every defaults load does.
// The aim is well under 20 ms per expansion. A hostile file of 2.7 KB (80 includes of a
// template that includes another 80 times, 512,000 lines in full) must be refused in well
// under 100 ms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "devices/defaults/defaults_settings.h"
#include "support/temp_folder.h"

namespace {

void write_template(const std::string& path, int index, int lines) {
  std::ofstream out(path, std::ios::binary);
  out << "[section" << index % 2 << "]\n";
  for (int i = 1; i < lines; ++i) {
    if (i % 50 == 0) out << "; comment line " << i << "\n";
    else if (i % 7 == 0) out << "KEY_" << i % 300 << "=0x" << std::hex << i << std::dec << "\n";
    else out << "KEY_" << i % 300 << "_T" << index << "=" << i * 3 << "\n";
  }
}

// A defaults folder and a profiles folder in a folder of their own.
struct scratch_folders {
  scratch_folders() {
    folders = {dir.path() + "/defaults/", dir.path() + "/profiles/"};
    std::filesystem::create_directories(folders.defaults);
    std::filesystem::create_directories(folders.profiles);
  }
  testsupport::temp_folder dir;
  vz::expansion_folders folders;
};

void BM_expand_2000_lines(benchmark::State& state) {
  const scratch_folders dir;
  const std::string& defaults = dir.folders.defaults;
  const std::string& profiles = dir.folders.profiles;
  for (int t = 0; t < 4; ++t) write_template(defaults + "t" + std::to_string(t) + ".ini", t, 495);
  {
    std::ofstream dev(defaults + "dev.ini", std::ios::binary);
    for (int t = 0; t < 4; ++t) dev << "INCLUDE=t" << t << ".ini\n";
    dev << "[section0]\n";
    for (int i = 0; i < 15; ++i) dev << "KEY_" << i << "=" << i << "\n";
  }
  vz::tdefaults_settings loader;
  loader.folders = {defaults, profiles};
  state.counters["expanded_lines"] =
      double(vz::expand_defaults_file(defaults + "dev.ini", false, loader.folders).lines.size());
  for (auto _ : state) {
    if (!loader.open(defaults + "dev.ini", false, "section0")) state.SkipWithError("the expansion failed");
    benchmark::DoNotOptimize(loader.reader());
  }
}
BENCHMARK(BM_expand_2000_lines)->Unit(benchmark::kMillisecond);

void BM_refuse_multiplying_includes(benchmark::State& state) {
  const scratch_folders dir;
  const std::string& defaults = dir.folders.defaults;
  {
    std::ofstream dev(defaults + "dev.ini", std::ios::binary);
    std::ofstream outer(defaults + "outer.ini", std::ios::binary);
    std::ofstream inner(defaults + "inner.ini", std::ios::binary);
    for (int i = 0; i < 80; ++i) {
      dev << "INCLUDE=outer.ini\n";
      outer << "INCLUDE=inner.ini\n";
      inner << "K" << i << "=1\n";
    }
  }
  for (auto _ : state) {
    const auto e = vz::expand_defaults_file(defaults + "dev.ini", false, dir.folders);
    if (e.ok) state.SkipWithError("the hostile file was not refused");
    benchmark::DoNotOptimize(e.lines.size());
  }
}
BENCHMARK(BM_refuse_multiplying_includes)->Unit(benchmark::kMillisecond);

}  // namespace
