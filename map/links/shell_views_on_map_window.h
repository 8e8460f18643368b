// What of the shell shows on the map window or reads the device list: the press
// feedback's line in the information messages, the bench lock banner over the messages
// panel, and the port hand-over's notices, switch hint and wake-up. The window and the list
// are looked up at every call: both are made after the links are set, and a call before
// (or after the window is gone) finds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/control_handover.h"
#include "app/tools/bench_lock_banner.h"
#include "app/widgets/press_feedback.h"
#include "base/messages/messages_list.h"

namespace vz {

class Tvodudoduz_graph_form;
class trobots_list;

using map_form_lookup = Tvodudoduz_graph_form* (*)();

// The " - pressed" line goes to the information messages list and the box that shows it.
class press_feedback_on_map final : public press_feedback_target {
 public:
  explicit press_feedback_on_map(map_form_lookup form) : form_(form) {}
  tmessages_list* list() override;
  message_list_box* box() override;

 private:
  map_form_lookup form_;
};

// The banner lies over the bottom of the messages panel and the splitter below it; both
// are the window's own children, so the window is the banner's parent.
class bench_banner_on_map final : public bench_banner_host {
 public:
  explicit bench_banner_on_map(map_form_lookup form) : form_(form) {}
  QWidget* map_panel() override;
  QWidget* alarm_panel() override;
  QWidget* top_splitter() override;

 private:
  map_form_lookup form_;
};

// The hand-over's notices in a slot of their own of the information messages list, and
// the switch hint of the control cell (the map's hint 62).
class handover_on_map final : public handover_map_window {
 public:
  static constexpr int kSwitchHintId = 62;
  explicit handover_on_map(map_form_lookup form) : form_(form) {}
  bool exists() override;
  void notice(const std::string& text, double seconds, uint32_t colour) override;
  void hide_hint() override;

 private:
  map_form_lookup form_;
  tmessages_list_item slot_{-1, 0, false};
};

// The stationary and mobile beacons of the device list, device 0's system wake-up, and
// whether a woken device is ready: awake in the normal state and, for a mobile beacon, with
// an own fix or a fusion frame since the wake-up began (or none of either ever).
class handover_device_list_on_device_list final : public handover_device_list {
 public:
  explicit handover_device_list_on_device_list(trobots_list* (*list)()) : list_(list) {}
  std::vector<handover_device> devices() override;
  bool send_system_wake() override;
  bool device_ready(int32_t address, int64_t since_wake_ms) override;
  std::string display_name(int32_t address) override;
  // What the device list does when control comes back is not described: it keeps no flag.
  void set_control_returned() override {}

 private:
  trobots_list* (*list_)();
};

}  // namespace vz
