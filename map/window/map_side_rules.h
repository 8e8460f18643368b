// The rules of the small windows beside the map, apart from their widgets: the robot
// popup's close countdown, the obstacle list's lines, the action of a mobile beacon's
// button 1, the automatic beacon detection's tick, the forced beacon search's list, and the
// zone list model of the panel at the bottom of the map (its capacity, pages, scrolling and
// presses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

// The robot popup closes a number of 100 ms ticks after the pointer left it.
class popup_close_countdown {
 public:
  static constexpr int kTicksAfterLeave = 5;
  void start() { count_ = 0; }
  void pointer_entered() { count_ = 0; }
  void pointer_left() { count_ = kTicksAfterLeave; }
  // One tick; true when the popup closes now.
  bool tick();
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// An obstacle's radius in metres for its size in centimetres.
inline double obstacle_radius(int size_cm) { return size_cm / 100.0; }
// "X= 1.50; Y= 2.00; R= 0.35".
std::string obstacle_line(double x, double y, double radius);

// Button 1 of a mobile beacon: the chosen action runs once per press, however many state
// reports show the button held.
class rovik_button1_edge {
 public:
  // `newly_pressed`: the button went from released to pressed since its last report. True
  // when the action runs now.
  bool report(bool newly_pressed);

 private:
  bool previous_ = false;
};
constexpr uint8_t kRovikButtonNone = 0, kRovikButtonClearMap = 1;

// The automatic beacon detection's 500 ms tick.
struct beacons_autodetect_facts {
  bool profile_allows = false;
  bool setting_on = false;
  bool modem_active = false;
  bool is_modem = false;
  bool is_modem_hw27 = false;
  bool resiliency_mode = false;
};
struct beacons_autodetect_step {
  bool running = false;
  bool send_search = false;  // misc command 55 to device 0
};
// `coin` is a uniform draw of 0 or 1: the search goes out on 0.
beacons_autodetect_step beacons_autodetect_tick(const beacons_autodetect_facts& f, int coin);
constexpr int32_t kAutodetectSearchCommand = 55;
constexpr int32_t kForcedSearchCommand = 53;
constexpr uint8_t kForcedSearchPayload = 2;

// The beacons the forced search found, sorted by address.
struct found_beacon {
  int32_t address = 0;
  int32_t rssi = 0;  // dBm
  bool selected = true;
  bool connected = false;
};
class beacon_search_list {
 public:
  // True when the address is new (appended selected, then sorted); a known address takes
  // the newer RSSI and connected mark.
  bool add(int32_t address, int32_t rssi, bool connected);
  void clear() { beacons_.clear(); }
  void set_selected(size_t index, bool on);
  const std::vector<found_beacon>& beacons() const { return beacons_; }
  // "Beacon n007   RSSI:-70 dBm", with "  Already connected" for a connected one.
  static std::string line(const found_beacon& b);

 private:
  std::vector<found_beacon> beacons_;
};

// What the zone list model needs of the program.
class solid_map_links {
 public:
  virtual ~solid_map_links() = default;
  virtual bool devices_exist() = 0;
  virtual bool modem_present() = 0;
  // A limiting zone of kind 3 ("Service") is added.
  virtual void add_service_zone() = 0;
  virtual void select_zone(int32_t index) = 0;
  virtual void clear_device_selection() = 0;
  // The map window's zone menu at the cursor.
  virtual void open_zone_menu() = 0;
  virtual void redraw() = 0;
};

class solid_map_links_stand_in : public solid_map_links, public stand_in {
 public:
  solid_map_links_stand_in() : stand_in("zone list panel -> device list, zones, map window") {}
  bool devices_exist() override { return false; }
  bool modem_present() override { return false; }
  void add_service_zone() override {}
  void select_zone(int32_t) override {}
  void clear_device_selection() override {}
  void open_zone_menu() override {}
  void redraw() override {}
};

struct solid_rect {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool strictly_inside(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};

// The zone list panel at the bottom of the map: one button per zone and an add button,
// painted by the map window, which hands its presses and page changes here.
class tsolid_map {
 public:
  struct item {
    int32_t zone = 0;
    solid_rect rect;
  };
  explicit tsolid_map(solid_map_links& links) : links_(&links) {}
  void set_links(solid_map_links& links) { links_ = &links; }

  item& add_item(int32_t zone);
  void clear();
  // Button places for a panel whose left edge is `panel_left`; 5 without the map window.
  static int capacity(int panel_left, bool window_exists = true);
  static int page_count(int items, int capacity);
  // Kinds 1 and 2 page forward, 100 to the end, -1 and -2 back; others change nothing.
  void scroll(int kind, int capacity, bool map_button_shown);
  // Button 0 left, 1 right; true when the press was the panel's.
  bool mouse_down(int x, int y, int button);
  void select_item(int32_t zone);

  std::vector<item>& items() { return items_; }
  solid_rect add_button;
  int first = 0, last = 0;
  int32_t selected = -1;
  int menu_item = -1;  // the item the context menu was opened on

 private:
  solid_map_links* links_;
  std::vector<item> items_;
};

}  // namespace vz
