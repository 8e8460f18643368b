// The polling beats over a full device list: 255 radio records and 255 robot records, 254
// devices active and identified (every block read, their state answered half a second
// ago), a normal modem as device 0. "decide" counts the requests a beat starts without
// carrying them out; "items" hands them to the program's request items with the port
// closed, so each start runs its gates and is refused without an exchange. The 10 ms beat
// is measured the same way. Aims: the 100 ms beat under 0.5 ms, the 10 ms beat under 50 µs.
#include <benchmark/benchmark.h>

#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/robots_list.h"

namespace {

class counting_requests : public vz::poll_requests {
 public:
  void start(vz::trobot_vodudoduz_parameters&, vz::poll_request, int32_t, int32_t) override { ++started; }
  double state_answer_age(vz::trobot_vodudoduz_parameters&) override { return 0.5; }
  int32_t queue_length() override { return 3; }
  bool port_opened() override { return true; }
  int64_t started = 0;
};

class bench_host : public vz::polling_host_stand_in {
 public:
  bool map_window_exists() override { return true; }
};

void identify(vz::trobot_vodudoduz_parameters& d, uint8_t type) {
  d.active = true;
  d.type_code = type;
  d.firmware_major = 8, d.firmware_minor = 47;
  d.ultrasound_read = d.ekf_read = d.control_read = d.imu_read = true;
  d.version_requested_answered = d.version_known = true;
  d.radio_block.mark_answered();
  d.radio_tx_block.mark_answered();
  d.router_read = d.mask_read = d.zones_read = true;
  d.routed_read = d.routed_ext2_read = d.range_adjust_read = true;
}

vz::trobots_list& device_list() {
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list();
    identify(*made->device0(), 48);
    for (int a = 1; a < vz::trobots_list::kDeviceCount; ++a) identify(*made->device(a), a % 3 ? 56 : 57);
    return made;
  }();
  return *list;
}

void beat_100ms_decide(benchmark::State& state) {
  counting_requests requests;
  bench_host host;
  vz::tpolling_scheduler scheduler(device_list(), requests, host);
  for (auto _ : state) scheduler.polling_tick();
  state.counters["requests/beat"] = double(requests.started) / double(state.iterations());
}
BENCHMARK(beat_100ms_decide)->Unit(benchmark::kMicrosecond);

void beat_100ms_items(benchmark::State& state) {
  vz::item_poll_requests requests;
  bench_host host;
  vz::tpolling_scheduler scheduler(device_list(), requests, host);
  for (auto _ : state) scheduler.polling_tick();
}
BENCHMARK(beat_100ms_items)->Unit(benchmark::kMicrosecond);

void beat_10ms_decide(benchmark::State& state) {
  counting_requests requests;
  bench_host host;
  vz::tpolling_scheduler scheduler(device_list(), requests, host);
  for (auto _ : state) scheduler.max_rate_tick();
}
BENCHMARK(beat_10ms_decide)->Unit(benchmark::kMicrosecond);

void beat_10ms_items(benchmark::State& state) {
  vz::item_poll_requests requests;
  bench_host host;
  vz::tpolling_scheduler scheduler(device_list(), requests, host);
  for (auto _ : state) scheduler.max_rate_tick();
}
BENCHMARK(beat_10ms_items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
