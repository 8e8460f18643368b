// Building the device list: 255 radio records with their whole parameter trees, the
// list's shared rows placed in every tree, and 255 robot records whose trees wait for a
// robot (built on first need).
//
//   build_device_list   one list built and freed per iteration (wall time)
//   counters            list_mb: resident memory one list adds (measured on a list kept
//                       alive while it is built); rows: rows and groups of one tree;
//                       rss_mb: the process's resident memory with that list alive;
//                       trees: the records whose trees the list built;
//                       bytes_per_row: list_mb over the built trees' rows, what a row costs
//                       with its allocation, strings and place in its group
//
// Aims: under 300 ms and under 150 MB resident.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"

namespace {

double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

int count_rows(vz::tvodudoduz_parameters_group& group) {
  int n = 0;
  for (const auto& slot : group.children) {
    ++n;
    if (auto* g = dynamic_cast<vz::tvodudoduz_parameters_group*>(slot.row)) n += count_rows(*g);
  }
  return n;
}

struct first_list {
  double list_mb = 0;
  double rss_mb = 0;
  int rows = 0;
  int records = 0;
};

// Measured once, on the process's first list: freed memory stays resident afterwards.
const first_list& measure_first_list() {
  static const first_list m = [] {
    first_list r;
    const double before = resident_mb();
    auto kept = std::make_unique<vz::trobots_list>();
    r.rss_mb = resident_mb();
    r.list_mb = r.rss_mb - before;
    for (int a = 0; a < vz::trobots_list::kDeviceCount; ++a) r.records += kept->device_record(a)->has_tree();
    r.rows = count_rows(*kept->device0()->root) + count_rows(*kept->device0()->unplaced_rows);
    for (int a = 1; a <= vz::trobots_list::kRobotCount; ++a) r.records += kept->robot_record(a)->has_tree();
    return r;
  }();
  return m;
}

void build_device_list(benchmark::State& state) {
  if (vz::string_entry_count() == 0) vz::build_string_table();
  const first_list& m = measure_first_list();
  for (auto _ : state) {
    auto list = std::make_unique<vz::trobots_list>();
    benchmark::DoNotOptimize(list.get());
  }
  state.counters["list_mb"] = m.list_mb;
  state.counters["rss_mb"] = m.rss_mb;
  state.counters["rows"] = m.rows;
  state.counters["trees"] = m.records;
  state.counters["bytes_per_row"] = m.list_mb * 1024 * 1024 / (double(m.rows) * m.records);
}
BENCHMARK(build_device_list)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
