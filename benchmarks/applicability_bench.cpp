// An interface-mode switch over a full network: 254 active devices of mixed kinds run
// their applicability rules, and the panel is laid out once at the end. Aim: under 50 ms
// a switch.
#include <benchmark/benchmark.h>

#include "base/state/global_state.h"
#include "devices/params/grid_sink.h"
#include "devices/records/applicability.h"
#include "devices/records/robots_list.h"

namespace {

// Takes the place of the parameter panel: cell texts are dropped, so drawing costs stay out of the
// timing, and only layouts are counted.
class counting_panel : public vz::tparameter_grid_sink {
 public:
  void set_caption_cell(int32_t, const std::string&) override {}
  void set_value_cell(int32_t, const std::string&) override {}
  void relayout() override { ++relayouts; }
  int64_t relayouts = 0;
};

vz::trobots_list& full_network() {
  // Built on the first call and never freed, so repeated runs of the benchmark share one list and
  // its setup stays outside the timed loop.
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list();
    vz::trobot_vodudoduz_parameters::version_answer modem;
    modem.fw_major = 8, modem.fw_minor = 47, modem.type_code = 48;
    made->device0()->apply_version_answer(modem, false, false);
    const uint8_t kinds[] = {30, 31, 42, 43, 44, 45, 56, 57, 58, 59, 32, 36};
    for (int a = 1; a <= 253; ++a) {
      vz::trobot_vodudoduz_parameters::version_answer beacon;
      beacon.fw_major = 8, beacon.fw_minor = 47;
      // The kinds repeat every 12 addresses: address 1 takes the second entry, address 12 the
      // first.
      beacon.type_code = kinds[a % std::size(kinds)];
      // True for 17, 34 and so on up to 238, which makes 14 devices.
      beacon.hw_variant = a % 17 == 0 ? 22 : 0;  // a few IMU variants
      made->device(a)->apply_version_answer(beacon, false, false);
    }
    return made;
  }();
  return *list;
}

void interface_mode_switch(benchmark::State& state) {
  vz::trobots_list& list = full_network();
  counting_panel panel;
  list.attach_to_presenter(&panel);
  int active = 0;
  list.for_each_device([&](vz::trobot_vodudoduz_parameters& d) { active += d.active ? 1 : 0; });
  int mode = 0;
  for (auto _ : state) {
    // Alternates 2, 0, 2, so each iteration switches to a different mode than the one before.
    mode = mode == 0 ? 2 : 0;
    vz::set_interface_mode_value(mode);
    vz::refresh_applicability_of_all(list);
  }
  // The list outlives the local panel, so it has to let go of the pointer before this function
  // returns.
  list.attach_to_presenter(nullptr);
  state.counters["active_records"] = active;
  // A figure near 1 means one layout per switch, however many devices ran their rules.
  state.counters["relayouts_per_switch"] = double(panel.relayouts) / double(state.iterations());
}
BENCHMARK(interface_mode_switch)->Unit(benchmark::kMillisecond);

}  // namespace
