// The notices the supervisors of the command files show in the map window's messages list,
// each kind in a slot of its own (a newer notice of a kind replaces the older). Colours are
// 0x00BBGGRR. Plugged by the wiring; the stand-in the link starts with shows nothing.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// firmware_older_right is the same notice shown in the right list (fw_older_msg_left off).
// The RHU notes: the fusion-paused note stands in the right list, the others in the left.
enum class notice_slot {
  time_sync,
  advnia_always,
  duplicate_address,
  firmware_older,
  firmware_older_right,
  rhu_not_connected,
  rhu_fusion_paused,
  rhu_hears_nothing,
  rovik_no_own_fix,
  count
};

constexpr uint32_t kNoticeGreen = 0x008000;
constexpr uint32_t kNoticeOrange = 0x0080FF;
constexpr uint32_t kNoticeRed = 0x0000FF;

class command_notices {
 public:
  virtual ~command_notices() = default;
  // Shown at the list's next rebuild, for `seconds`.
  virtual void post_notice(notice_slot slot, const std::string& text, double seconds, uint32_t colour) = 0;
  // Shown at once (the duplicate-address notice), or taken away when `on` is false.
  virtual void show_notice(bool on, notice_slot slot, const std::string& text, double seconds, uint32_t colour) = 0;
};
command_notices*& command_notices_link();

}  // namespace vz
