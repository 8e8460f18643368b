// The device model's beat plan: which of its periodic steps runs on which of the shared
// action timers (the number and default timer of each; the operator may move any of them
// to another timer), and the 100 ms beat of the device list's commit countdown, which runs
// whether or not a panel shows the rows. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/timers/action_timers.h"

namespace vz {

class trobots_list;
class tpolling_scheduler;
class tsystem_check;

// What the beats step, each kept until exit. The medium-rate beat also asks the modem for
// its floors table, which the map's floors list keeps.
struct model_beat_parts {
  trobots_list* (*list)() = nullptr;
  tpolling_scheduler* scheduler = nullptr;
  tsystem_check* check = nullptr;
  void (*poll_floors)() = nullptr;
};

// One beat of the plan: subscriber number, default timer (1 = 1000 ms, 2 = 100 ms,
// 3 = 500 ms, 7 = 10 ms, 8 = 50 ms) and step.
struct model_beat {
  int32_t index;
  int32_t timer;
  action_callback callback;
};
const std::vector<model_beat>& model_beat_plan();

// The pending edits' beat, in ms: one tick of the device list's commit countdown.
constexpr int32_t kCommitBeatMs = 100;

// Subscribes the plan's beats to the program's action timers under their names and starts
// the commit beat. Once only.
void start_model_beats(const model_beat_parts& parts);
// The 10 and 50 ms beats rest or wake by what the scheduler has to do (the port opened or
// was found closed).
void rest_or_wake_model_beats();
// The system check's beat, run at once.
void run_system_status_beat();

}  // namespace vz
