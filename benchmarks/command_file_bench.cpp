// The command-file interface's costs on the GUI thread and on the journalling threads.
// - One tick of the command file with no command waiting, all 21 supervisor slots plugged,
//   each step visiting the 254 identified devices of the list (the least any supervisor
//   does); the supervisors themselves replace these steps as their families come. Aim:
//   at most 5 ms a tick, no I/O.
// - The "status" report's lines over the same list (the file write left out).
// - A journal line added from four threads at once. Aim: at most 2 us a call; no caller
//   touches the disk (thread 0 flushes in paused time so that the pending list stays
//   below its limit and the append path, not the drop path, is measured).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "automation/command_file/command_file_unit.h"
#include "automation/commands/status_report.h"
#include "automation/journal/events_journal.h"
#include "base/messages/message_slots.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"

namespace {

void identify(vz::trobot_vodudoduz_parameters& d, uint8_t type) {
  d.active = true;
  d.type_code = type;
  d.firmware_major = 9, d.firmware_minor = 20;
  d.version_known = true;
  d.set_init_confirmed(true);
  d.mark_identification_read();
  d.state_answer_count = 3;
}

vz::trobots_list& device_list() {
  static vz::trobots_list* list = [] {
    const std::string home = (std::filesystem::temp_directory_path() / "vz_command_file_bench").string();
    std::filesystem::create_directories(home);
    setenv("VODUDODUZ_HOME", home.c_str(), 1);
    vz::create_message_slots();
    if (vz::string_entry_count() == 0) vz::build_string_table();
    auto* made = new vz::trobots_list();
    identify(*made->device0(), 48);
    for (int a = 1; a < vz::trobots_list::kDeviceCount; ++a) identify(*made->device(a), a % 4 ? 30 : 31);
    return made;
  }();
  return *list;
}

void command_file_tick(benchmark::State& state) {
  vz::trobots_list& list = device_list();
  int awake = 0;
  for (int s = 0; s < int(vz::supervisor_slot::count); ++s)
    vz::set_supervisor(vz::supervisor_slot(s), [&list, &awake] {
      for (int a = 1; a < vz::trobots_list::kDeviceCount; ++a) awake += list.device(a)->is_awake() ? 1 : 0;
    });
  vz::set_app_running(true);
  for (auto _ : state) vz::command_file_tick();
  benchmark::DoNotOptimize(awake);
  vz::set_app_running(false);
  for (int s = 0; s < int(vz::supervisor_slot::count); ++s) vz::set_supervisor(vz::supervisor_slot(s), nullptr);
}
BENCHMARK(command_file_tick)->Unit(benchmark::kMicrosecond);

void status_report_lines(benchmark::State& state) {
  device_list();
  for (auto _ : state) benchmark::DoNotOptimize(vz::status_report_lines());
}
BENCHMARK(status_report_lines)->Unit(benchmark::kMicrosecond);

void journal_add_from_four_threads(benchmark::State& state) {
  device_list();  // the program folder of the run
  int n = 0;
  for (auto _ : state) {
    vz::events_journal_add("DEV 12 MODEM VERDICT (routed flags): lost=False searching=False");
    if (++n % 2000 == 0) {
      state.PauseTiming();
      if (state.thread_index() == 0) vz::events_journal_flush();
      state.ResumeTiming();
    }
  }
  if (state.thread_index() == 0) vz::events_journal_finish();
}
BENCHMARK(journal_add_from_four_threads)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
