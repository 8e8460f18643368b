// What the processors hand to the program around them besides the map and the log: the
// IMU-lock record and its microphone mode, a robot's telemetry into the robot control
// window, the capture button and 3D view that follow the main stream, a radio receiver
// heard on a USB unit's stream, and the processors that the units on ports of their own
// get and lose with the device list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/link_fakes.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "live/live_fixture.h"
#include "live/live_service.h"
#include "support/qt_core_app.h"
#include "wire/bytes.h"

using namespace vz;
using namespace livetest;

namespace {

class recorded_robot_window : public live_robot_window {
 public:
  bool robot_window_visible() override { return visible; }
  int32_t controlled_robot() override { return 17; }
  void robot_telemetry(const robot_telemetry_sample& s) override { samples.push_back(s); }
  bool visible = true;
  std::vector<robot_telemetry_sample> samples;
};

class recorded_capture : public live_capture_controls {
 public:
  void set_capture_button(bool down) override {
    calls += down ? "down " : "up ";
    on = down;
  }
  bool capture_on() override { return on; }
  void start_capture() override {
    calls += "start ";
    on = true;
  }
  void mark_started_automatically() override { calls += "auto "; }
  void enable_imu_3d_item() override { calls += "enable3d "; }
  void uncheck_imu_3d_item() override { calls += "uncheck3d "; }
  bool imu_3d_window_shown() override { return shown_3d; }
  void show_imu_3d_window(bool shown) override {
    calls += shown ? "show3d " : "hide3d ";
    shown_3d = shown;
  }
  std::string calls;
  bool on = false;
  bool shown_3d = false;
};

class stream_joins : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    testsupport::qt_core_app();
    live_links().robot_window = &robot_window;
    live_links().capture = &capture;
  }
  // Any record that raises the processor's any-data flag, so that the drain looks.
  void feed_something(tstream_process_class& p) { feed(p, 0x0007, quality_of(200, 50)); }

  recorded_robot_window robot_window;
  recorded_capture capture;
};

}  // namespace

// A mobile beacon's IMU lock counts as streaming for 5 s after it came.
TEST_F(stream_joins, the_imu_lock_is_fresh_for_five_seconds) {
  tstream_process_main p;
  EXPECT_FALSE(p.device_streamed_within_5s());  // never set
  p.set_imu_lock(stepped_clock::days(), 9, -120, {255, 255, 255});
  EXPECT_EQ(p.imu_lock().address, 9);
  EXPECT_EQ(p.imu_lock().value, -120);
  EXPECT_EQ(p.imu_lock().mics_mode, 255);
  EXPECT_FALSE(p.imu_lock().mics_mode_changed);  // a lock alone changes no mode
  advance_ms(5000);
  EXPECT_TRUE(p.device_streamed_within_5s());
  advance_ms(10);
  EXPECT_FALSE(p.device_streamed_within_5s());
}

// A changed microphone mode is shown once per change, with its text; the drain clears the
// change mark.
TEST_F(stream_joins, a_changed_microphone_mode_is_posted_once_per_change) {
  tstream_process_main p;
  struct step {
    uint8_t mode;
    const char* posted;  // nullptr: nothing
  } steps[] = {{2, "2 Mics:average position by 2 mics"},
               {2, nullptr},
               {0, "2 Mics:no position"},
               {6, "2 Mics:position by maximum quality"},
               {9, "2 Mics:unknown state"}};
  for (const step& s : steps) {
    SCOPED_TRACE(int(s.mode));
    map.messages.clear();
    p.imu_lock().mics_mode = s.mode;
    p.imu_lock().mics_mode_changed = true;
    feed_something(p);
    p.drain();
    EXPECT_FALSE(p.imu_lock().mics_mode_changed);
    if (!s.posted) {
      EXPECT_TRUE(map.messages.empty());
      continue;
    }
    ASSERT_EQ(map.messages.size(), 1u);
    EXPECT_EQ(map.messages[0].text, s.posted);
    EXPECT_EQ(map.messages[0].list, message_list::info);
    EXPECT_EQ(map.messages[0].seconds, 5);
    EXPECT_EQ(map.messages[0].colour, 0xFF0000u);
  }
}

// A robot's telemetry on its unit's own port reaches the robot control window while it is
// shown, scaled as the window draws it, for the robot the map window controls.
TEST_F(stream_joins, robot_telemetry_reaches_the_shown_robot_window_scaled) {
  tstream_process_class p;
  kubrel_tele r{};
  uint8_t* b = r.data;
  b[6] = uint8_t(-40);                           // left motor power, %
  b[7] = 55;                                     // right motor power, %
  tessaro::store_le<int16_t>(b + 8, -1250);      // left speed, mm/s
  tessaro::store_le<int16_t>(b + 10, 800);       // right speed, mm/s
  tessaro::store_le<uint16_t>(b + 12, 12345);    // left path, cm
  tessaro::store_le<uint16_t>(b + 14, 678);      // right path, cm
  b[20] = 0x0C;                                  // flags
  tessaro::store_le<int16_t>(b + 27, 75);        // wanted speed, cm/s
  tessaro::store_le<int16_t>(b + 32, -1234);     // yaw deviation, hundredths
  feed(p, 0x1114, r);
  p.drain();
  ASSERT_EQ(robot_window.samples.size(), 1u);
  const robot_telemetry_sample& s = robot_window.samples[0];
  EXPECT_EQ(s.robot_address, 17);
  EXPECT_FLOAT_EQ(s.left_path_m, 123.45f);
  EXPECT_FLOAT_EQ(s.right_path_m, 6.78f);
  EXPECT_FLOAT_EQ(s.left_speed, -1.25f);
  EXPECT_FLOAT_EQ(s.right_speed, 0.8f);
  EXPECT_EQ(s.left_motor_power, -40);
  EXPECT_EQ(s.right_motor_power, 55);
  EXPECT_FLOAT_EQ(s.wanted_speed, 0.75f);
  EXPECT_EQ(s.flags, 0x0C);
  EXPECT_FLOAT_EQ(s.deviation_yaw, -12.34f);
  EXPECT_EQ(s.power, 0);

  robot_window.visible = false;
  feed(p, 0x1114, r);
  p.drain();
  EXPECT_EQ(robot_window.samples.size(), 1u);

  tstream_process_main on_main_port;  // the modem's own port carries no robot's telemetry
  robot_window.visible = true;
  feed(on_main_port, 0x1114, r);
  on_main_port.drain();
  EXPECT_EQ(robot_window.samples.size(), 1u);
}

// The main stream's pause lifts the capture button, unchecks the 3D view item and hides
// the 3D window, remembering whether it was shown; a resume brings the window back only
// then.
TEST_F(stream_joins, the_capture_button_and_the_3d_view_follow_the_main_stream) {
  tstream_process_main p;
  capture.shown_3d = true;
  p.pause();
  EXPECT_EQ(capture.calls, "up uncheck3d hide3d ");
  capture.calls.clear();
  p.resume();
  EXPECT_EQ(capture.calls, "down enable3d show3d ");
  capture.calls.clear();
  capture.shown_3d = false;
  p.pause();
  p.resume();
  EXPECT_EQ(capture.calls, "up uncheck3d hide3d down enable3d ");
}

// ---- A radio receiver heard on a USB unit's stream ---------------------------------------

namespace {

class rhr_stream : public stream_joins {
 protected:
  void SetUp() override {
    stream_joins::SetUp();
    devices.device0()->active = true;
    set_port_units(&units);
    usb = &devices.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &devices, "ttyRHU1"));
    processor = std::make_unique<tstream_process_class>(usb);
  }
  void TearDown() override {
    processor.reset();
    set_port_units(nullptr);
    stream_joins::TearDown();
  }
  trobot_vodudoduz_parameters_ext_rhr* rhr() const {
    for (const auto& u : devices.units())
      if (auto* r = dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(u.get())) return r;
    return nullptr;
  }
  static rhr_telemetry packet(uint8_t address, int64_t time_ms, uint16_t supply_mv, std::array<uint8_t, 3> id) {
    rhr_telemetry r{};
    r.pl_12 = address;
    r.pl_0 = uint64_t(time_ms);
    r.pl_10 = supply_mv;
    std::copy(id.begin(), id.end(), r.pl_13);
    return r;
  }
  void heard(const rhr_telemetry& r) {
    feed(*processor, 0x0020, r);
    processor->drain();
  }

  struct no_ports : port_list_source {
    bool read_ports(std::vector<listed_port>&) override { return false; }
    void select_main_port(const std::string&) override {}
  } ports;
  trobots_list devices;
  tport_units units{devices, ports};
  trobot_vodudoduz_parameters_ext_usb* usb = nullptr;
  std::unique_ptr<tstream_process_class> processor;
};

}  // namespace

// The first telemetry makes the receiver a record of its own (an RHU with hardware code 1
// and variant 16), starts the capture with a notice when it was off, and the record takes
// the stream's time, supply and address.
TEST_F(rhr_stream, the_first_telemetry_makes_the_receiver_known_and_starts_the_capture) {
  heard(packet(7, 93'500, 4120, {0, 0, 0}));
  trobot_vodudoduz_parameters_ext_rhr* r = rhr();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->main_unit, usb);
  EXPECT_EQ(int(r->type_code), 48);
  EXPECT_EQ(r->hardware_code & 0xFF, 1);
  EXPECT_EQ(int(r->variant), 16);
  EXPECT_EQ(capture.calls, "start auto ");
  ASSERT_EQ(map.messages.size(), 1u);
  EXPECT_NE(map.messages[0].text.find(" detected on USB - Stream Capture started automatically"), std::string::npos);
  EXPECT_EQ(map.messages[0].list, message_list::right);
  EXPECT_EQ(map.messages[0].seconds, 15);
  EXPECT_EQ(r->device_time, 93u);
  EXPECT_DOUBLE_EQ(r->rows.supply_voltage->value(), 4.12);
  EXPECT_EQ(int(r->rows.device_address->value()), 7);
  EXPECT_EQ(r->request_address(), 7);

  // Heard again: the same record, no second notice, no second start.
  heard(packet(7, 94'000, 4100, {0, 0, 0}));
  EXPECT_EQ(rhr(), r);
  EXPECT_EQ(map.messages.size(), 1u);
  EXPECT_EQ(capture.calls, "start auto ");
}

// A receiver whose identifier is known warns, and takes nothing, when the stream names
// another unit: the same address means a duplicated address, another one a shared channel.
TEST_F(rhr_stream, another_unit_on_the_channel_is_warned_about_and_changes_nothing) {
  heard(packet(7, 1000, 4000, {0, 0, 0}));
  trobot_vodudoduz_parameters_ext_rhr& r = *rhr();
  r.cpu_id = {0xA1, 0, 0xB2, 0, 0xC3, 0, 0, 0, 0, 0, 0, 0};
  const std::string name = device_button_caption(r);
  struct row {
    uint8_t address;
    std::array<uint8_t, 3> id;
    std::string warning;  // empty: taken
  } rows[] = {
      {7, {0xA1, 0xB2, 0xC3}, ""},
      {7, {0xA1, 0xB2, 0xC4},
       "Duplicated address and radio channel of " + name + ". Change address and radio channel for " + name},
      {5, {0x01, 0xB2, 0xC3}, name + " and RHR05 on the same radio channel. Change radio channel for " + name},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.warning);
    map.messages.clear();
    heard(packet(c.address, 50'000, 3900, c.id));
    if (c.warning.empty()) {
      EXPECT_TRUE(map.messages.empty());
      EXPECT_DOUBLE_EQ(r.rows.supply_voltage->value(), 3.9);
      r.rows.supply_voltage->set_value(4.0);
      continue;
    }
    ASSERT_EQ(map.messages.size(), 1u);
    EXPECT_EQ(map.messages[0].text, c.warning);
    EXPECT_EQ(map.messages[0].list, message_list::left);
    EXPECT_EQ(map.messages[0].slot, 7);
    EXPECT_EQ(map.messages[0].seconds, 30);
    EXPECT_EQ(map.messages[0].colour, 0x0000FFu);
    EXPECT_DOUBLE_EQ(r.rows.supply_voltage->value(), 4.0);  // nothing taken
  }
}

// While the operator has changed the receiver's address row, and for 3 s after, the
// stream's address does not overwrite it.
TEST_F(rhr_stream, an_address_the_operator_changed_is_not_overwritten_for_three_seconds) {
  heard(packet(7, 1000, 4000, {0, 0, 0}));
  trobot_vodudoduz_parameters_ext_rhr& r = *rhr();
  r.rows.device_address->set_value(12);
  r.rows.device_address->modified = true;
  heard(packet(7, 2000, 4000, {0, 0, 0}));
  EXPECT_EQ(int(r.rows.device_address->value()), 12);
  r.rows.device_address->modified = false;  // written to the device
  advance_ms(2900);
  heard(packet(7, 3000, 4000, {0, 0, 0}));
  EXPECT_EQ(int(r.rows.device_address->value()), 12);
  advance_ms(200);
  heard(packet(7, 4000, 4000, {0, 0, 0}));
  EXPECT_EQ(int(r.rows.device_address->value()), 7);
}

// ---- The processors of the units on ports of their own -------------------------------

namespace {

class scripted_ports : public port_list_source {
 public:
  bool read_ports(std::vector<listed_port>& out) override {
    out = ports;
    return true;
  }
  void select_main_port(const std::string&) override {}
  void set(std::initializer_list<std::string> extra) {
    ports = {{0, 1, "pts/1"}};
    uint8_t index = 1;
    for (const auto& name : extra) ports.push_back({index++, 0, name});
  }
  std::vector<listed_port> ports;
};

std::vector<std::string> processor_ports() {
  std::vector<std::string> out;
  for (tstream_process_class* p : stream_processors().items()) out.push_back(p->port_name());
  return out;
}

}  // namespace

// A unit gets its processor when it appears and loses it, unregistered, when its port
// vanishes; after each rescan the units' processors register and read.
TEST_F(stream_joins, units_on_ports_of_their_own_get_and_lose_their_processors) {
  live_service service;
  testsupport::plugged<live_link> plug{device_links().live, service};
  trobots_list devices;
  devices.device0()->active = true;
  devices.device0()->type_code = 48;
  scripted_ports ports;
  tport_units units{devices, ports};
  const std::vector<std::string> before = processor_ports();

  ports.set({"ttyACM1", "ttyACM2"});
  units.refresh_ext_usb_units();
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), {"ttyACM1", "ttyACM2"});
  EXPECT_EQ(processor_ports(), expected);
  for (const auto& u : devices.units()) {
    tstream_process_class* p = port_unit_processor(u.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->owner(), u.get());
    EXPECT_TRUE(p->registered());
  }

  ports.set({"ttyACM2"});
  units.refresh_ext_usb_units();
  expected = before;
  expected.push_back("ttyACM2");
  EXPECT_EQ(processor_ports(), expected);

  ports.set({});  // the main port alone: every unit goes
  units.refresh_ext_usb_units();
  EXPECT_EQ(processor_ports(), before);
  EXPECT_TRUE(devices.units().empty());
}
