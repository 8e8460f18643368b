// "cpnose": what the track curves predict for a mobile beacon at one moment (the picked one
// in the player, else its newest fix), channel by channel, with the curve settings in force
// and the frame point of that moment. A channel without a curve state says why.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "base/settings/global_params.h"
#include "live/curves/curve_settings.h"
#include "live/curves/track_curves.h"

namespace vz {

namespace {

constexpr int32_t kNoseChannels[] = {0, 1, 2, 6, 7, 8};
// Any store but the two curve sample stores searches the fix rings.
constexpr int32_t kFixStore = 2;

// A moment in ms of the modem clock as the time of day 'hh:nn:ss.zzz'.
std::string moment_text(int64_t ms) {
  const int64_t day = 86400000;
  int64_t t = ms % day;
  if (t < 0) t += day;
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", int(t / 3600000), int(t / 60000 % 60), int(t / 1000 % 60),
                int(t % 1000));
  return text;
}

std::string metres(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// The newest sample of fix ring 0 at or before t.
bool frame_point(int32_t device, int64_t t, track_fix_record& out) {
  const int32_t count = track_curve_fix_count(device, kRingFrames);
  const int32_t n = track_curve_find_time(device, kFixStore, kRingFrames, t);
  if (n >= 0 && n < count && track_curve_get_fix(device, kRingFrames, n, out) && out.time == t) return true;
  return n - 1 >= 0 && n - 1 < count && track_curve_get_fix(device, kRingFrames, n - 1, out);
}

bool channel_shown(int32_t channel) {
  if (channel <= 2) return us_curve_window_visible(channel);
  return track_curve_parameters().visible_vl[channel - 6];
}

void cmd_cpnose(const std::string&) {
  const track_curve_pick& pick = track_curve_pick_state();
  const int32_t device = pick.active ? pick.device : track_curve_first_device();
  if (device < 0) {
    write_command_result("ERROR cpnose: no rovik recorded yet");
    return;
  }
  const int64_t t = pick.active ? pick.time : track_curve_newest_fix_ms(device);
  track_fix_record frame;
  const bool has_frame = frame_point(device, t, frame);
  const global_params& p = gparams();
  std::string head = "OK cpnose: rovik " + std::to_string(device) + " moment " + moment_text(t) + " (" +
                     (pick.active ? "player" : "live") + ")";
  if (has_frame) head += " frame " + metres(frame.x) + "," + metres(frame.y);
  head += " | active: prediction_mode=" + std::to_string(p.cp_prediction_mode) +
          " body_source=" + std::to_string(p.cp_body_source) +
          " vl_predict_mode=" + std::to_string(p.cp_vl_predict_mode) +
          " vl_speed_mode=" + std::to_string(p.cp_vl_speed_mode) + " vl_join_ms=" + std::to_string(p.cp_vl_join_ms) +
          " plan_grid_ms=" + std::to_string(p.cp_plan_grid_ms);
  std::vector<std::string> lines{head};
  for (int32_t channel : kNoseChannels) {
    std::string line = "  " + track_curve_channel_name(channel) + ": ";
    if (!channel_shown(channel)) line += "(cell off) ";
    std::string status;
    if (!track_curve_state_at(device, channel, t, status)) {
      line += "NO NOSE - " + status;
    } else {
      // The curves record no prediction samples, so a state never comes with a nose.
      line += "NO NOSE - no recorded prediction";
    }
    lines.push_back(line);
  }
  write_command_result_lines(lines);
}

}  // namespace

void add_curve_nose_commands(command_dispatcher& d) { d.set_handler("cpnose", cmd_cpnose); }

}  // namespace vz
