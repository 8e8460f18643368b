// The robot statistics window's log player: which timeline samples are drawn and how (the
// player window's track switches), and the driving statistics of the robots' mobile
// beacons over the played range, shown by the window as hours, percentages and a pie.
#pragma once

#include <array>
#include <string>

#include "live/playback/log_player.h"

namespace vz {

// What the player asks of the robot statistics window.
class statistics_view {
 public:
  virtual ~statistics_view() = default;
  virtual bool exists() = 0;
  virtual void show_time_range(double start, double end) = 0;
  virtual void show_statistics(int32_t address, const driving_statistics& s) = 0;
};

class tlog_roviks_general : public tlog_roviks {
 public:
  tlog_roviks_general(player_controls* controls, statistics_view* view);

  void play_ended() override;
  bool sample_filter(const tlog_item& sample, uint32_t& display_flags) override;
  void set_time_range(double start, double end) override;
  void show_device_statistics(int32_t address, const driving_statistics& s) override;
  // The active mobile beacons of the device list that drive robots, in list order.
  void fill_device_filter() override;
  // The player window closed: playing stops and the track is drawn as far as it got.
  void player_closed();

 private:
  statistics_view* view_;
};

// Hours as whole hours, a colon and two-digit minutes (1.5 h: "1:30").
std::string hours_text(double hours);
// One decimal and "%" ("12.5%").
std::string percent_text(double value);

// Movement, inactivity, hold-up and charging as percentages of the total (all 0 for a
// total of 0), in the pie's order.
struct statistics_shares {
  std::array<double, 4> values{};  // movement, inactivity, hold-up, charging
};
statistics_shares shares_of(const driving_statistics& s);
// The pie is refilled only when a share rounded to a whole percent changed.
bool pie_changed(const statistics_shares& last_drawn, const statistics_shares& now);

}  // namespace vz
