// The ultrasound amplifier self-calibration as its window runs it, without the widgets:
// the device calibrates one after another the amplifier limit of each of the 31
// combinations of its five receive sensors; the window starts, saves and erases that
// calibration, follows its progress from the polled state, gives up a calibration whose
// progress stalls, lets the operator correct any limit by hand and, every 500 ms, keeps
// the selected device's amplifier-limit row on the limit of the sensors it uses now. In
// bench mode it starts at once, saves and closes when done, and its close reports the
// outcome to the bench. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/blocks/system_profile.h"
#include "diagnostics/selfcal/selfcal_links.h"

namespace vz {

constexpr int32_t kSelfcalCount = kSelfcalCombinations;
// Ticks of the 1 s progress timer a calibration may go without progress.
constexpr int32_t kSelfcalProgressTicks = 4;
// The bench's stage code of the self-calibration.
constexpr int32_t kSelfcalBenchStage = 0;

// Commands of the self-calibration register.
enum selfcal_command : uint8_t { selfcal_start = 1, selfcal_save = 3, selfcal_erase = 4, selfcal_set_limit = 5 };

// The names "RX1" … "RX5" of a combination's sensors, lowest first, joined by "+"
// (empty outside 0 .. 30).
std::string combination_text(int32_t index);

// One combination label: its caption and whether it shows in red (a limit the
// calibration changed from the default).
struct combination_caption {
  std::string text;
  bool red = false;
  bool operator==(const combination_caption&) const = default;
};
using combination_captions = std::array<combination_caption, kSelfcalCount>;

// What the window model asks of its widgets.
class selfcal_view {
 public:
  virtual ~selfcal_view() = default;
  virtual int32_t threshold() = 0;
  virtual uint8_t sensor_mask() = 0;  // bit 0 RX1 … bit 4 RX5
  virtual bool shown() = 0;
  virtual void show_caption(const std::string& caption, bool start_enabled) = 0;
  virtual void show_labels(const combination_captions& labels) = 0;
  // The progress text; done: bold and green, with Save and Save-and-close in bold.
  virtual void show_progress(const std::string& text, bool done) = 0;
  virtual void show_progress_bar(int32_t value) = 0;
  // The limit editor over a combination's label, holding its limit, with the focus.
  virtual void open_limit_editor(int32_t index, int32_t limit) = 0;
  virtual int32_t limit_editor_value() = 0;
  virtual void hide_limit_editor() = 0;
  virtual void show_window() = 0;
  // Closes the window; the widgets' close handler then runs form_close.
  virtual void close_window() = 0;
  virtual void set_progress_timer(bool on) = 0;
};

class selfcal_window {
 public:
  explicit selfcal_window(selfcal_view& view) : view_(view) {}

  // mode 1: bench mode (starts the calibration at once, saves and closes when done).
  void open_window(int32_t mode);
  void start_click();
  void save_click();
  void save_and_close_click();
  void erase_click();
  void close_click();
  // The close handler of the window, however it closes.
  void form_close();

  // From the device record: a self-calibration command was confirmed (1, 3, 4 and 5 count).
  void command_done(uint8_t command);
  // The selected device's 34-byte state was read.
  void state_received(const std::array<uint8_t, 34>& state);
  // A device became the selected one; its stored state is shown.
  void device_selected(const std::array<uint8_t, 34>& state);
  // The polling asks whether the device at this address needs its state read now.
  bool selfcal_poll_wanted(int32_t address);

  void progress_timer_tick();  // every 1 s while the window is open
  void follow_timer_tick();    // every 500 ms, shown or not

  // A combination's label was clicked (index 0 .. 30; anything else edits nothing).
  void limit_label_click(int32_t index);
  // The limit editor was applied (Enter, or the focus left it).
  void commit_limit_edit();

  // Refreshes the caption and the start button; whether a beacon or rovik is selected.
  bool update_caption();
  // The first count combinations with their limits, the rest as "..." (beacons only).
  void show_combinations(int32_t count);

  bool running = false;
  bool accepted = false;
  int32_t progress_timeout = 0;
  int32_t previous_progress = 0;
  bool finished = false;
  bool saved = false;
  bool close_after_save = false;
  int32_t edit_index = -1;
  bool bench_mode = false;
  std::array<uint8_t, 34> selfcal_state{};

 private:
  selfcal_device selected();
  bool selected_calibrates();
  bool send(uint8_t command);
  void show_progress(const std::string& text, bool done);

  selfcal_view& view_;
};

}  // namespace vz
