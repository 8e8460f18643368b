// The map window and its view as the robot window's program piece reaches them: the
// waypoint editor and odometry preview, the freeze of zones, the robots' places on the map,
// the movement commands and the message lists. The window and the view are looked up at
// every call: without a window the commands send nothing (a run reports failure) and the
// messages go nowhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/messages/messages_list.h"
#include "map/window/map_window_answers.h"
#include "robots/program/robot_program_links.h"

namespace vz {

class tdrawitem_ultrasound_beacon_calc;

class robot_program_map_link_on_map_window final : public robot_program_map_link {
 public:
  robot_program_map_link_on_map_window(map_form_getter form, map_view_getter view)
      : form_(form), view_(view) {}
  tdrawitem_move_points* waypoint_editor() override;
  tdrawitem_move_points_odo* odometry_preview() override;
  bool zones_frozen() override;
  // A robot's place counts once it has had a fix; the age is since that fix.
  bool robot_position(int32_t robot_address, double& x, double& y, double& age_s) override;
  bool map_item(int32_t address, double& x, double& y, double& heading) override;
  void run_movement_from_start(int32_t argument, std::function<void(bool ok)> done) override;
  void pause_movement() override;
  void continue_movement(int32_t mode, int32_t value) override;
  void stop_movement() override;
  void set_upload_progress(int32_t, int32_t) override {}
  void set_robot_demo_pending(double) override {}
  void info_message(const std::string& text, int32_t seconds, uint32_t colour) override;
  void left_message(const std::string& text, int32_t seconds, uint32_t colour) override;
  void record_path_snapshot() override {}
  void stop_bench_test() override {}

 private:
  const tdrawitem_ultrasound_beacon_calc* item_of(int32_t address) const;
  map_form_getter form_;
  map_view_getter view_;
  // Kinds clear of the other slots' kinds.
  tmessages_list_item info_slot_{4200, 0, false}, left_slot_{4201, 0, false};
};

}  // namespace vz
