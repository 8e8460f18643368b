/*
 * Connects the log player to the robot statistics window. sample_filter picks the samples to draw
 * and fill_device_filter the devices, while the time range and the statistics go on to the view
 * only if it exists. The free functions turn the resulting hours into the texts and pie shares
 * that the window shows.
 */
#include "live/playback/statistics_player.h"

#include <cmath>
#include <cstdio>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

tlog_roviks_general::tlog_roviks_general(player_controls* controls, statistics_view* view)
    : tlog_roviks(controls), view_(view) {}

void tlog_roviks_general::play_ended() {
  if (!view_ || !view_->exists()) return;
  set_playing(false);
  redraw_track();
}

void tlog_roviks_general::player_closed() {
  set_playing(false);
  redraw_track();
}

// A sample with generated 0 follows the raw switch alone; the others go by kind. Kind 2 is drawn
// whatever the switches say, and raw only adds 256 to its 64, giving 320.
bool tlog_roviks_general::sample_filter(const tlog_item& s, uint32_t& flags) {
  flags = 0;
  if (!view_ || !view_->exists() || !controls()) return false;
  player_controls& c = *controls();
  const bool raw = c.raw_track(), smooth = c.smooth_track(), average = c.average_track();
  if (s.generated == 0) {
    flags = 8;
    return raw;
  }
  switch (s.kind) {
    case 0: flags = 16; return average;
    case 1: flags = 32; return smooth;
    case 2: flags = 64 | (raw ? 256 : 0); return true;
    case 3: flags = 128 | (smooth || raw ? 256 : 0); return average;
    default: flags = 16; return smooth;
  }
}

void tlog_roviks_general::set_time_range(double start, double end) {
  if (view_ && view_->exists()) view_->show_time_range(start, end);
}

void tlog_roviks_general::show_device_statistics(int32_t address, const driving_statistics& s) {
  if (view_ && view_->exists()) view_->show_statistics(address, s);
}

void tlog_roviks_general::fill_device_filter() {
  // The list ends at -1. Writing that first leaves an empty list when the view or the device list
  // is absent.
  device_filter_[0] = -1;
  trobots_list* list = robots_list();
  if (!view_ || !view_->exists() || !list) return;
  size_t n = 0;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    trobot_vodudoduz_parameters* d = list->device_record(a);
    if (!d || !d->active || !device_type_is_rovik(d->type_code) || !d->is_robot_or_ext_controlled_rovik()) continue;
    device_filter_[n++] = a;
  }
  device_filter_[n] = -1;
}

std::string hours_text(double hours) {
  // The cast cuts off part minutes: 1.999 h is 119.94 minutes and gives "1:59".
  const int64_t minutes = int64_t(hours * 60.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(minutes / 60), (long long)std::llabs(minutes % 60));
  return buf;
}

std::string percent_text(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", value);
  return buf;
}

statistics_shares shares_of(const driving_statistics& s) {
  statistics_shares out;
  if (s.total == 0) return out;
  out.values = {s.movement / s.total * 100.0, s.inactivity / s.total * 100.0, s.hold_up / s.total * 100.0,
                s.charging / s.total * 100.0};
  return out;
}

bool pie_changed(const statistics_shares& last, const statistics_shares& now) {
  // 12.6 and 13.4 both round to 13 and count as unchanged, while 12.4 and 12.6 differ.
  for (size_t i = 0; i < 4; ++i)
    if (std::lround(last.values[i]) != std::lround(now.values[i])) return true;
  return false;
}

}  // namespace vz
