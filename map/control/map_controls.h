// The decisions behind the map's control buttons, popups and file handlers that do not
// depend on a widget: the wake button's view of the map's devices, the refusals of the
// freeze buttons, the two-point floor-plan scaling steps, the screenshot's file name and
// the items an alarm row offers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

// ---- Wake button ----
// One map device (a beacon or mobile beacon other than device 0, existing and active).
struct wake_device_facts {
  bool sleeping = false;
  bool answer_overdue = false;
  bool settled = false;  // no identification read pending, not lost, init-confirmed, awake
  std::string name;
};
enum wake_map_state : int { kMapAsleep = 0, kMapAwake = 1, kMapSettling = 2, kMapMixed = 3, kMapSilent = 4 };
struct wake_view {
  int state = kMapMixed;
  std::string silent_name;
  int silent_count = 0;
};
wake_view wake_map_state_of(const std::vector<wake_device_facts>& devices);
// transition: 0 none, 1 waking, 2 going to sleep.
std::string wake_hover_text(const wake_view& v, int transition, bool name_silent_device);
// The picture of a frame: blinking 1/2 while waking, 4/5 while going to sleep, else by state.
int wake_picture(int state, int transition, int64_t tick_ms);

// ---- Freeze buttons ----
// The notice when the map cannot be frozen: the one unfrozen submap (-1 when several).
std::string map_freeze_refusal(int single_unfrozen);

// ---- Two-point floor-plan scaling ----
// -1 idle, 0 first point, 1 second point, 2 both taken, 3 ready to ask, 4 asking.
class floorplan_scaling {
 public:
  int state() const { return state_; }
  // The menu item: false with the refusal message (left list) when the state stays idle.
  bool start(bool glued, const std::vector<int32_t>& nailed, std::string& message);
  // A left click on the floor-plan picture (image pixels).
  bool click(int x, int y);
  // The paint after both points were taken.
  void painted();
  // The 500 ms tick: true when the distance is to be asked now.
  bool tick();
  // The prompt the 500 ms tick posts, empty when none.
  std::string prompt() const;
  // The answer of the box; true with the rescale to run.
  bool answered(bool ok);
  void escape() { state_ = -1; }
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double pixel_distance() const;

 private:
  int state_ = -1;
};

// ---- Screenshot ----
// The proposed name, vodudoduz_<stamp>.png; the chosen one gets ".png" through
// add_ext_if_missing.
std::string screenshot_proposed_name(const std::string& stamp);

// ---- Floor-plan files ----
// A name longer than four characters ending in ".dsf" (any letter case) is a saved floor plan.
bool is_saved_floorplan_name(const std::string& name);

// ---- Alarm rows ----
struct alarm_row_items {
  bool placement_manual = false;
  bool duplicate_groups = false;  // the row speaks of duplicated addresses
  bool auto_search_disable = false;
  bool non_default_notify_lock = false;
};
alarm_row_items left_alarm_items(const std::string& row, const std::string& duplicate_text);
alarm_row_items right_alarm_items(const std::string& row);

// One address the system check found on more than one unit: the awake device answering on
// it (none: the group is not offered) and the short CPU ids of the units seen with it
// (all-zero: no unit).
struct duplicate_address_group {
  int32_t address = 0;
  bool awake_device = false;
  std::string connected_cpu_id;  // the answering unit's short id as text
  std::array<std::array<uint8_t, 3>, 4> units{};
};
// An item of the left popup that changes an address: the group's answering unit
// (unit −1) or unit 0..3 of the group.
struct duplicate_address_item {
  int32_t group = 0;
  int32_t unit = -1;
  std::string caption;
};
// The items of the first four groups that can be offered, in menu order.
std::vector<duplicate_address_item> duplicate_address_items(const std::vector<duplicate_address_group>& groups);

}  // namespace vz
