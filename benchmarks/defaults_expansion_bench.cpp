// Expanding a default-settings file of 2000 lines spread over a device file and four
// templates (sections, repeated keys that replace earlier ones, hexadecimal values,
// comments), then opening the INI reader over the result, as every defaults load does.
// The aim is well under 20 ms per expansion.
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

void BM_expand_2000_lines(benchmark::State& state) {
  testsupport::temp_folder dir;
  const std::string defaults = dir.path() + "/defaults/";
  const std::string profiles = dir.path() + "/profiles/";
  std::filesystem::create_directories(defaults);
  std::filesystem::create_directories(profiles);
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

}  // namespace
