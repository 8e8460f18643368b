// Loading and saving the settings file at its largest: every key, 32 UDP modems, every timer
// override and a full record for each of the 256 addresses. Both run on the GUI thread after
// every change, so each should stay well under 10 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings/global_params.h"

namespace {

vz::global_params full_settings() {
  vz::global_params p;
  p.udp_modems_count = vz::kUdpModemsMax;
  for (int i = 0; i < vz::kUdpModemsMax; ++i)
    p.udp_modems[size_t(i)] = {"modem " + std::to_string(i), "10.0.0." + std::to_string(i), 50000 + i};
  p.normalize_udp_modem_list();
  for (auto& v : p.action_timer_interval) v = 100;
  for (auto& v : p.timer_subscriber_timer) v = 2;
  for (int a = 0; a < vz::kAddressCount; ++a) {
    auto& r = p.rovik_settings[size_t(a)];
    r = {255, true, "beacon " + std::to_string(a), false, 0.5f, -1.25f, 2.0f, 45123.5, true, true, 12};
    p.robot_settings[size_t(a)] = {true, 65280};
  }
  p.map_view_centre_stored = true;
  return p;
}

std::string bench_file() {
  auto dir = std::filesystem::temp_directory_path() / ("vz_settings_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / "global_params.ini").string();
}

void save_full_file(benchmark::State& state) {
  const auto p = full_settings();
  const std::string path = bench_file();
  for (auto _ : state) vz::save_global_params(p, path);
  state.counters["bytes"] = double(std::filesystem::file_size(path));
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(save_full_file)->Unit(benchmark::kMillisecond);

void load_full_file(benchmark::State& state) {
  const std::string path = bench_file();
  vz::save_global_params(full_settings(), path);
  for (auto _ : state) {
    vz::global_params p;
    benchmark::DoNotOptimize(vz::load_global_params(p, path, false));
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(load_full_file)->Unit(benchmark::kMillisecond);

void write_text_only(benchmark::State& state) {
  const auto p = full_settings();
  for (auto _ : state) benchmark::DoNotOptimize(vz::global_params_text(p));
}
BENCHMARK(write_text_only)->Unit(benchmark::kMillisecond);

}  // namespace
