// How long the window's look at the port list takes while the exchange worker's request
// runs against a simulated modem on a pseudo-terminal, paced at the line's real rate:
//
//   port_list_beside_exchanges/0   the modem answers every request (no fault)
//   port_list_beside_exchanges/1   the modem stays silent: every request waits out its
//                                  time-out, as a device that went away makes it
//
// One list is made every 2 ms from the benchmark's thread (the window's side) while another
// thread runs one request after another (the worker's side). The time per iteration is the
// list call's own; worst_us and p99_us are the longest and the 99th percentile of those
// calls, and exchanges counts the requests that ran meanwhile. The aim: the list never
// waits for a request, so worst_us stays far below one request's time-out.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/sim_network.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr uint16_t kScratchReg = 0x0801;  // devsim's scratch register

// An empty machine: no serial port of this one is looked at.
class empty_machine {
 public:
  empty_machine() : saved_(tessaro::port_discovery_roots()) {
    char pattern[] = "/tmp/port_list_bench_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    tessaro::port_discovery_roots().sysfs = dir_;
    tessaro::port_discovery_roots().dev = dir_;
  }
  ~empty_machine() {
    tessaro::port_discovery_roots() = saved_;
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

 private:
  tessaro::discovery_roots saved_;
  std::string dir_;
};

void port_list_beside_exchanges(benchmark::State& state) {
  const bool silent = state.range(0) != 0;
  empty_machine machine;
  tessaro::library_init();
  auto& reg = tessaro::port_registry();
  reg.reset();
  devsim::sim_network net;
  net.modem().set_register(kScratchReg, std::vector<uint8_t>(32, 0x42));
  if (silent) net.inject(devsim::fault::silence, 1 << 30);
  devsim::pty_link link(net);
  link.set_line_rate(115200);
  std::string error;
  auto* item = link.start(&error) ? reg.find_or_add_serial_port("ttyBENCH") : nullptr;
  if (item) item->device_path = link.slave_path();
  if (!item || item->open_device() != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  // The silent unit stays on its port: no reconnect after the failures pile up, which
  // would close the port and leave the requests nothing to wait for.
  auto& hooks = tessaro::transaction_hooks::instance();
  const auto saved_reconnect = hooks.reconnect_main_port;
  hooks.reconnect_main_port = nullptr;
  const auto t = tessaro::request_template::read(kScratchReg, 32, 0);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> exchanges{0};
  std::thread worker([&] {
    while (!stop) {
      (void)tessaro::device_transaction(255, t);
      ++exchanges;
    }
  });
  // The worker's first request is under way before the first list.
  while (exchanges == 0 && net.request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::vector<double> us;
  port_list_buffer list;
  for (auto _ : state) {
    const auto t0 = bench_clock::now();
    const uint8_t listed = kv_get_ports_list(&list);
    const auto spent = bench_clock::now() - t0;
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
    if (!listed) {
      state.SkipWithError("no list");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(spent).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  worker.join();
  if (!us.empty()) {
    std::sort(us.begin(), us.end());
    state.counters["worst_us"] = us.back();
    state.counters["p99_us"] = us[std::min(us.size() - 1, size_t(0.99 * double(us.size())))];
  }
  state.counters["exchanges"] = double(exchanges.load());
  hooks.reconnect_main_port = saved_reconnect;
  reg.reset();
}
BENCHMARK(port_list_beside_exchanges)->Arg(0)->Arg(1)->Iterations(750)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
