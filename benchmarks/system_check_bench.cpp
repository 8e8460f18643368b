// One run of the system check over a full network: 255 radio records with 254 devices
// active and identified (stationary beacons and a mobile beacon in every fourth address,
// some with findings so that their lists and messages are built), a modem as device 0, and
// 30 submaps of four beacons each from a fake submaps list. The map window's lists are the
// stand-in's own. Aim: well under 10 ms per run (the check runs every 500 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/messages/message_slots.h"
#include "base/strings/string_table.h"
#include "devices/checks/devices_problems.h"
#include "devices/checks/system_check.h"
#include "devices/records/robots_list.h"

namespace {

class bench_submaps : public vz::check_map_data_stand_in {
 public:
  bench_submaps() {
    for (int n = 0; n < 30; ++n) {
      vz::check_submap s;
      s.number = n;
      s.frozen = n % 2 == 0;
      s.measure_temperature = n % 5 == 0;
      for (int m = 0; m < 4; ++m) s.members.push_back({1 + (n * 4 + m) % 254, 1.5, true});
      list.push_back(s);
    }
  }
  const std::vector<vz::check_submap>& submaps() override { return list; }
  bool map_frozen() override { return true; }
  std::vector<vz::check_submap> list;
};

void identify(vz::trobot_vodudoduz_parameters& d, uint8_t type) {
  d.active = true;
  d.type_code = type;
  d.firmware_major = 9, d.firmware_minor = 20;
  d.set_init_confirmed(true);
  d.mark_identification_read();
  d.state_answer_count = 3;
}

vz::trobots_list& device_list() {
  static vz::trobots_list* list = [] {
    vz::create_message_slots();
    if (vz::string_entry_count() == 0) vz::build_string_table();
    auto* made = new vz::trobots_list();
    identify(*made->device0(), 48);
    for (int a = 1; a < vz::trobots_list::kDeviceCount; ++a) {
      vz::trobot_vodudoduz_parameters& d = *made->device(a);
      identify(d, a % 4 ? 30 : 31);
      d.too_close_flag = a % 17 == 0;
      d.rows.rssi->set_value(a % 9 == 0 ? -90 : -60);
      d.rows.rssi->clear_no_data();
    }
    return made;
  }();
  return *list;
}

void system_check_run(benchmark::State& state) {
  bench_submaps submaps;
  vz::check_links links;
  links.map_data = &submaps;
  vz::tsystem_check check(device_list(), links);
  check.versions = nullptr;
  for (auto _ : state) check.run();
}
BENCHMARK(system_check_run)->Unit(benchmark::kMillisecond);

void devices_problems_run(benchmark::State& state) {
  vz::trobots_list& list = device_list();
  vz::mismatch_window_stand_in window;
  for (auto _ : state) vz::check_devices_problems(list, window);
}
BENCHMARK(devices_problems_run)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
