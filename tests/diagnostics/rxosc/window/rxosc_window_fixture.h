// The receive oscilloscope window off screen against a simulated network on a
// pseudo-terminal: device 0 is a modem, two beacons capture each other's signal; the
// window's dumps and writes go through the program's queue and the library to the
// simulated units, and their answers come back to the window the way the program routes
// them.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <memory>
#include <set>

#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/frames/frames_fixture.h"
#include "diagnostics/frames/window/frame_chart.h"
#include "diagnostics/hold/oscill_hold.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/window/rxosc_device_hooks.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "devices/records/acoustics.h"
#include "support/qt_app.h"
#include "wire/registers.h"

namespace rxosc_test {

using namespace vz;

constexpr uint8_t kBeacon = 7;
constexpr uint8_t kDevice = 12;
constexpr uint8_t kNewGenType = 57;  // its receivers have the filter choice

class devices_fake : public rxosc_devices {
 public:
  explicit devices_fake(trobots_list& l) : list(l) {}
  trobots_list& list;
  trobot_vodudoduz_parameters* selected = nullptr;
  trobot_vodudoduz_parameters* selected_device() override { return selected; }
  trobot_vodudoduz_parameters* device0() override { return list.device0(); }
  trobot_vodudoduz_parameters* find_device_by_address(int32_t a) override {
    return list.find_device_by_address(a);
  }
  std::vector<trobot_vodudoduz_parameters*> awake_beacons_and_roviks() override { return {}; }
  void select_device(trobot_vodudoduz_parameters& d) override { selected = &d; }
};

// The production benches: what they are told, and the folder of their running test.
struct bench_fake : rxosc_benches {
  bool device_visible = false;
  std::string folder;
  struct result {
    int32_t kind;
    bool passed, finished;
  };
  bool robot_visible = false;
  std::vector<result> results;
  std::vector<int32_t> done;
  bool device_bench_visible() override { return device_visible; }
  bool robot_bench_visible() override { return robot_visible; }
  void stage_result(int32_t kind, bool passed, bool finished) override { results.push_back({kind, passed, finished}); }
  void configure_test_devices(trobot_vodudoduz_parameters&, trobot_vodudoduz_parameters*) override {}
  void mark_test_done(int32_t kind) override { done.push_back(kind); }
  std::string result_folder() override { return folder; }
};

class settings_fake : public rxosc_settings_file {
 public:
  int saves = 0;
  void save() override { ++saves; }
};

class rxosc_window : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    saved_acoustics_ = acoustic_rows_link();
    acoustic_rows_link() = &acoustics;
    saved_frames_links_ = received_frames_links();
    saved_blocks_ = block_windows_link();
    gparams().oscill_hat = true;
    gparams().oscill_hat_fusion_off = false;  // the mobile beacons keep their fusion streams
    gparams().oscill_address = kBeacon;
    gparams().auto_oscill_amplifier = false;
    beacon = unit(kBeacon);
    device = unit(kDevice);
    devices.selected = device;
    rxosc_links().devices = &devices;
    rxosc_links().settings = &settings;
    make_window();
  }
  void TearDown() override {
    window.reset();
    oscill_hold_end();
    reset_rxosc_links();
    received_frames_links() = saved_frames_links_;
    block_windows_link() = saved_blocks_;
    acoustic_rows_link() = saved_acoustics_;
    network_test::TearDown();
  }
  trobot_vodudoduz_parameters* unit(uint8_t address) {
    auto* d = confirmed(address, kNewGenType);
    d->mark_identification_read();
    d->ultrasound_read = true;  // its settings block was read: the window may write it
    return d;
  }
  void make_window() {
    window.reset();
    window = std::make_unique<Tusound_rx_form>(frames);
    received_frames_links().device = &window->frames_device();
    answers = std::make_unique<rxosc_block_windows>();
    answers->set_window(window.get());
    block_windows_link() = answers.get();
  }
  // A signal the unit captured, ready to be read as its receive dump.
  void capture_at(uint8_t address, uint8_t base) {
    devsim::device_registers::receive_capture c;
    for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = uint8_t(base + i % 40);
    c.receive_distance_m = 10;
    sim.net.device(address)->registers().set_receive_capture(c);
  }
  // The units whose receive dump was read since `before`.
  std::set<uint8_t> dumps_read_since(size_t before) const {
    std::set<uint8_t> out;
    for (const auto& rq : sim.net.requests_since(before))
      if ((rq.reg & 0xFF00) == tessaro::protocol::kRegReceiverBase && rq.reg != tessaro::protocol::kRegUltrasoundSettings)
        out.insert(rq.address);
    return out;
  }
  void type_into(QLineEdit* edit, tedit_wrap& wrap, int value) {
    edit->setText(QString::number(value));
    wrap.apply();
  }

  frames_test::test_acoustics acoustics;
  tsignal_frames frames;
  devices_fake devices{list};
  settings_fake settings;
  std::unique_ptr<Tusound_rx_form> window;
  std::unique_ptr<rxosc_block_windows> answers;
  trobot_vodudoduz_parameters* beacon = nullptr;
  trobot_vodudoduz_parameters* device = nullptr;

 private:
  modem_acoustic_rows* saved_acoustics_ = nullptr;
  frames_links saved_frames_links_;
  block_windows* saved_blocks_ = nullptr;
};

}  // namespace rxosc_test
