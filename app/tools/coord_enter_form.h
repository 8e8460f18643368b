// The coordinates dialog: sets a beacon's location by hand ("Set manual"), lets the beacon
// find it itself ("Auto"), or takes a waypoint's coordinates. A beacon in a frozen submap
// is refused with a message; a missing or sleeping device is ignored silently.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/messages/messages_list.h"
#include "base/state/stand_ins.h"

class QLineEdit;
class QPushButton;

namespace vz {

class tfloatedit_wrap;

// The routed device location block: x, y, z in millimetres (int32, halves to even), a byte
// 255, three int32 zeros and the mode byte (2 manual, 10 automatic).
constexpr size_t kLocationBlockSize = 26;
using location_block = std::array<uint8_t, kLocationBlockSize>;
location_block make_location_block(double x, double y, double z, uint8_t mode);

// What the dialog needs of the device list.
class coord_enter_devices {
 public:
  virtual bool list_exists() = 0;
  virtual bool present_awake(int32_t address) = 0;
  // Queues the block's write and marks the device to read its routed parameters again.
  virtual void write_location(int32_t address, const location_block& block) = 0;

 protected:
  ~coord_enter_devices() = default;
};

// What it needs of the map, its data and the map-build assistant.
class coord_enter_map {
 public:
  virtual std::vector<int32_t> frozen_submaps_with(int32_t address) = 0;  // frozen submaps holding it
  virtual void post_message(const std::string& text, double seconds, tcolor colour) = 0;
  virtual std::optional<double> beacon_height(int32_t address) = 0;  // of its map item
  virtual bool map_build_visible() = 0;
  // The assistant keeps a height per beacon: the address says whose.
  virtual void map_build_set_beacon_height(int32_t address, double z) = 0;
  virtual void apply_waypoint(double x, double y, double z) = 0;

 protected:
  ~coord_enter_map() = default;
};

// Until those parts exist: no device list, no map.
class coord_enter_devices_stand_in : public coord_enter_devices, public stand_in {
 public:
  coord_enter_devices_stand_in() : stand_in("coordinates dialog -> device list") {}
  bool list_exists() override { return false; }
  bool present_awake(int32_t) override { return false; }
  void write_location(int32_t, const location_block&) override {}
};
class coord_enter_map_stand_in : public coord_enter_map, public stand_in {
 public:
  coord_enter_map_stand_in() : stand_in("coordinates dialog -> map, map build") {}
  // For links that answer a part themselves and name what still stands in.
  std::vector<int32_t> frozen_submaps_with(int32_t) override { return {}; }
  void post_message(const std::string&, double, tcolor) override {}
  std::optional<double> beacon_height(int32_t) override { return std::nullopt; }
  bool map_build_visible() override { return false; }
  void map_build_set_beacon_height(int32_t, double) override {}
  void apply_waypoint(double, double, double) override {}
};

// The dialog's links: each part's stand-in until the wiring plugs the part's own.
struct coord_enter_links {
  coord_enter_devices* devices = &shared_stand_in<coord_enter_devices_stand_in>();
  coord_enter_map* map = &shared_stand_in<coord_enter_map_stand_in>();
  // The actions log row; log_action_position_setup when empty (tests replace it).
  std::function<void(int32_t address, const std::string& text)> log_position_setup;
};

class Tcoord_enter_form : public QDialog {
 public:
  explicit Tcoord_enter_form(QWidget* parent = nullptr);
  ~Tcoord_enter_form() override;

  void place_at(int64_t packed_point);
  // Sets everything up for the address and mode (0 beacon, 1 waypoint), then shows modally.
  void open(int32_t address, double x, double y, double z, int32_t mode);
  void prepare(int32_t address, double x, double y, double z, int32_t mode);
  // True when the location went to the device; a beacon in a frozen submap (with the check),
  // a missing or sleeping device or one without a height (without use_z) gets nothing.
  bool apply(int32_t address, double x, double y, double z, bool use_z, bool check_frozen);

  void set_manual_click();
  void auto_click();
  void waypoint_ok_click();

  coord_enter_links links;
  bool done_flag = false;
  int32_t address = 0;
  int32_t mode = 0;

  QLineEdit* x_edit;
  QLineEdit* y_edit;
  QLineEdit* z_edit;
  QPushButton* ok_button;
  QPushButton* auto_button;
  QPushButton* ok_button_wp;
  QPushButton* cancel_button;
  std::unique_ptr<tfloatedit_wrap> x_wrap, y_wrap, z_wrap;

 private:
  void log_position(int32_t address, const std::string& text);
};

Tcoord_enter_form* coord_enter_form();
void create_coord_enter_form();

class trobots_list;

// The dialog opened for a device of the list at the screen point, on the device's place on
// the map (metres): it works on the address the device's requests go to (255 for a
// retranslator). Nothing opens without the dialog or the device.
void open_coordinates_of_device(Tcoord_enter_form* form, trobots_list* list, int32_t address, double x, double y,
                                double z, int screen_x, int screen_y);

}  // namespace vz
