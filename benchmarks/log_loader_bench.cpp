// Loading a recorded position log of a million lines into the player: read, parse, sort
// into the timeline. Once in time order (as the CSV log writes it) and once shuffled
// (equal times must still end in reverse file order, which the sort keeps in O(n log n)).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "live/playback/log_player.h"

namespace {

class bench_player final : public vz::tlog_roviks {
 public:
  void play_ended() override {}
  bool sample_filter(const vz::tlog_item&, uint32_t& flags) override {
    flags = 8;
    return true;
  }
};

constexpr int kLines = 1000000;

std::string make_log(bool shuffled) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "vz_log_loader_bench";
  std::filesystem::create_directories(home);
  setenv("VODUDODUZ_HOME", home.c_str(), 1);
  const std::string path = (home / (shuffled ? "shuffled.csv" : "ordered.csv")).string();
  if (std::filesystem::exists(path)) return path;
  std::vector<std::string> lines;
  lines.reserve(kLines);
  char buf[160];
  for (int i = 0; i < kLines; ++i) {
    // Ten mobile beacons, a fix of each every 100 ms: ten lines share each stamp.
    const int64_t ms = int64_t(i / 10) * 100;
    const int64_t s = ms / 1000;
    std::snprintf(buf, sizeof buf, "T2021_11_04__%02lld%02lld%02lld_%03lld,user,41,17,%d,%.3f,%.3f,0.250,2,975,100",
                  (long long)(s / 3600 % 24), (long long)(s / 60 % 60), (long long)(s % 60), (long long)(ms % 1000),
                  14 + i % 10, (i % 1000) * 0.01, (i % 700) * 0.01);
    lines.emplace_back(buf);
  }
  if (shuffled) std::shuffle(lines.begin(), lines.end(), std::mt19937(11));
  std::ofstream out(path, std::ios::binary);
  for (const auto& l : lines) out << l << "\r\n";
  return path;
}

void load(benchmark::State& state, bool shuffled) {
  const std::string path = make_log(shuffled);
  bench_player p;
  for (auto _ : state) {
    if (!p.load_log(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(p.timeline().count());
  }
  state.counters["samples"] = double(p.timeline().count());
}

void BM_load_log_in_order(benchmark::State& state) { load(state, false); }
void BM_load_log_shuffled(benchmark::State& state) { load(state, true); }

}  // namespace

BENCHMARK(BM_load_log_in_order)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_load_log_shuffled)->Unit(benchmark::kMillisecond)->Iterations(3);
