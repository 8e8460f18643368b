// What a script asks about a firmware update it started: the version the device must
// report after its restart, and one line of where the update stands. And the boot window:
// "Activate bootloader after connection" switched on for a while without touching the
// saved setting, closed again by a watchdog that every command-file tick runs first.
#pragma once

#include <optional>
#include <string>

namespace vz {

class command_dispatcher;

// ---- The expected version ----

struct flash_expectation {
  int major = 0, minor = 0;
  int third = 0;  // build letter (a = 1 .. z = 26) x 16 + the second minor number 0..15
};
// "8.44.1b" and the like; none when the text is not such a version.
std::optional<flash_expectation> parse_flash_expectation(const std::string& text);

// ---- Where the update stands ----

// What the firmware update reports, read at the moment of the question.
struct flash_status_facts {
  bool update_running = false;
  std::string progress;            // "block n of total"
  std::string image_verification;  // the verification summary
  bool image_refused = false;      // the block sums disagreed and nothing was committed
  std::string install_command;     // empty when no install command was sent
  int restart_state = 0;           // 0 idle, 1 waiting, 2 confirmed, 3 failed, 4 no answer, 5 not confirmed
  std::string restart_verdict;
  bool two_stage_pending = false;
  bool last_write_ok = false;
  bool needs_default = true;  // a flash is complete only with the Default applied after it
  int completion = 0;         // 0 complete, 1 applying, 2 waiting for -d, 3 not complete
  std::string completion_text;
};
flash_status_facts read_flash_status_facts();
// The verdict line of a confirmed flash.
std::string flash_pass_text(const flash_status_facts& f, const std::string& detail);
// The answer of "flashstatus".
std::string flash_status_line(const flash_status_facts& f);

// ---- The boot window ----

// The operator's "Activate bootloader after connection" in memory (never written to the
// settings file here). The menu's check mark follows through the hook the program plugs.
bool activate_bootloader_get();
void activate_bootloader_set(bool on);
void set_activate_bootloader_mark_hook(void (*hook)(bool on));

void boot_window_arm(const std::string& reason);
void boot_window_disarm(const std::string& reason);
bool boot_window_armed();
// First in every command-file tick: closes a window open for more than 600 s.
void flash_operation_watchdog();
// Back to the start-up state (tests): the boot window and the forced upload.
void boot_window_reset();

// ---- "Upload via radio" for one apply of the Default ----

// The parameter panel's "Upload via radio" box as the program plugs it: whether it exists,
// its state, and a change of it that does not save the setting.
struct upload_via_radio_box {
  bool (*exists)() = nullptr;
  bool (*ticked)() = nullptr;
  void (*set_quietly)(bool on) = nullptr;
};
void set_upload_via_radio_box(const upload_via_radio_box& box);
// Who forces the box: a headless applydefaults, and the radio hunt sending a found device
// home. Each holds it for its own apply.
enum class upload_forcer : uint8_t { applydefaults = 1, radio_hunt = 2 };
// Ticks the box for an apply without saving it; the operator's value is the one seen at
// the first forcing of the run.
void upload_via_radio_force_on(upload_forcer by);
// That apply ended: once no other apply holds it, a box this program forced goes back to
// the operator's value.
void upload_via_radio_restore(upload_forcer by);

// "flashexpect", "flashstatus", "bootwindow" and the watchdog.
void add_flash_status_commands(command_dispatcher& d);

}  // namespace vz
