// The modem's verdict on a full network: a routed devices list of 254 entries applied to
// the device list, as the 100 ms beat does. "steady" is the usual case (the list says
// what the records already hold); "churn" lists every other device in turn, so half the
// records come and go each run and their buttons are rebuilt.
#include <benchmark/benchmark.h>

#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace {

routed_devices_list2 full_list(int parity) {
  routed_devices_list2 list{};
  for (int a = 1; a <= 254; ++a) {
    if (parity >= 0 && a % 2 != parity && a > 127) continue;
    routed_device_entry2& e = list.entries[list.count++];
    e.byte0 = uint8_t(a);
    e.byte1 = 8;
    e.byte2 = 47;
    e.byte4 = 3;
    e.byte3_low = a % 3 ? 30 : 31;
    e.byte6 = 0x01;
    e.byte3_bit6 = a % 5 == 0;
  }
  return list;
}

vz::trobots_list& device_list() {
  static vz::trobots_list* list = [] {
    auto* made = new vz::trobots_list();
    made->device0()->active = true;
    made->device0()->type_code = 48;
    made->last_clicked = made->device0();  // the operator's selection stays
    return made;
  }();
  return *list;
}

void modem_verdict_steady(benchmark::State& state) {
  vz::trobots_list& list = device_list();
  const routed_devices_list2 routed = full_list(-1);
  list.modem_verdict(routed);
  for (auto _ : state) list.modem_verdict(routed);
  state.counters["entries"] = routed.count;
}
BENCHMARK(modem_verdict_steady)->Unit(benchmark::kMicrosecond);

void modem_verdict_churn(benchmark::State& state) {
  vz::trobots_list& list = device_list();
  const routed_devices_list2 lists[] = {full_list(0), full_list(1)};
  int turn = 0;
  for (auto _ : state) list.modem_verdict(lists[turn ^= 1]);
}
BENCHMARK(modem_verdict_churn)->Unit(benchmark::kMicrosecond);

}  // namespace
