// The polling beats over a full device list: 255 radio records and 255 robot records, 254
// devices active and identified (every block read, their state answered half a second
// ago), a normal modem as device 0. "decide" counts the requests a beat starts without
// carrying them out; "items" hands them to the program's request items with the port
// closed, so each start runs its gates and is refused without an exchange. The 10 ms beat
// is measured the same way. "port_open" does the same with devsim on a pseudo-terminal
// opened as the library's main port: the starts pass their gates and join the request
// queue (emptied between beats, outside the timing), as in the running program, whose
// pump then carries them out. Aims: the 100 ms beat under 0.5 ms, the 10 ms beat under 50 µs.
#include <benchmark/benchmark.h>

#include "base/queue/async_queue_db.h"
#include "devices/links/device_links.h"
#include "devices/links/port_link.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/sim_network.h"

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

// devsim on a pseudo-terminal, opened as the library's main port, and the device code's
// port link on the library's exports.
struct open_port {
  devsim::sim_network net;
  devsim::pty_link link{net};
  vz::tessaro_port exports;
  vz::port_link* replaced = nullptr;
  bool ok = false;
  open_port() {
    tessaro::library_init();
    tessaro::port_registry().reset();
    tessaro::port_control().reset();
    ok = link.start() && robot_port_open_by_name(link.slave_path().c_str()) == 1;
    replaced = vz::device_links().port;
    vz::device_links().port = &exports;
  }
  ~open_port() {
    vz::get_async_queue()->clear();
    vz::device_links().port = replaced;
    tessaro::port_registry().reset();
  }
};

template <class Tick>
void beat_with_port_open(benchmark::State& state, Tick tick) {
  open_port port;
  if (!port.ok || !vz::device_links().port->port_opened()) {
    state.SkipWithError("devsim's port did not open");
    return;
  }
  vz::item_poll_requests requests;
  bench_host host;
  vz::tpolling_scheduler scheduler(device_list(), requests, host);
  int64_t queued = 0;
  for (auto _ : state) {
    tick(scheduler);
    state.PauseTiming();
    queued += vz::get_async_queue()->count();
    vz::get_async_queue()->clear();
    state.ResumeTiming();
  }
  state.counters["queued/beat"] = double(queued) / double(state.iterations());
}

void beat_100ms_items_port_open(benchmark::State& state) {
  beat_with_port_open(state, [](vz::tpolling_scheduler& s) { s.polling_tick(); });
}
BENCHMARK(beat_100ms_items_port_open)->Unit(benchmark::kMicrosecond);

void beat_10ms_items_port_open(benchmark::State& state) {
  beat_with_port_open(state, [](vz::tpolling_scheduler& s) { s.max_rate_tick(); });
}
BENCHMARK(beat_10ms_items_port_open)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
