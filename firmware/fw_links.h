// What the firmware write asks of the parts around it: the firmware window (its stage,
// file, check box, cancel flag and progress controls), the flash indicator (start, steps,
// refusals, the commit's result, its message-pumping wait) and the network's wake and
// quiet around a write, and the file checks. The indicator, the checks and the network
// wake are this area's own; the window is a named stand-in with the neutral answer (no
// window) until the program plugs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobot_async_firmware_update;

enum fw_update_stage : int32_t { fw_stage_file_select = 0, fw_stage_update = 1, fw_stage_done = 2 };

class fw_window_link {
 public:
  virtual ~fw_window_link() = default;
  virtual bool exists() = 0;
  virtual bool visible() = 0;
  virtual fw_update_stage stage() = 0;
  // The device the window flashes; none without one.
  virtual trobot_vodudoduz_parameters* target() = 0;
  virtual bool update_all_checked() = 0;
  virtual bool cancel_requested() = 0;
  // The file field (full path) and its change.
  virtual std::string file_path() = 0;
  virtual void set_file(const std::string& path) = 0;
  // Enters a stage; false when the window refused (it may also throw).
  virtual bool enter_stage(fw_update_stage stage) = 0;
  // A refused start: the window goes back to file selection.
  virtual void back_to_file_select() = 0;
  virtual void show_short_error(const std::string& text) = 0;
  // A refusal the operator must acknowledge: a modal box with the whole text, over the
  // window where there is one.
  virtual void show_refusal_box(const std::string& text) = 0;
  // The note under the file field: its text, an informative note, an error note.
  virtual std::string note_text() = 0;
  virtual void show_note(const std::string& text) = 0;
  virtual void show_error_note(const std::string& text) = 0;
  virtual void clear_note() = 0;
  virtual void set_stage_caption(const std::string& text) = 0;
  virtual void set_update_label(const std::string& text) = 0;
  // A command file flashes this device with this file: the window takes it as its target
  // with the file set, the box unchecked and the flags of the last run cleared.
  virtual void prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) = 0;
  // Progress of the plain write: the one bar shown, the strips hidden; the block text and
  // bar position (percent, or below 0 to leave it); the devices list lines.
  virtual void show_plain_progress() = 0;
  virtual void show_block_progress(const std::string& label, int32_t percent) = 0;
  virtual void show_devices_list(const std::string& lines) = 0;
  // The write job ended (ok: it succeeded).
  virtual void update_done(bool ok) = 0;
  // The write was cut off by the link (the port went, the device fell silent): what was
  // done and what the device holds, told in place of the plain failure.
  virtual void write_cut(const std::string& text) = 0;

  // The writes in rounds and the broadcasts. The strips of rounds 0 .. round are shown
  // (strip 1 is round 0's), the single bar hidden.
  virtual void show_round_strips(int32_t round) = 0;
  // The group box while a write in rounds runs: disabled at its start.
  virtual void set_update_all_enabled(bool enabled) = 0;
  // Repaints one block strip (1..8) now; the others wait for the next paint.
  virtual void paint_block_strip(int32_t strip) = 0;
  // The error list under the strips, one line per failed block or block range.
  virtual void show_error_blocks(const std::string& lines) = 0;
  // Repaints the whole window (each broadcast round).
  virtual void repaint_window() = 0;
};

class fw_flash_link {
 public:
  virtual ~fw_flash_link() = default;
  virtual void flash_start(const std::string& device_name, const std::string& port_text,
                           const std::string& file_name) = 0;
  virtual void flash_refused(const std::string& device_name, const std::string& text) = 0;
  virtual void flash_commit(bool commit_sent, bool accepted, const std::string& port_text, int32_t address) = 0;
  // The current start step ("" clears it).
  virtual void flash_start_step(const std::string& text) = 0;
  // Waits while letting the window process its messages.
  virtual void wait_ms(int32_t ms) = 0;
  // A note beside the flash message; a sticky one stays for an hour ("" removes it).
  virtual void flash_note(const std::string& text) = 0;
  virtual void flash_sticky_note(const std::string& text) = 0;
  // The write was cut off by the link; the text says what was done and what is left.
  virtual void flash_cut(const std::string& text) = 0;
  // A block was handled: every mark of the write shows the new count at once.
  virtual void flash_progress() = 0;
};

class fw_network_link {
 public:
  virtual ~fw_network_link() = default;
  virtual void quiet_roviks_for_rhu(trobot_async_firmware_update& job) = 0;
  // The flash address got no answer: wake the network (when allowed) or wait.
  virtual void wake_network(trobot_async_firmware_update& job, bool wake_allowed) = 0;
  virtual void resleep_devices(trobot_async_firmware_update& job) = 0;
  virtual void wake_roviks_after_rhu(trobot_async_firmware_update& job) = 0;
};

// What the writes read of the live data, the device list and the super-map, which this
// area cannot reach itself.
class fw_surroundings_link {
 public:
  virtual ~fw_surroundings_link() = default;
  // Seconds since the stream processing took in the last rovik stream packet; below 0
  // while none has arrived.
  virtual double seconds_since_rovik_packet() = 0;
  // The device list reaches the selected hubrex unit through the main modem.
  virtual bool relay_mode() = 0;
  // Short CPU ids (24 bits) of the super-map's hubrex units, in the super-map's order.
  virtual std::vector<uint32_t> hubrex_unit_cpu_ids() = 0;
};

class fw_surroundings_stand_in : public fw_surroundings_link, public stand_in {
 public:
  fw_surroundings_stand_in() : stand_in("firmware -> rovik stream, relay mode, super-map units") {}
  double seconds_since_rovik_packet() override { return -1; }
  bool relay_mode() override { return false; }
  std::vector<uint32_t> hubrex_unit_cpu_ids() override { return {}; }
};
fw_surroundings_link*& fw_surroundings();

// The file checks a start runs before anything is sent: the image's structure against its
// window, and the file name against the target's family.
class fw_checks_link {
 public:
  virtual ~fw_checks_link() = default;
  virtual bool image_window_ok(int32_t start, int32_t end, std::string& reason) = 0;
  virtual bool file_name_matches_device(const std::string& path, const trobot_vodudoduz_parameters& device) = 0;
};

class fw_window_stand_in : public fw_window_link, public stand_in {
 public:
  fw_window_stand_in() : stand_in("firmware -> firmware window") {}
  bool exists() override { return false; }
  bool visible() override { return false; }
  fw_update_stage stage() override { return fw_stage_file_select; }
  trobot_vodudoduz_parameters* target() override { return nullptr; }
  bool update_all_checked() override { return false; }
  bool cancel_requested() override { return false; }
  std::string file_path() override { return {}; }
  void set_file(const std::string&) override {}
  bool enter_stage(fw_update_stage) override { return false; }
  void back_to_file_select() override {}
  void show_short_error(const std::string&) override {}
  // Without a window the box stands alone.
  void show_refusal_box(const std::string& text) override;
  std::string note_text() override { return {}; }
  void show_note(const std::string&) override {}
  void show_error_note(const std::string&) override {}
  void clear_note() override {}
  void set_stage_caption(const std::string&) override {}
  void set_update_label(const std::string&) override {}
  void prepare_command_run(trobot_vodudoduz_parameters&, const std::string&) override {}
  void show_plain_progress() override {}
  void show_block_progress(const std::string&, int32_t) override {}
  void show_devices_list(const std::string&) override {}
  void update_done(bool) override {}
  void write_cut(const std::string&) override {}
  void show_round_strips(int32_t) override {}
  void set_update_all_enabled(bool) override {}
  void paint_block_strip(int32_t) override {}
  void show_error_blocks(const std::string&) override {}
  void repaint_window() override {}
};

// The program's own: the flash indicator and the file checks of this area.
class fw_flash_of_indicator : public fw_flash_link {
 public:
  void flash_start(const std::string& device_name, const std::string& port_text,
                   const std::string& file_name) override;
  void flash_refused(const std::string& device_name, const std::string& text) override;
  void flash_commit(bool commit_sent, bool accepted, const std::string& port_text, int32_t address) override;
  void flash_start_step(const std::string& text) override;
  void wait_ms(int32_t ms) override;
  void flash_note(const std::string& text) override;
  void flash_sticky_note(const std::string& text) override;
  void flash_cut(const std::string& text) override;
  void flash_progress() override;
};

class fw_checks_of_program : public fw_checks_link {
 public:
  bool image_window_ok(int32_t start, int32_t end, std::string& reason) override;
  bool file_name_matches_device(const std::string& path, const trobot_vodudoduz_parameters& device) override;
};


struct fw_link_set {
  fw_window_link* window;
  fw_flash_link* flash;
  fw_network_link* network;
  fw_checks_link* checks;
};

fw_link_set& fw_links();
// Every link back to its stand-in.
void reset_fw_links();

// Lets the application process its pending messages, at most every 30 ms and never
// while the program closes.
void fw_pump_messages();
// Lets them through now (after each block of the plain write).
void fw_process_messages();

}  // namespace vz
