/*
 * Follows the modem's radio settings from the write requests it sees and decides from them which
 * hidden devices can be heard. An accepted command replaces the current tuning and joins the
 * history; unreachable() compares that tuning with the address's hiding rule on each call. A
 * hidden device therefore disappears again once the modem is tuned elsewhere.
 */
#include "tools/devsim/radio_tuning.h"

#include <algorithm>

#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/misc_commands.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {
namespace proto = tessaro::protocol;
constexpr size_t kMiscArgs = 6;  // guard, code, complement
bool is_write(uint8_t fn) { return fn == 0x10 || fn == 0x11; }
}  // namespace

void radio_tuning::hide_except_profile(uint8_t address, std::vector<uint8_t> pattern) {
  std::lock_guard<std::mutex> g(lock_);
  // Replaces any earlier rule for the address, so a device is tied to one profile or one offset,
  // not both.
  hidden_[address] = {kind::temporary_profile, 0, std::move(pattern)};
}

void radio_tuning::hide_except_offset(uint8_t address, int8_t offset) {
  std::lock_guard<std::mutex> g(lock_);
  hidden_[address] = {kind::frequency_offset, offset, {}};
}

radio_tuning::tuning radio_tuning::current() const {
  std::lock_guard<std::mutex> g(lock_);
  return current_;
}

std::vector<radio_tuning::tuning> radio_tuning::history() const {
  std::lock_guard<std::mutex> g(lock_);
  return history_;
}

void radio_tuning::observe(const request_info& rq) {
  if (!is_write(rq.function)) return;
  tuning t;
  const auto& d = rq.data;
  if (rq.reg == proto::kRegRadioScan && d.size() >= 5) {
    t.how = kind::frequency_offset;
    t.searched = d[0];
    t.offset = int8_t(d[1]);
    t.dwell_ms = tessaro::load_le<uint16_t>(d.data() + 2);
    t.flag = d[4];
  } else if (rq.reg == proto::kRegMisc && d.size() >= kMiscArgs &&
             tessaro::load_le<uint32_t>(d.data()) == proto::kMiscGuard &&
             d[4] == proto::misc::kTemporaryProfile && uint8_t(d[4] ^ d[5]) == 0xFF) {
    // Reached only if code and complement agree, as 0x31 and 0xCE do; the bytes after these six
    // are the profile, which may be empty.
    t.how = kind::temporary_profile;
    t.profile.assign(d.begin() + long(kMiscArgs), d.end());
  } else {
    return;
  }
  std::lock_guard<std::mutex> g(lock_);
  current_ = t;
  // The move must come after the copy into current_, as it empties t.
  history_.push_back(std::move(t));
}

// The caller holds lock_. A pattern 2, 3 matches the profile 1, 2, 3, 4 but not 2, 9, 3; an empty
// pattern matches any profile that has bytes.
bool radio_tuning::matches(const heard_on& h) const {
  if (current_.how != h.how) return false;
  if (h.how == kind::frequency_offset) return current_.offset == h.offset;
  return std::search(current_.profile.begin(), current_.profile.end(), h.pattern.begin(), h.pattern.end()) !=
         current_.profile.end();
}

bool radio_tuning::unreachable(uint8_t address) const {
  std::lock_guard<std::mutex> g(lock_);
  const auto it = hidden_.find(address);
  return it != hidden_.end() && !matches(it->second);
}

}  // namespace devsim
