// Fakes in place of the device code's links: one plugged for as long as it lives (the
// link it replaced comes back afterwards), and the event journal caught in a list.
#pragma once

#include <string>
#include <vector>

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

class journal_capture : public vz::automation_stand_in {
 public:
  explicit journal_capture(std::vector<std::string>& lines) : lines_(lines) {}
  void journal_write(const std::string& text) override { lines_.push_back(text); }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace testsupport
