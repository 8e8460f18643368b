// The device's own Default settings after a successful firmware update. The device
// restarts after the flash and may take a while to come back, to finish its
// identification reads and to accept a write, so the apply is scheduled for the device's
// CPU id and then driven one step per tick of an action timer: it runs the parameter
// panel's Default action once the device is ready, backs off between attempts, follows
// the device through the restart the Default causes, and ends when the device itself
// reports default settings, when the Default write confirms it, or after a limit of
// attempts. One apply at a time; everything runs on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

struct post_update_default_record {
  bool active = false;
  std::string cpu_id = "none";
  bool full_radio_carried = false;
  double scheduled_at = 0;  // mono seconds
  int32_t backoff = 1;      // ticks before the next attempt
  int32_t ticks = 0;        // ticks since the last attempt
  int32_t applies = 0;
  bool went_inactive = false;  // the device was seen gone or inactive after an attempt
  bool still_trying_shown = false;
  std::string last_trace;
  // The default write's shared flags: keep the radio settings (cleared by the write that
  // used it), and the operator's request to include the radio.
  bool keep_radio = false;
  bool full_radio_request = false;
  // How the last apply ended without the Default (given up after the limit of attempts, or
  // never armed because the id named no unit), as the operator was told; empty otherwise.
  // Cleared by the next arming.
  std::string failure;
};

const post_update_default_record& post_update_default_state();

// Arms the apply for the device with this short CPU-id text (the firmware window calls it
// after a successful write when the Default is to follow). An id that names no unit (all
// zero, empty) is refused with a red message, and nothing is armed.
void post_update_default_schedule(const std::string& cpu_id);
// The same, with the radio settings included or left as they are.
void post_update_default_schedule_ex(const std::string& cpu_id, bool full_radio);
// A Default sent by hand re-arms; the attempts count on for the same unit.
void post_update_default_rearm(const std::string& cpu_id);
void post_update_default_cancel();
// The device confirmed its Default: the apply for it ends.
void post_update_default_confirm(const std::string& cpu_id);
bool post_update_default_active_for(const std::string& cpu_id);
// One step; the action-timer subscriber.
void post_update_default_check();

// The default write's keep-radio flag.
bool post_update_default_keep_radio();
void post_update_default_clear_keep_radio();
void post_update_default_set_full_radio_request(bool on);

// Back to the start-up state (tests).
void post_update_default_reset();

// The subscriber number and its default timer.
constexpr int32_t kDefaultApplySubscriber = 2;
constexpr int32_t kDefaultApplyTimer = 1;

}  // namespace vz
