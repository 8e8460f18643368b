// A firmware write is judged twice, and neither judgement trusts the write's own success
// flag. Before the install command the block sums the device echoes are compared with the
// sums of the bytes sent: a device that confirms some blocks and disagrees on others gets
// no install command and keeps its old firmware. After the write the restart watch waits
// for the device to come back, reads its version and compares it with the version that
// was expected. Both keep one program-wide state, run on the GUI thread and write their
// findings to the events log as "firmware verification" lines.
#pragma once

#include <cstdint>
#include <string>

#include "firmware/fw_flash_indicator.h"

namespace vz {

class trobot_vodudoduz_parameters;

// ---- Verification of the blocks before the commit ----

enum fw_verify_state : int32_t {
  fw_verify_none = 0,       // nothing streamed yet
  fw_verify_streaming = 1,
  fw_verify_verified = 2,
  fw_verify_mismatch = 3,
  fw_verify_unverified = 4,
};

// Starts a run. checks_enabled is false for writes whose protocol returns no block sum;
// note says why.
void fw_verify_begin(const std::string& device_name, const std::string& file_name, int32_t expected_blocks,
                     bool checks_enabled, const std::string& note);
// Checks one block right after the library reported it written, against the library's
// sum of the block it sent and the device's answer of that exchange.
void fw_verify_block(int32_t index, uint32_t flash_address, const uint8_t* data, int32_t length);
// The same with the library's sum and the answer's reserved word given.
void fw_verify_block_answer(int32_t index, uint32_t flash_address, const uint8_t* data, int32_t length,
                            uint8_t library_sum, uint16_t echo);
void fw_verify_settle();
bool fw_verify_commit_allowed();
// Settles and journals the verdict, once per run.
void fw_verify_finish();
fw_verify_state fw_verify_verdict();
std::string fw_verify_verdict_text();
std::string fw_verify_short_text();

// ---- The restart watch ----

// Seconds the watch waits before its no-answer verdict.
constexpr int32_t kFwConfirmWindowS = 900;

// Arms the watch after a write (also a failed one: it then checks the device survived).
void fw_confirm_arm(trobot_vodudoduz_parameters* device, bool committed, bool multi_device_run,
                    const std::string& image_name, const std::string& device_name);
// One step of the watch (every tick of the flash indicator).
void fw_confirm_tick();
// fw_confirm_state_value (the flash indicator names the states).
fw_confirm_state_value fw_confirm_current_state();
std::string fw_confirm_banner();
std::string fw_confirm_short_text();
void fw_confirm_clear();
void fw_confirm_clear_if_confirmed();
void fw_confirm_clear_if_failed();

// An expected version stated for the next arm (command files); consumed by that arm.
void fw_expect_state(int32_t major, int32_t minor, int32_t build);
void fw_expect_clear();
std::string fw_expect_text();
// Whether the next arm may take the expected version from the versions table.
void fw_expect_allow_table(bool allowed);

// "?" for a negative major, else the firmware version text.
std::string version_text_or_unknown(int32_t major, int32_t minor, int32_t build);
// One "firmware verification" line of the events log: text1 + ": " + text2.
void fw_verification_journal(const std::string& text1, const std::string& text2);

// Back to the start-up state (tests, a new run of the program model).
void fw_verification_reset();

}  // namespace vz
