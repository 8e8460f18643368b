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

class journal_capture : public vz::automation_stand_in {
 public:
  explicit journal_capture(std::vector<std::string>& lines) : lines_(lines) {}
  void journal_write(const std::string& text) override { lines_.push_back(text); }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace testsupport
