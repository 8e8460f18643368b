// The three recorder cells of the map's toolbar: the on-board IMU recorder of the mobile
// beacon touched last, shown as a switch cell, a start/stop cell and a tall cell with three
// lines and a progress bar, and the commands they start (switch, start and stop a manual
// record, send it, pause the sending, discard it). Every command is one write of the
// device's fusion block; the device answers by changing its recorder state, which the live
// data follows and the cells only read. A start while an old record is on is two-phase: the
// press writes OFF and arms the start, the 500 ms refresh writes ON + manual once OFF was
// read back. No widget here: the window paints the looks and posts the messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

// The recorder as the cells read it, taken afresh for every paint, press, hint and refresh.
struct recorder_snapshot {
  int32_t address = -1;  // -1: no recorder seen yet
  int32_t state = 0;     // 1 off, 2 recording, 3 near end, 4 draining, 5 full, 6 done, 7 held, 8 paused
  std::string state_name;
  bool switch_read = false, switch_on = false;
  bool write_pending = false, write_timed_out = false;
  bool drain_measured = false;
  int32_t rows = 0, last_drain_rows = 0;
  bool manual = false;
  double elapsed_s = 0, held_s = 0;
  bool start_armed = false, drain_bit = false;
  int32_t pressed = 0;  // the state a press shows until its read-back
  double progress = 0;  // 0..1
  bool blink = false;   // odd half second
  // Texts of the live data's recorder.
  std::string switch_caption, start_stop_caption;
  std::array<std::string, 3> lines;
  std::string switch_hint, reset_hint, panel_hint, start_hint;
};

// Whether a text fits the tall cell (its first line is bold and larger).
class recorder_text_fit {
 public:
  virtual ~recorder_text_fit() = default;
  virtual bool fits(const std::string& text, bool first_line) = 0;
};

// What the cells need of the recorder store, the device list and the device record.
class recorder_cells_source {
 public:
  virtual ~recorder_cells_source() = default;
  virtual recorder_snapshot snapshot(recorder_text_fit* fit) = 0;
  virtual bool in_device_list(int32_t address) = 0;
  // The fusion-block write: the switch; mode 1 manual or -1 unchanged; bits -1 unchanged,
  // else stop := bits > 0 and drain := bits > 1. False with the refusal text.
  virtual bool set_fusion_block(int32_t address, bool on, int32_t mode, int32_t bits, std::string& refusal) = 0;
  virtual void set_state(int32_t address, int32_t state) = 0;
  virtual void arm_start(int32_t address) = 0;
  virtual void disarm_start(int32_t address) = 0;
  // A start is armed, the switch was read back as off and no write waits.
  virtual bool start_due(int32_t address) = 0;
  // The modem's time synchronisation is told of the event.
  virtual void time_sync_event(const std::string& event) = 0;
};

class recorder_cells_source_stand_in : public recorder_cells_source, public stand_in {
 public:
  recorder_cells_source_stand_in() : stand_in("map recorder cells -> live-data recorder") {}
  recorder_snapshot snapshot(recorder_text_fit*) override { return {}; }
  bool in_device_list(int32_t) override { return false; }
  bool set_fusion_block(int32_t address, bool, int32_t, int32_t, std::string& refusal) override {
    refusal = "the fusion block is not available for device " + std::to_string(address);
    return false;
  }
  void set_state(int32_t, int32_t) override {}
  void arm_start(int32_t) override {}
  void disarm_start(int32_t) override {}
  bool start_due(int32_t) override { return false; }
  void time_sync_event(const std::string&) override {}
};

// A line for the right messages list's recorder slot; colours are #RRGGBB.
struct recorder_message {
  std::string text;
  int seconds = 5;
  uint32_t colour = 0x008000;
  bool operator==(const recorder_message&) const = default;
};

// A cell's text on its fill; `background` means the map's background colour.
struct recorder_cell_look {
  std::string text;
  uint32_t fill = 0;
  bool background = false;
};
struct recorder_tall_look {
  std::array<std::string, 3> lines;
  uint32_t fill = 0;
  bool background = false;
  std::optional<double> progress;  // the bar, 0..1
};

enum class recorder_cell { switch_cell, start_stop, tall };

class recorder_cells {
 public:
  static constexpr uint32_t kRed = 0xDC1414, kAmber = 0xFAC800, kGreen = 0x008000, kGrey = 0x606060,
                            kOrange = 0xFF8C00, kLightGreen = 0x90EE90;
  static constexpr int kSwitchHintId = 48, kPanelHintId = 49, kStartHintId = 51;

  explicit recorder_cells(recorder_cells_source& source) : source_(&source) {}
  void set_source(recorder_cells_source& source) { source_ = &source; }

  static recorder_cell_look switch_look(const recorder_snapshot& s);
  static recorder_cell_look start_stop_look(const recorder_snapshot& s);
  static recorder_tall_look tall_look(const recorder_snapshot& s);
  static std::string hint(recorder_cell cell, const recorder_snapshot& s);

  // A press on a cell (button 0 left, 1 right, 2 middle). `detach_popup` is set when the
  // press must open no popup menu.
  std::optional<recorder_message> press(recorder_cell cell, int button, bool& detach_popup);

  std::optional<recorder_message> start_stop();
  std::optional<recorder_message> pause();
  std::optional<recorder_message> drain();
  std::optional<recorder_message> reset();
  std::optional<recorder_message> toggle_switch();
  std::optional<recorder_message> start_pending();

  // The 500 ms refresh: true when the cells changed since the last refresh (the map must
  // be repainted); a message when the armed start went out.
  bool refresh(std::optional<recorder_message>& message, recorder_text_fit* fit = nullptr);
  static std::string signature(const recorder_snapshot& s);

  recorder_snapshot snapshot(recorder_text_fit* fit = nullptr) { return source_->snapshot(fit); }

 private:
  recorder_cells_source* source_;
  std::string signature_;
};

}  // namespace vz
