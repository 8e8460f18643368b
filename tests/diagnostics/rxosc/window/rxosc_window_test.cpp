// The receive oscilloscope window off screen against a simulated network on a
// pseudo-terminal: device 0 is a modem, two beacons capture each other's signal. The dump
// requests go through the program's queue and the library, the answers come back to the
// window the way the program routes them, and the settings the window changes reach the
// units as the writes the simulated devices receive.
#include "devices/links/device_events.h"
#include "rxosc_window_fixture.h"

using namespace vz;
using namespace rxosc_test;

// Mode 1 reads the selected device's dump of the beacon's signal, mode 2 the beacon's dump
// of the device's; each asks only the receiver, names the transmitter as its peer, and
// the curve drawn is the receiver's capture.
TEST_F(rxosc_window, each_mode_reads_the_dump_of_its_receiver_and_draws_it) {
  struct row {
    bool to_beacon;
    uint8_t receiver, transmitter;
    const char* rx_label;
  };
  const row rows[] = {{false, kDevice, kBeacon, "007==>012"}, {true, kBeacon, kDevice, "012==>007"}};
  capture_at(kDevice, 60);
  capture_at(kBeacon, 120);
  window->open_window(0, false);
  for (const row& r : rows) {
    SCOPED_TRACE(r.rx_label);
    if (r.to_beacon) window->to_from_beacon_buttonClick();
    EXPECT_EQ(window->mode, r.to_beacon ? kToBeacon : kFromBeacon);
    EXPECT_EQ(window->rx_inf_label->text().toStdString(), r.rx_label);
    drain();
    const int32_t counter = frames.frame_counter();
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(window->request_signal_data(device));
    EXPECT_EQ(window->status_text, "");
    ASSERT_TRUE(window->current_device());
    EXPECT_EQ(window->current_device()->request_address(), r.receiver);
    const auto& options = window->current_device()->request<trobot_async_ultrasound_rcv_data_read>().options;
    EXPECT_EQ(options.mode, r.to_beacon ? 2 : 1);
    EXPECT_EQ(options.channel, r.transmitter);  // byte 1: the peer
    drain();
    EXPECT_EQ(dumps_read_since(before), std::set<uint8_t>{r.receiver});
    ASSERT_EQ(frames.frame_counter(), counter + 1);
    const uint8_t base = r.receiver == kDevice ? 60 : 120;
    const auto& main = frames.series(false).main;
    ASSERT_GT(main.size(), 20u);
    EXPECT_EQ(main[10].y, 16 * (base + 10) - 2048);
    EXPECT_EQ(frames.series(false).main.size(), main.size());
    EXPECT_GT(window->chart_rx->frames_drawn(), 0);
    EXPECT_EQ(window->update_label->text().toInt(), frames.frame_counter());
    EXPECT_EQ(window->frames_device().units().receiving, r.receiver);
    EXPECT_EQ(window->frames_device().units().transmitting, r.transmitter);
  }
}

// What refuses a dump: each case leaves its reason in the caption and asks nothing.
TEST_F(rxosc_window, a_refused_dump_says_why_and_asks_nothing) {
  struct row {
    std::string reason;
    std::function<trobot_vodudoduz_parameters*()> arrange;
    bool result;
  };
  const int32_t modem = list.device0()->radio_address;
  const row rows[] = {
      {"modem can not be used: the selected device N" + std::to_string(modem) +
           " is the modem, which has no ultrasound receiver - select a beacon in the device list",
       [&] { return list.device0(); }, false},
      // The beacon address names the modem itself.
      {"modem can not be used: the beacon address " + std::to_string(list.device0()->request_address()) +
           " is the modem's, which sends and hears no ultrasound - enter a beacon's address",
       [&] {
         type_into(window->beacon_adr_edit, window->beacon_wrap(), list.device0()->request_address());
         return device;
       }, false},
      // No unit answers at 99: in mode 2 it would have to read the dump.
      {"N99 not exist", [&] {
         window->to_from_beacon_buttonClick();
         type_into(window->beacon_adr_edit, window->beacon_wrap(), 99);
         return device;
       }, false},
      {"N12 not exist", [&] { device->active = false; return device; }, false},
      {"N7 is sleeping", [&] { window->to_from_beacon_buttonClick(); beacon->sleeping = true; return device; }, false},
      // The multichannel window waits for its channel test.
      {"", [&] { window->open_window(2, false); return device; }, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.reason);
    window->open_window(0, false);
    drain();
    const size_t before = sim.net.request_count();
    trobot_vodudoduz_parameters* target = r.arrange();
    EXPECT_EQ(window->request_signal_data(target), r.result);
    EXPECT_EQ(window->status_text, r.reason);
    drain();
    EXPECT_TRUE(dumps_read_since(before).empty());
    // Back to the pair that works.
    type_into(window->beacon_adr_edit, window->beacon_wrap(), kBeacon);
    device->active = true;
    beacon->sleeping = false;
    if (window->mode == kToBeacon) window->to_from_beacon_buttonClick();
  }
}

// The polling's turns of the selected device: a dump every fifth turn in modes 1 and 2,
// none while the window is hidden.
TEST_F(rxosc_window, the_polling_turns_pace_the_dumps) {
  capture_at(kDevice, 60);
  rxosc_follows_devices hooks;
  hooks.set_window(window.get());
  for (int i = 0; i < 10; ++i) hooks.selected_device_turn(*device);
  drain();
  EXPECT_EQ(frames.frame_counter(), 0);  // hidden
  window->open_window(0, false);
  for (int i = 0; i < 10; ++i) {
    hooks.selected_device_turn(*device);
    drain();
  }
  EXPECT_EQ(frames.frame_counter(), 2);
  EXPECT_TRUE(hooks.ultrasound_receive_windows_visible());
}

// The operator's amplifier and filter reach the receiver as ultrasound settings writes,
// and the window's shift, scale, display mode and skip count reach the modem in its
// router blocks, byte for byte.
TEST_F(rxosc_window, edits_reach_the_units_as_exact_writes) {
  rxosc_follows_devices hooks;
  hooks.set_window(window.get());
  hooks.listen(device_events());
  window->open_window(0, false);
  ASSERT_TRUE(read_router_params(*d0));
  drain();
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  ASSERT_EQ(window->current_device(), device);

  // The amplifier: wire bytes 6 and 7 of the receiver's settings block.
  size_t before = sim.net.request_count();
  type_into(window->rx_amp_edit, window->rx_amp_wrap(), 2345);
  drain();
  auto writes = seen(tessaro::protocol::kRegUltrasoundSettings, before);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, kDevice);
  EXPECT_EQ(writes[0].data[6] | writes[0].data[7] << 8, 2345);
  EXPECT_EQ(window->pinned_amplifier, 2345);
  EXPECT_TRUE(window->amplifier_set_by_operator[kDevice]);

  // The filter: the unit keeps the code the combo's entry stands for.
  before = sim.net.request_count();
  window->filter_wrap().set_index(9);  // "Flat"
  drain();
  ASSERT_EQ(seen(tessaro::protocol::kRegUltrasoundSettings, before).size(), 1u);
  EXPECT_TRUE(window->flat_filter_selected);
  device->rows.filter_selection->set_value(0);
  ASSERT_TRUE(read_ultrasound_params(*device));
  drain();
  EXPECT_EQ(device->rows.filter_selection->value(), 6);

  // The router blocks: shift in the low 14 bits of word 22 with the display mode above it
  // (the last mode sent as the one before), the scale less one in byte 24, the skip count
  // in byte 8 of the second block.
  struct router_row {
    const char* what;
    std::function<void()> edit;
    uint16_t reg;
    size_t at;
    int expected;
  };
  const router_row rows[] = {
      {"shift", [&] { type_into(window->shift_edit, window->shift_wrap(), 1500); }, 0x5000, 22, 1500},
      {"scale", [&] { type_into(window->scale_edit, window->scale_wrap(), 4); }, 0x5000, 24, 3},
      // A new display mode starts from the whole receive distance: shift 0.
      {"display mode 4", [&] { window->display_mode_wrap().set_index(4); }, 0x5000, 22, 0 | 3 << 14},
      {"skip count", [&] { type_into(window->oscill_skip_num_edit, window->skip_wrap(), 9); }, 0x5007, 8, 9},
  };
  for (const router_row& r : rows) {
    SCOPED_TRACE(r.what);
    before = sim.net.request_count();
    r.edit();
    drain();
    const auto w = seen(r.reg, before);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, 255);  // the unit on the port
    const int value = r.at == 22 ? (w[0].data[22] | w[0].data[23] << 8) : w[0].data[r.at];
    EXPECT_EQ(value, r.expected);
  }
  // The modem confirmed the first block: frames now decode in the mode it was sent.
  EXPECT_EQ(window->display_mode, 4);
  EXPECT_EQ(frames.settings.display_mode, 4);
}

// The oscilloscope hold is taken when the window finds its beacon and given back when the
// window closes.
TEST_F(rxosc_window, the_hold_is_taken_on_show_and_released_on_close) {
  window->open_window(0, false);
  EXPECT_FALSE(oscill_hold().oscill_hold_active);
  ASSERT_TRUE(window->request_signal_data(device));
  EXPECT_TRUE(oscill_hold().oscill_hold_active);
  EXPECT_EQ(oscill_hold().oscill_emitter_address, kBeacon);
  window->close();
  EXPECT_FALSE(oscill_hold().oscill_hold_active);
  drain();
}

// The beacon address and the automatic amplifier box are settings: a new window (the next
// run) starts with what the last one left, and the box is saved at once.
TEST_F(rxosc_window, settings_keys_are_saved_and_restored) {
  window->open_window(0, false);
  type_into(window->beacon_adr_edit, window->beacon_wrap(), 42);
  EXPECT_EQ(gparams().oscill_address, 42);
  window->auto_amplifier_check->setChecked(true);
  EXPECT_TRUE(gparams().auto_oscill_amplifier);
  EXPECT_EQ(settings.saves, 1);
  window->close();

  make_window();
  EXPECT_EQ(window->beacon_wrap().value(), 42);
  EXPECT_TRUE(window->auto_amplifier_check->isChecked());
  EXPECT_EQ(settings.saves, 1);  // making the window saves nothing
  window->open_window(0, false);
  EXPECT_TRUE(frames.amplifier.running());
}

// With the automatic amplifier on, fresh frames step the receiver's amplifier; each step
// reaches the unit as a settings write and the edit follows.
TEST_F(rxosc_window, the_automatic_amplifier_steps_on_fresh_frames) {
  gparams().auto_oscill_amplifier = true;
  make_window();
  device->rows.receiver_amplifier->set_value(1000);
  capture_at(kDevice, 60);  // a weak signal: its minimum is far from the floor
  window->open_window(0, false);
  ASSERT_TRUE(frames.amplifier.running());
  std::vector<int> written;
  for (int i = 0; i < 4; ++i) {
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(window->request_signal_data(device));
    drain();
    for (const auto& w : seen(tessaro::protocol::kRegUltrasoundSettings, before))
      written.push_back(w.data[6] | w.data[7] << 8);
  }
  // Every second fresh frame steps it, each step written.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_GT(written[0], 1000);
  EXPECT_GT(written[1], written[0]);
  EXPECT_EQ(device->rows.receiver_amplifier->value(), written[1]);
  EXPECT_EQ(window->rx_amp_wrap().value(), written[1]);
}

// A wrong beacon address blinks in the edit with its reason; the window still asks for the
// dump when the address is the selected device's own.
TEST_F(rxosc_window, a_wrong_beacon_address_blinks_with_its_reason) {
  struct row {
    const char* hint;
    uint8_t address;
    std::function<void()> arrange;
    const char* colour;
  };
  const row rows[] = {
      {"receiver is the same as transmitter", kDevice, [] {}, "yellow"},
      {"device not active", kBeacon, [&] { beacon->sleeping = true; }, "red"},
      {"", kBeacon, [] {}, ""},
  };
  window->open_window(0, false);
  for (const row& r : rows) {
    SCOPED_TRACE(r.hint);
    type_into(window->beacon_adr_edit, window->beacon_wrap(), r.address);
    r.arrange();
    if (window->blink) window->timer_500Timer();  // the next tick is the blink phase
    window->timer_500Timer();
    ASSERT_TRUE(window->blink);
    EXPECT_EQ(window->beacon_adr_edit->toolTip().toStdString(), r.hint);
    EXPECT_NE(window->beacon_adr_edit->styleSheet().toStdString().find(r.colour), std::string::npos);
    window->timer_500Timer();  // the other phase: plain
    EXPECT_EQ(window->beacon_adr_edit->styleSheet().toStdString(), "");
    beacon->sleeping = false;
  }
  type_into(window->beacon_adr_edit, window->beacon_wrap(), kDevice);
  EXPECT_TRUE(window->request_signal_data(device));
  drain();
  devices.selected = nullptr;
  window->timer_500Timer();
  EXPECT_EQ(window->status_text, "no device selected");
}

// Turning the direction hands the new receiver the amplifier the old one had, unless the
// operator set that receiver's own; the value the operator typed follows the window.
TEST_F(rxosc_window, the_new_receiver_takes_the_amplifier_of_the_old_one) {
  window->open_window(0, false);
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  type_into(window->rx_amp_edit, window->rx_amp_wrap(), 1800);
  drain();
  ASSERT_EQ(device->rows.receiver_amplifier->value(), 1800);
  beacon->rows.receiver_amplifier->set_value(900);
  size_t before = sim.net.request_count();
  window->to_from_beacon_buttonClick();
  drain();
  auto writes = seen(tessaro::protocol::kRegUltrasoundSettings, before);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, kBeacon);
  EXPECT_EQ(writes[0].data[6] | writes[0].data[7] << 8, 1800);
  // The operator sets the beacon's own; back in mode 1 the device keeps its value.
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  ASSERT_EQ(window->current_device(), beacon);
  type_into(window->rx_amp_edit, window->rx_amp_wrap(), 700);
  drain();
  device->rows.receiver_amplifier->set_value(1800);
  before = sim.net.request_count();
  window->to_from_beacon_buttonClick();
  drain();
  writes = seen(tessaro::protocol::kRegUltrasoundSettings, before);
  ASSERT_EQ(writes.size(), 0u);
  EXPECT_EQ(device->rows.receiver_amplifier->value(), 1800);
}

// "only selected transmitter" is offered only on a network whose modem can pick one
// transmitter, and only an offered, checked box reaches the dump's options.
TEST_F(rxosc_window, the_single_transmitter_flag_needs_a_modem_that_can_pick_one) {
  struct row {
    int32_t architecture;
    uint16_t hardware_code;
    bool shown;
  };
  const row rows[] = {{0, 0, false}, {2, 0, true}, {0, 1, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "architecture " << r.architecture << " hardware " << r.hardware_code);
    d0->rows.architecture->set_value(r.architecture);
    d0->hardware_code = r.hardware_code;
    window->open_window(0, false);
    window->single_tx_check->setChecked(true);
    EXPECT_EQ(window->single_tx_check->isVisible(), r.shown);
    ASSERT_TRUE(window->request_signal_data(device));
    EXPECT_EQ(device->request<trobot_async_ultrasound_rcv_data_read>().options.start_flag_b, r.shown ? 1 : 0);
    drain();
  }
}

// Closing tells the visible bench how the stage went: a frame shown without a saved
// picture has not passed; a window whose stage the timer already reported tells the
// device bench nothing more.
TEST_F(rxosc_window, closing_reports_the_stage_to_the_visible_bench) {
  bench_fake bench;
  bench.device_visible = true;
  rxosc_links().benches = &bench;
  capture_at(kDevice, 60);
  window->open_window(0, true);
  window->bench_stage = 4;
  ASSERT_TRUE(window->request_signal_data(device));
  drain();
  ASSERT_TRUE(window->frame_shown);
  window->close();
  ASSERT_EQ(bench.results.size(), 1u);
  EXPECT_EQ(bench.results[0].kind, 4);
  EXPECT_FALSE(bench.results[0].passed);
  EXPECT_FALSE(bench.results[0].finished);

  window->open_window(0, true);
  window->bench_done = true;
  window->close();
  EXPECT_EQ(bench.results.size(), 1u);
  EXPECT_FALSE(oscill_hold().oscill_hold_active);
}
