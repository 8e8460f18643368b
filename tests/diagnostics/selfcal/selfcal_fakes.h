// A self-calibration window model without widgets: a view that keeps what it was told and
// closes through the model's close handler as the widgets do, a selected device that
// keeps the commands it is sent, and a bench that keeps the stage results it hears.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "diagnostics/selfcal/selfcal_window.h"

namespace testsupport {

// Lets a test run a selfcal_window with no widgets, device or bench behind it. Values the model
// asks for, such as the threshold, the sensor mask and the typed limit, come from fields a test
// sets beforehand. What the model shows or sends ends up in plain fields and in vectors kept in
// call order. Closing loops back into the model, so `model` has to be set before a test relies on
// what form_close does.
class fake_selfcal_view : public vz::selfcal_view {
 public:
  int32_t threshold() override { return threshold_value; }
  uint8_t sensor_mask() override { return mask; }
  bool shown() override { return visible; }
  void show_caption(const std::string& c, bool start) override {
    caption = c;
    start_enabled = start;
  }
  void show_labels(const vz::combination_captions& l) override { labels = l; }
  void show_progress(const std::string& text, bool done) override {
    progress_text = text;
    progress_done = done;
  }
  void show_progress_bar(int32_t v) override { bar = v; }
  void open_limit_editor(int32_t index, int32_t limit) override {
    editor_index = index;
    editor_value = limit;
  }
  int32_t limit_editor_value() override { return editor_value; }
  void hide_limit_editor() override { editor_index = -1; }
  void show_window() override { visible = true; }
  void close_window() override {
    // A second close is ignored, so closes counts real closings and form_close runs once for each.
    // Since visible is cleared before the call, the handler already sees shown() as false.
    if (!visible) return;
    visible = false;
    ++closes;
    if (model) model->form_close();
  }
  void set_progress_timer(bool on) override { timer_on = on; }

  vz::selfcal_window* model = nullptr;
  int32_t threshold_value = 200;
  uint8_t mask = 0x1F;
  bool visible = false;
  std::string caption;
  bool start_enabled = false;
  vz::combination_captions labels{};
  std::string progress_text;
  bool progress_done = false;
  int32_t bar = -1;
  // -1 stands for no open editor; hiding the editor restores it but leaves editor_value as it was.
  int32_t editor_index = -1;
  int32_t editor_value = 0;
  int closes = 0;
  bool timer_on = false;
};

struct stage_report {
  int32_t stage;
  bool passed;
  bool present;
  bool operator==(const stage_report&) const = default;
};

struct sent_command {
  uint8_t command;
  uint16_t threshold;
  uint8_t mask;
  bool operator==(const sent_command&) const = default;
};

class fake_devices : public vz::selfcal_devices {
 public:
  vz::selfcal_device selected() override { return device; }
  bool send_selfcal_command(uint8_t command, uint16_t threshold, uint8_t mask) override {
    // A refused command leaves no entry, whereas set_selfcal_limit below records the attempt and
    // then answers false.
    if (!takes_commands) return false;
    commands.push_back({command, threshold, mask});
    return true;
  }
  bool set_selfcal_limit(int32_t index, int32_t limit) override {
    limits.push_back({index, limit});
    return takes_commands;
  }
  void read_state_again() override { ++rereads; }
  void sync_selfcal_sensor_mask() override { ++syncs; }

  // A beacon at address 7, hence the N7 in the expected captions.
  vz::selfcal_device device{true, false, true, 7};
  bool takes_commands = true;
  std::vector<sent_command> commands;
  std::vector<std::pair<int32_t, int32_t>> limits;
  int rereads = 0;
  int syncs = 0;
};

class bench_capture : public vz::selfcal_bench {
 public:
  void stage_result(int32_t stage, bool passed, bool present) override { reports.push_back({stage, passed, present}); }
  std::vector<stage_report> reports;
};

}  // namespace testsupport
