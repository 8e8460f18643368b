// The flash indicator: the program-wide record of the current or last firmware write. A
// write must stay visible wherever the operator looks, must survive a crash of the program
// and must never end without a clear verdict, so the indicator derives one state from the
// write and its restart confirmation, posts messages to the map window's lists, journals
// every event in the events log, and keeps a marker file beside the program while a write
// runs; a marker found at start-up reports the update a crash cut short.
//
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class stand_in;

// fw_flash_state
enum fw_flash_state_value : int32_t {
  fw_flash_idle = 0,
  fw_flash_flashing = 1,
  fw_flash_streamed_ok = 2,
  fw_flash_failed = 3,
  fw_flash_stalled = 4,
  fw_flash_previous_unfinished = 5,
  fw_flash_confirming = 6,
  fw_flash_confirmed = 7,
  fw_flash_not_confirmed = 8,
  fw_flash_refused = 9,
  fw_flash_applying_default = 10,
};

// The restart confirmation's states (fw_confirm_state).
enum fw_confirm_state_value : int32_t {
  fw_confirm_idle = 0,
  fw_confirm_waiting = 1,
  fw_confirm_confirmed = 2,
  fw_confirm_failed = 3,
  fw_confirm_no_answer = 4,
  fw_confirm_not_confirmed = 5,
};

// Colours of the messages (0x00BBGGRR).
constexpr uint32_t kFlashBlue = 0xFF0000;
constexpr uint32_t kFlashNavy = 0x800000;
constexpr uint32_t kFlashRed = 0x0000FF;
constexpr uint32_t kFlashDarkGreen = 0x006400;
constexpr uint32_t kFlashOrange = 0x0080FF;  // the stalled band's orange

constexpr const char* kFlashMarkerFile = "_fw_flash_in_progress.txt";

// What the indicator reads of the write: the firmware window's stage, the write job's
// block counter and names, the two-stage update.
class fw_write_watch {
 public:
  virtual bool update_busy() = 0;  // the firmware window is in its UPDATE stage
  virtual bool progress_known() = 0;
  virtual std::string block_fraction_text() = 0;  // "n/m" of the block counter
  virtual int32_t progress_percent() = 0;
  virtual bool write_ok() = 0;  // how the last write ended
  virtual std::string job_file_name() = 0;
  virtual std::string job_device_name() = 0;
  virtual bool two_stage_active() = 0;
  virtual std::string target_cpu_id() = 0;  // short CPU-id text of the write's target; empty unknown

 protected:
  ~fw_write_watch() = default;
};

// The image verification and the restart confirmation that follows a write.
class fw_confirm_watch {
 public:
  virtual void tick() = 0;
  virtual int32_t state() = 0;  // fw_confirm_state_value
  virtual std::string banner() = 0;
  virtual std::string verify_short_text() = 0;
  virtual void clear_if_failed() = 0;
  virtual void clear_if_confirmed() = 0;
  // Ends the watch whatever its state (a write that installed nothing, closed by the
  // operator: there is no restart to wait for).
  virtual void clear_watch() {}

 protected:
  ~fw_confirm_watch() = default;
};

// The Default settings applied after an update, by the target's short CPU id.
class fw_default_watch {
 public:
  virtual bool apply_scheduled(const std::string& cpu_id) = 0;
  virtual bool default_confirmed(const std::string& cpu_id) = 0;  // the device reports its Default

 protected:
  ~fw_default_watch() = default;
};

// Where the indicator's messages go: one flash slot in the map window's messages list and
// one note slot in its information list; and the main window's immediate repaint.
class fw_flash_display {
 public:
  virtual void show_flash(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void clear_flash() = 0;
  virtual void show_note(const std::string& text, double seconds, uint32_t colour) = 0;
  virtual void clear_note() = 0;
  virtual void repaint_now() = 0;  // repaints the main window and lets pending messages run
  virtual void show_marks_now() {}  // the caption, status bar and wizard panel from the state now

 protected:
  ~fw_flash_display() = default;
};

// The links the wiring plugs; each starts as a stand-in with the neutral answer (no write,
// no confirmation, no Default pending, nothing shown).
struct fw_flash_links {
  fw_write_watch* write;
  fw_confirm_watch* confirm;
  fw_default_watch* defaults;
  fw_flash_display* display;
};
fw_flash_links& flash_links();
void reset_flash_links();
void note_flash_stand_ins();

// The run record.
struct fw_flash_run {
  bool start_latch = false;
  bool stage_seen = false;
  double start_time = -1;  // seconds of the monotonic clock; below 0 unset
  std::string start_device, start_port;
  std::string step_text;
  bool active_last_tick = false;
  double end_time = -1;
  bool last_write_ok = false;
  double progress_change_time = -1;
  std::string progress_text;
  bool refused = false;
  std::string refused_device, refusal_reason;
  bool recovery = false;
  std::string recovery_device, recovery_details;
  bool role_change = false;
  std::string role_change_text;
  bool commit_seen = false, install_accepted = false;
  std::string commit_port;
  int32_t commit_address = -1;
  int32_t last_verdict = -1;
  bool startup_checked = false;
  bool previous_unfinished = false;
  std::string previous_details;
  int32_t previous_state = -1;
  double state_change_time = -1;
  bool bands_visible = false;
  bool progress_known = false;
  std::string default_status_text;
  // Why the last write was cut off (the port went, the device went silent) and what it
  // left; empty when it was not.
  std::string cut_text;
  // What the marker file names now, so that a write of another file rewrites it.
  std::string marker_device, marker_file;
  bool painting = false;
  bool fail_log_first = true;
  double fail_log_time = -1;
};

class fw_flash_indicator {
 public:
  // ---- events ----
  void start(const std::string& device, const std::string& port, const std::string& file);
  void start_step(const std::string& text);
  void note(const std::string& text);
  void sticky_note(const std::string& text);
  void commit(bool committed, bool accepted, const std::string& port, int32_t address);
  void refused(const std::string& device, const std::string& reason);
  void recovery_write(const std::string& device, const std::string& details);
  void role_change(const std::string& device, const std::string& change, const std::string& details);
  // The write was cut off by the link: what went and what the device holds now.
  void cut(const std::string& text);
  void acknowledge();
  void dismiss();
  // Recomputes the state; the main window's periodic refresh calls it.
  void refresh();
  // The write handled a block: the state is recomputed and every mark that shows the
  // progress (caption, status bar, the wizard's panel) is redrawn from it at once, so none
  // waits for its own timer and shows an older count.
  void progress_moved();

  // ---- queries ----
  int32_t state() const { return state_; }
  std::string commit_text() const;
  int32_t percent();
  bool bands_visible() const { return run_.bands_visible; }
  // 0 nothing to wait for, 1 applying, 2 waiting for the device's word, 3 not complete.
  int32_t default_status(std::string& text);
  const fw_flash_run& run() const { return run_; }

  // ---- journal and marker ----
  void event(const std::string& what, const std::string& detail);
  // At most one line a minute after the first of the run.
  void fail_log(const std::string& where, const std::string& detail);
  void marker_write(const std::string& device, const std::string& file);
  std::string marker_read();
  void marker_clear();

  // A fresh record (program start; tests).
  void reset();

 private:
  void tick();
  void show(const std::string& text, double seconds, uint32_t colour);
  void repaint();
  int32_t derive_state(bool active, double now);

  fw_flash_run run_;
  int32_t state_ = fw_flash_idle;
};

fw_flash_indicator& flash_indicator();

// The whole path of the marker file beside the program.
std::string fw_flash_marker_path();
// The marker's one line: "2024-03-05 14:07:09 | Beacon12 | beacon_hw27.hex".
std::string fw_flash_marker_line(double local_days, const std::string& device, const std::string& file);

// Waits, letting pending messages run every 10 ms on the GUI thread; a plain sleep on
// other threads, inside another such wait, or while the program closes.
void fw_wait_ms(int32_t ms);

}  // namespace vz
