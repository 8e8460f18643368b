// The map window's bottom button rows (submaps, and the super-map's maps and modems over a
// tarnex modem) with the selected submap's notice, and the large buttons at the top of the
// map (the robot assistant or the robot control button, the service zone offer, the robot
// demonstration). The rules are in map_button_rows and robot_panels; the submap list, the
// super-map, the robot window and the device list are reached through the links below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/control/robot_demo.h"
#include "map/data/submap_model.h"
#include "map/window/map_button_rows.h"
#include "map/window/robot_panels.h"

class QPainter;

namespace vz {

// What the rows need of the submap list, the super-map and the device list.
class map_rows_source {
 public:
  virtual ~map_rows_source() = default;
  // The submap bar is drawn: the device list exists, the setting shows the buttons, the map
  // build assistant is closed, and device 0 is a present modem or a tarnex modem.
  virtual bool submap_bar_shown() = 0;
  virtual bool tarnex_modem() = 0;
  // The submaps and their list's state (first visible index, pair view).
  virtual submap_bar_facts submaps() = 0;
  // The list takes the drawn rectangles (pressed there itself), its page request and the
  // visibility of its page control.
  virtual void submap_bar_drawn(const bar_layout& layout) = 0;
  virtual supermap_bar_facts supermap() = 0;
  virtual void map_bar_drawn(const bar_layout& layout) = 0;
  // The notice state of the selected submap (set by the distance table's painting).
  struct notice_facts {
    bool selected_unfrozen = false;
    submap_notice_state state = submap_notice_state::none;
    int32_t number = 0;
    std::string sleeping_members;
    bool warnings_suppressed = false;  // the build profile hides distance warnings
  };
  virtual notice_facts notice() = 0;
  // The left messages list's submap slot.
  virtual void post_submap_message(const std::string& text) = 0;
  // The rows' page controls: a page of submap tabs, or of the super-map's tiles, back (-1)
  // or forward (+1).
  virtual void page_submaps(int step) { (void)step; }
  virtual void page_maps(int step) { (void)step; }
  // A press on the bottom rows (kind 0 left, 1 right); true when taken.
  virtual bool bar_press(int x, int y, int kind) { return false; }
  // The submap menu the last press asked for (once), and the operator's choice in it.
  virtual std::optional<tsubmap_menu> take_submap_menu() { return std::nullopt; }
  virtual void submap_menu_chosen(tsubmap_menu::item item) { (void)item; }
  // A double click and the wheel over the submap tabs; true when taken.
  virtual bool bar_double_click(int x, int y) { return (void)x, (void)y, false; }
  virtual bool bar_wheel(int x, int y, int delta) { return (void)x, (void)y, (void)delta, false; }
  // The hint over a button of the submap row; empty elsewhere.
  virtual std::string bar_hint(int x, int y) { return (void)x, (void)y, std::string(); }
  // The page control's left edge (pixels of the map image).
  virtual int submap_page_left() = 0;
  virtual int map_page_left() = 0;
};

class map_rows_source_stand_in : public map_rows_source, public stand_in {
 public:
  map_rows_source_stand_in() : stand_in("map button rows -> submap list, super-map") {}
  bool submap_bar_shown() override { return false; }
  bool tarnex_modem() override { return false; }
  submap_bar_facts submaps() override { return {}; }
  void submap_bar_drawn(const bar_layout&) override {}
  supermap_bar_facts supermap() override { return {}; }
  void map_bar_drawn(const bar_layout&) override {}
  notice_facts notice() override { return {}; }
  void post_submap_message(const std::string&) override {}
  int submap_page_left() override { return 0; }
  int map_page_left() override { return 0; }
};

// What the top buttons need of the robot window, the submap list and device 0.
class robot_panels_source {
 public:
  virtual ~robot_panels_source() = default;
  // The robot edition of the program, with its robot window made.
  virtual bool robot_edition() = 0;
  virtual robot_wizard_facts wizard_facts() = 0;
  // The starting beacon's and the other member's map positions and the submap's mirror.
  virtual bool test_program_beacons(tvector_2d& starting, tvector_2d& other, bool& mirror) = 0;
  // The robot window takes the program text and uploads it.
  virtual void upload_program(const std::vector<std::string>& lines) = 0;
  virtual bool robot_window_visible() = 0;
  virtual bool awake_robot() = 0;
  virtual void open_robot_control() = 0;
  virtual void run_robot_program() = 0;
  virtual auto_zone_facts zone_facts() = 0;
  // The selected submap's service-area points become these; device 0's submap parameters
  // are written.
  virtual void apply_service_zone(const std::vector<tvector_3d>& points) = 0;
  virtual void cancel_service_zone_offer() = 0;
  // Device 0 is a modem in robot mode 1 or 2.
  virtual bool robot_mode() = 0;
};

class robot_panels_source_stand_in : public robot_panels_source, public stand_in {
 public:
  robot_panels_source_stand_in() : stand_in("map top buttons -> robot window, submap list, device 0") {}
  bool robot_edition() override { return false; }
  robot_wizard_facts wizard_facts() override { return {}; }
  bool test_program_beacons(tvector_2d&, tvector_2d&, bool&) override { return false; }
  void upload_program(const std::vector<std::string>&) override {}
  bool robot_window_visible() override { return false; }
  bool awake_robot() override { return false; }
  void open_robot_control() override {}
  void run_robot_program() override {}
  auto_zone_facts zone_facts() override { return {}; }
  void apply_service_zone(const std::vector<tvector_3d>&) override {}
  void cancel_service_zone_offer() override {}
  bool robot_mode() override { return false; }
};

class map_rows_overlay {
 public:
  map_rows_overlay(map_rows_source& rows, robot_panels_source& panels, tdemo_robot_context& demo)
      : rows_(rows), panels_(panels), demo_(demo) {}

  // The assistant's step is the program's robot first-start test state (switches.h).

  // `clock_height`: the clock block's height when the clock is shown, else 0; `blink` the
  // 100 ms blink counter 0..29.
  void paint(QPainter& p, int width, int height, uint32_t background, int clock_height, int blink);
  // A press on a top button; true when taken.
  bool press(int x, int y);
  int panel_mode() const { return layout_.mode; }
  const robot_panels_layout& panels() const { return layout_; }
  // The line above which the bottom texts sit, from the bars of the last paint.
  int base_line(int height) const;
  // The window's once-a-second step: while the last paint found the selected submap's
  // distances complete, that time counts up ("Freeze submap!" waits two of these).
  void second_tick() {
    if (complete_shown_) ++complete_seconds_;
  }
  // The last paint's bars held more buttons than they show: their page controls show.
  bool submap_page_shown() const { return submap_page_shown_; }
  bool map_page_shown() const { return map_page_shown_; }

 private:
  void paint_bar(QPainter& p, const bar_layout& l);
  void paint_panels(QPainter& p, int width, int clock_height, uint32_t background);

  map_rows_source& rows_;
  robot_panels_source& panels_;
  tdemo_robot_context& demo_;
  robot_panels_layout layout_;
  std::vector<tvector_3d> zone_points_;
  // What the last paint drew of the bottom bars.
  bool submap_two_rows_ = false, map_bar_drawn_ = false;
  bool submap_page_shown_ = false, map_page_shown_ = false;
  int map_bar_top_ = 0;
  // The notice's complete state in the last paint, and the seconds it has lasted.
  bool complete_shown_ = false;
  int complete_seconds_ = 0;
};

}  // namespace vz
