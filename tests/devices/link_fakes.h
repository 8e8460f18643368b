// Fakes in place of the device code's links: one plugged for as long as it lives (the
// link it replaced comes back afterwards), the map window's left panel and the event
// journal caught in lists.
#pragma once

#include <string>
#include <vector>

#include "devices/links/device_events.h"
#include "devices/links/device_links.h"

namespace testsupport {

template <class Link>
class plugged {
 public:
  plugged(Link*& slot, Link& fake) : slot_(slot), before_(slot) { slot_ = &fake; }
  ~plugged() { slot_ = before_; }
  plugged(const plugged&) = delete;
  plugged& operator=(const plugged&) = delete;

 private:
  Link*& slot_;
  Link* before_;
};

// The device events without listeners for as long as it lives, and again afterwards, so
// that the listeners a test registers never outlive it.
class device_events_cleared {
 public:
  device_events_cleared() { vz::reset_device_events(); }
  ~device_events_cleared() { vz::reset_device_events(); }
  device_events_cleared(const device_events_cleared&) = delete;
  device_events_cleared& operator=(const device_events_cleared&) = delete;
};

// The device list's count of checks that hold the position packs back.
class countdown_device_list : public vz::device_list_stand_in {
 public:
  int32_t countdown = 0;
  int32_t submap_countdown() override { return countdown; }
  void set_submap_countdown(int32_t checks) override { countdown = checks; }
  void lower_submap_countdown() override {
    if (countdown > 0) --countdown;
  }
};

// The map window's left messages panel, caught as "text /seconds colour".
class left_panel_capture : public vz::map_view_stand_in {
 public:
  void left_panel_message(const std::string& text, int seconds, uint32_t colour) override {
    lines.push_back(text + " /" + std::to_string(seconds) + " " + std::to_string(colour));
  }
  std::vector<std::string> lines;
};

class journal_capture : public vz::automation_stand_in {
 public:
  explicit journal_capture(std::vector<std::string>& lines) : lines_(lines) {}
  void journal_write(const std::string& text) override { lines_.push_back(text); }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace testsupport
