// A state-data answer into its device record with 254 devices in the list: the decoding,
// the state rows (supply, temperature, RSSI, device time), the uptime bookkeeping, and the
// device button's refresh (its caption and colour), per answer.
//
//   state_answer_254     answers go round the 254 devices, each with a moving uptime
//   state_answer_stale   the same with an unchanged uptime (the staleness check runs)
//
// Aim: under 100 µs per answer.
#include <benchmark/benchmark.h>

#include <string>

#include "base/strings/string_table.h"
#include "devices/blocks/state_answer.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"

namespace {

robot_state_data answer_of(uint32_t uptime, uint16_t millivolts) {
  robot_state_data r{};
  r.raw_state[8] = uint8_t(millivolts), r.raw_state[9] = uint8_t(millivolts >> 8);
  r.raw_state[11] = 3;
  r.raw_state[12] = 150;
  r.raw_state[21] = 0x05;
  for (int i = 0; i < 4; ++i) r.raw_state[30 + i] = uint8_t(uptime >> (8 * i));
  return r;
}

void run(benchmark::State& state, bool moving) {
  if (vz::string_entry_count() == 0) vz::build_string_table();
  vz::trobots_list list;
  for (int a = 1; a <= 254; ++a) {
    auto* d = list.device(a);
    d->active = true;
    d->type_code = a % 2 ? 42 : 43;  // beacons and mobile beacons
    d->radio_chip_kind = a % 3;
  }
  list.set_selected_device(list.device(7));
  uint32_t uptime = 1000;
  int address = 1;
  size_t caption_bytes = 0;
  for (auto _ : state) {
    auto& d = *list.device(address);
    vz::apply_state_answer(d, answer_of(moving ? uptime : 1000, uint16_t(3600 + address)),
                           vz::state_layout::robot);
    d.update_button();
    caption_bytes += vz::device_button_caption(d).size();
    benchmark::DoNotOptimize(d.device_colour());
    if (++address > 254) address = 1, ++uptime;
  }
  benchmark::DoNotOptimize(caption_bytes);
  state.SetItemsProcessed(state.iterations());
}

void state_answer_254(benchmark::State& state) { run(state, true); }
void state_answer_stale(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(state_answer_254)->Unit(benchmark::kMicrosecond);
BENCHMARK(state_answer_stale)->Unit(benchmark::kMicrosecond);
