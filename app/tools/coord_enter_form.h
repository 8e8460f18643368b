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

class QLineEdit;
class QPushButton;

namespace vz {

class tfloatedit_wrap;

// The routed device location block: x, y, z in millimetres (int32, halves to even), a byte
// 255, three int32 zeros and the mode byte (2 manual, 10 automatic).
constexpr size_t kLocationBlockSize = 26;
using location_block = std::array<uint8_t, kLocationBlockSize>;
location_block make_location_block(double x, double y, double z, uint8_t mode);

// What the dialog needs of the device list, the map and the map-build assistant; filled by
// their owners at start-up. Empty entries answer "absent".
struct coord_enter_links {
  std::function<bool()> device_list_exists;
  std::function<bool(int32_t address)> device_present_awake;
  std::function<std::vector<int32_t>(int32_t address)> frozen_submaps_with;  // frozen submaps holding it
  std::function<void(const std::string& text, double seconds, tcolor colour)> post_map_message;
  std::function<std::optional<double>(int32_t address)> beacon_height;  // of its map item
  // Queues the block's write and marks the device to read its routed parameters again.
  std::function<void(int32_t address, const location_block& block)> write_location;
  std::function<bool()> map_build_visible;
  std::function<void(double z)> map_build_set_beacon_height;
  std::function<void(double x, double y, double z)> apply_waypoint;
  // The actions log row; log_action_position_setup when empty.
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
  void apply(int32_t address, double x, double y, double z, bool use_z, bool check_frozen);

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

}  // namespace vz
