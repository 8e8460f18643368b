// The small windows beside the map: the short-info popup of a robot, the round obstacles
// for robots, the action of a mobile beacon's button 1, the forced beacon search and the
// hard hand-over grid. Each is made once and shown on demand; their rules are in
// map_side_rules.h.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/layers/setup_items.h"
#include "map/window/map_side_rules.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vz {

// What the windows need of the device list and the map window.
class map_side_devices {
 public:
  virtual ~map_side_devices() = default;
  // The captions and value texts of the device's RSSI and radio-address rows; false when
  // the device is gone.
  virtual bool robot_info(int32_t address, std::string& rssi_caption, std::string& rssi,
                          std::string& address_caption, std::string& address_text) = 0;
  // Button 1's "Clear map".
  virtual void clear_map() = 0;
  virtual bool devices_exist() = 0;
  // A device other than device 0 counts down a wake-up.
  virtual bool wake_in_progress() = 0;
  // Misc command 53 with the payload byte 2 to device 0.
  virtual void send_beacon_search() = 0;
  // The active devices other than device 0 with the value of their RSSI rows.
  virtual std::vector<found_beacon> connected_beacons() = 0;
  // The awake devices keep "use"; each listed beacon's device takes its tick as "use" and
  // starts a wake-up countdown; then the mask is written and device 0 wakes the map.
  virtual void wake_beacons(const std::vector<found_beacon>& beacons) = 0;
};

class map_side_devices_stand_in : public map_side_devices, public stand_in {
 public:
  map_side_devices_stand_in() : stand_in("map-side windows -> device list and device records") {}
  bool robot_info(int32_t, std::string&, std::string&, std::string&, std::string&) override { return false; }
  void clear_map() override {}
  bool devices_exist() override { return false; }
  bool wake_in_progress() override { return false; }
  void send_beacon_search() override {}
  std::vector<found_beacon> connected_beacons() override { return {}; }
  void wake_beacons(const std::vector<found_beacon>&) override {}
};

// The robot's short-info popup: its RSSI and radio address, closed 0.5 s after the
// pointer left it.
class Trobot_shortinf_form : public QWidget {
 public:
  explicit Trobot_shortinf_form(map_side_devices& devices, QWidget* parent = nullptr);
  // At a screen point (20 pixels lower); address -1: no device is shown.
  void show_for(const QPoint& screen_point, int32_t address);
  void refresh();
  // The 100 ms timer.
  void tick();
  int32_t device_shown() const { return address_; }
  QTableWidget* grid() const { return grid_; }
  const popup_close_countdown& countdown() const { return countdown_; }

 protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  map_side_devices& devices_;
  QTableWidget* grid_;
  QTimer* timer_;
  popup_close_countdown countdown_;
  int32_t address_ = -1;
};

// Round obstacles for the robots, placed at the mobile beacon drawn last.
class Tobstacles_form : public QWidget, public obstacles_window {
 public:
  explicit Tobstacles_form(QWidget* parent = nullptr);
  // The map's obstacle set this window edits; none until the map view made it.
  void set_obstacles(tdrawitem_obstacles_round* set) { obstacles_ = set; }
  void open(const QPoint& main_window_top_left);
  // The map view draws a mobile beacon / begins a frame.
  void note_rovik_drawn(double x, double y);
  void begin_frame() { rovik_drawn_ = false; }
  // The 1 s timer.
  void tick();
  void obstacle_at_rovik();
  void remove_obstacle();
  void remove_all_obstacles();
  void refresh();

  bool exists() override { return true; }
  int selected_index() override;

  QListWidget* list() const { return list_; }
  QSpinBox* size_edit() const { return size_; }
  QPushButton* at_rovik_button() const { return at_rovik_; }

 private:
  void size_changed(int size_cm);

  tdrawitem_obstacles_round* obstacles_ = nullptr;
  QListWidget* list_;
  QSpinBox* size_;
  QPushButton* at_rovik_;
  QTimer* timer_;
  double rovik_x_ = 0, rovik_y_ = 0;
  bool rovik_drawn_ = false;
  bool placed_ = false;
};

// The action of a mobile beacon's button 1.
class Trovik_buttons_form : public QDialog {
 public:
  explicit Trovik_buttons_form(map_side_devices& devices, QWidget* parent = nullptr);
  // From the buttons-state tracker: button 1 went from released to pressed since its last
  // report.
  void on_button1(bool newly_pressed);
  QComboBox* action_combo() const { return combo_; }

 private:
  map_side_devices& devices_;
  QComboBox* combo_;
  rovik_button1_edge edge_;
};

// The forced beacon search: the beacons that answered, ticked for waking.
class Tpreliminary_search_beacons_form : public QWidget {
 public:
  explicit Tpreliminary_search_beacons_form(map_side_devices& devices, QWidget* parent = nullptr);
  void open(const QPoint& main_window_top_left);
  // True when the address is new. The stream's beacon-found events add as not connected.
  bool add_beacon(int32_t address, int32_t rssi, bool connected);
  void redraw();
  // The 2 s timer.
  void tick();
  void wake_selected();
  QListWidget* list() const { return list_; }
  const beacon_search_list& beacons() const { return found_; }

 private:
  map_side_devices& devices_;
  QListWidget* list_;
  QTimer* timer_;
  beacon_search_list found_;
  bool placed_ = false;
};

// The hard hand-over telemetry grid; the rovik hand-over window fills it.
class Trovik_hard_handover_form : public QWidget {
 public:
  explicit Trovik_hard_handover_form(QWidget* parent = nullptr);
  QTableWidget* grid() const { return grid_; }

 private:
  QTableWidget* grid_;
};

}  // namespace vz
