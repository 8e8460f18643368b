// The ultrasound listener window off screen against a simulated network on a
// pseudo-terminal: device 0 is a modem, a beacon holds a listener dump. The polling beats
// go through the window's share of the diagnostics link, the dump requests through the
// program's queue and the library to the simulated unit, and the answers come back to
// the window the way the program routes them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/widgets/edit_wrappers.h"
#include "diagnostics/refusals/modem_refusal.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "diagnostics/listener/listener_links.h"
#include "diagnostics/listener/listener_plot.h"
#include "diagnostics/selftest/picture_band.h"
#include "diagnostics/listener/window/listener_device_hooks.h"
#include "diagnostics/listener/window/usound_rx_listener_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "wire/registers.h"

namespace {

using namespace vz;

constexpr uint8_t kBeacon = 5;
constexpr uint8_t kNewGenType = 57;

class devices_fake : public listener_devices {
 public:
  trobot_vodudoduz_parameters* selected = nullptr;
  trobot_vodudoduz_parameters* modem = nullptr;
  bool robot = false;
  bool list_exists() override { return true; }
  trobot_vodudoduz_parameters* selected_device() override { return selected; }
  bool selected_is_robot() override { return robot; }
  trobot_vodudoduz_parameters* device0() override { return modem; }
};

class listener_window : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    saved_blocks_ = block_windows_link();
    beacon = confirmed(kBeacon, kNewGenType);
    beacon->mark_identification_read();
    beacon->ultrasound_read = true;  // its settings block was read: the window may write it
    devices.selected = beacon;
    devices.modem = list.device0();
    listener_links().devices = &devices;
    window = std::make_unique<Tusound_rx_listener_form>();
    hooks = std::make_unique<listener_follows_devices>();
    hooks->set_window(window.get());
    answers = std::make_unique<listener_block_windows>();
    answers->set_window(window.get());
    block_windows_link() = answers.get();
  }
  void TearDown() override {
    window.reset();
    block_windows_link() = saved_blocks_;
    reset_listener_links();
    network_test::TearDown();
  }
  // The beacon's listener dump: 512 words from `word(i)`.
  void hold_dump(const std::function<uint16_t(int)>& word) {
    for (uint16_t p = 0; p < 8; ++p) {
      std::vector<uint8_t> page(130, 0);
      for (int j = 0; j < 64; ++j) {
        const uint16_t w = word(p * 64 + j);
        page[size_t(2 * j)] = uint8_t(w & 0xFF);
        page[size_t(2 * j + 1)] = uint8_t(w >> 8);
      }
      sim.net.device(kBeacon)->registers().set_dump_page(uint16_t(tessaro::protocol::kRegListenerBase | p << 4), page);
    }
  }
  size_t listener_reads_since(size_t before) const {
    size_t n = 0;
    for (const auto& rq : sim.net.requests_since(before))
      if ((rq.reg & 0xFF0F) == tessaro::protocol::kRegListenerBase) ++n;
    return n;
  }
  // One half second of the window's timer and the polling beat that follows it.
  void beat(trobot_vodudoduz_parameters& d) {
    window->timer_500Timer();
    hooks->selected_device_turn(d);
    drain();
  }

  devices_fake devices;
  std::unique_ptr<Tusound_rx_listener_form> window;
  std::unique_ptr<listener_follows_devices> hooks;
  std::unique_ptr<listener_block_windows> answers;
  trobot_vodudoduz_parameters* beacon = nullptr;

 private:
  block_windows* saved_blocks_ = nullptr;
};

QString shown_caption(const QWidget& w) { return w.windowTitle(); }

TEST_F(listener_window, dumps_are_read_on_the_timers_beats_and_only_new_ones_are_drawn) {
  hold_dump([](int i) { return uint16_t(i % 16 < 8 ? 0x9000 : 0x7000); });  // 15.6 kHz square
  // Hidden: beats ask nothing.
  size_t before = sim.net.request_count();
  for (int i = 0; i < 4; ++i) beat(*beacon);
  EXPECT_EQ(listener_reads_since(before), 0u);

  window->open_window();
  before = sim.net.request_count();
  // Polling beats without the timer's half second ask nothing.
  hooks->selected_device_turn(*beacon);
  drain();
  EXPECT_EQ(listener_reads_since(before), 0u);
  // Each half second lets one dump through; every second answer is shown.
  for (int i = 0; i < 2; ++i) {
    beat(*beacon);
    hooks->selected_device_turn(*beacon);  // a second beat in the same half second
    drain();
  }
  EXPECT_EQ(listener_reads_since(before), 16u);  // two dumps of eight pages
  EXPECT_EQ(window->current_device(), beacon);
  EXPECT_EQ(window->update_label->text(), "1");
  EXPECT_EQ(shown_caption(*window), "Ultrasound listener oscilloscope");
  const QList<QLineSeries*> signal = window->chart_series(0), spectrum = window->chart_series(1);
  ASSERT_EQ(signal.size(), 1);
  ASSERT_EQ(signal[0]->count(), 510);
  EXPECT_DOUBLE_EQ(signal[0]->at(0).y(), 0x9000 / 16.0 - 48);
  EXPECT_DOUBLE_EQ(signal[0]->at(8).y(), 0x7000 / 16.0 - 48);
  ASSERT_EQ(spectrum.size(), 1);
  ASSERT_EQ(spectrum[0]->count(), 205);
  int peak = 0;
  for (int k = 0; k < spectrum[0]->count(); ++k)
    if (spectrum[0]->at(k).y() > spectrum[0]->at(peak).y()) peak = k;
  EXPECT_EQ(peak, 32);  // 512 samples, 16 per period
  testsupport::save_doc_picture(*window, "ultrasound_listener.png");

  // The same dump again is read but not drawn.
  for (int i = 0; i < 2; ++i) beat(*beacon);
  EXPECT_EQ(window->update_label->text(), "1");
  EXPECT_EQ(window->plot().new_frames(), 1);

  // Frozen: no reads; unfrozen they start again.
  window->freeze_buttonClick();
  EXPECT_EQ(window->freeze_button->text(), "Unfreeze");
  before = sim.net.request_count();
  for (int i = 0; i < 2; ++i) beat(*beacon);
  EXPECT_EQ(listener_reads_since(before), 0u);
  window->freeze_buttonClick();
  for (int i = 0; i < 2; ++i) beat(*beacon);
  EXPECT_EQ(listener_reads_since(before), 16u);
}

TEST_F(listener_window, refused_units_say_why_in_the_caption_and_are_not_asked) {
  struct row {
    std::string caption;
    std::function<trobot_vodudoduz_parameters*()> arrange;
  };
  const row rows[] = {
      {"Ultrasound listener oscilloscope: " + modem_refusal_text(modem_role::selected, list.device0()->radio_address),
       [&] { return list.device0(); }},
      {"Ultrasound listener oscilloscope: N5 not exist", [&] { beacon->active = false; return beacon; }},
      {"Ultrasound listener oscilloscope: N5 is sleeping", [&] { beacon->sleeping = true; return beacon; }},
  };
  window->open_window();
  for (const row& r : rows) {
    SCOPED_TRACE(r.caption);
    const size_t before = sim.net.request_count();
    trobot_vodudoduz_parameters* d = r.arrange();
    beat(*d);
    window->timer_500Timer();  // the caption follows on the next half second
    EXPECT_EQ(shown_caption(*window).toStdString(), r.caption);
    EXPECT_EQ(listener_reads_since(before), 0u);
    beacon->active = true;
    beacon->sleeping = false;
  }
  // A unit that answers again clears the reason.
  beat(*beacon);
  window->timer_500Timer();
  EXPECT_EQ(shown_caption(*window), "Ultrasound listener oscilloscope");
}

TEST_F(listener_window, the_amplifier_edit_follows_agc_and_writes_the_settings_once) {
  ASSERT_TRUE(beacon->rows.amplification && beacon->rows.receiver_amplifier);
  window->open_window();
  EXPECT_TRUE(window->rx_amp_label->isHidden());  // no device yet
  beacon->rows.amplification->set_value(1);        // AGC
  beat(*beacon);
  EXPECT_FALSE(window->rx_amp_label->isHidden());
  EXPECT_TRUE(window->rx_amp_edit->isHidden());
  EXPECT_EQ(window->rx_amp_label->text(), "RX amplifier: AGC");

  beacon->rows.amplification->set_value(0);
  beacon->rows.receiver_amplifier->set_value(1500);
  window->timer_500Timer();
  window->timer_500Timer();  // the controls follow on every second tick
  EXPECT_FALSE(window->rx_amp_edit->isHidden());
  EXPECT_EQ(window->rx_amp_label->text(), "RX amplifier");
  EXPECT_EQ(window->rx_amp_wrap().value(), 1500);

  drain();
  const size_t before = sim.net.request_count();
  window->rx_amp_edit->setText("2345");
  window->rx_amp_wrap().apply();
  window->rx_amp_wrap().apply();  // the same value again writes nothing
  drain();
  const auto writes = seen(tessaro::protocol::kRegUltrasoundSettings, before);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, kBeacon);
  EXPECT_EQ(writes[0].data[6] | writes[0].data[7] << 8, 2345);
}

TEST_F(listener_window, captures_copy_the_live_lines_and_clear_removes_them) {
  hold_dump([](int i) { return uint16_t(0x8000 + (i % 10) * 256); });
  window->open_window();
  for (int i = 0; i < 2; ++i) beat(*beacon);
  ASSERT_EQ(window->chart_series(0)[0]->count(), 510);
  window->capture_buttonClick();
  window->capture_buttonClick();
  for (int chart = 0; chart < 2; ++chart) {
    const QList<QLineSeries*> s = window->chart_series(chart);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[1]->points(), s[0]->points());
    EXPECT_EQ(s[2]->color(), QColor(0x00, 0x80, 0x00));
  }
  window->clear_captures_buttonClick();
  EXPECT_EQ(window->chart_series(0).size(), 1);
  EXPECT_EQ(window->chart_series(1).size(), 1);
  EXPECT_EQ(window->chart_series(0)[0]->count(), 510);
}

TEST_F(listener_window, pictures_are_saved_in_pairs_and_not_for_a_robot_or_without_a_device) {
  window->open_window();
  window->resize(700, 500);
  ASSERT_TRUE(window->save_pictures());
  const std::filesystem::path first = window->last_picture_name;
  EXPECT_TRUE(std::filesystem::exists(first));
  const std::string name = first.filename().string();
  EXPECT_EQ(name.rfind("us_listener_", 0), 0u) << name;
  EXPECT_NE(name.find("_sp_n05_n05_"), std::string::npos) << name;
  QImage image(QString::fromStdString(first.string()));
  EXPECT_EQ(image.height(), window->height() + 210);
  EXPECT_EQ(image.width(), window->width());

  for (bool robot : {true, false}) {
    devices.robot = robot;
    devices.selected = robot ? beacon : nullptr;
    window->last_picture_name.clear();
    EXPECT_FALSE(window->save_pictures());
    EXPECT_TRUE(window->last_picture_name.empty());
  }
  // Save and close keeps the window open when nothing was saved.
  window->save_and_close_buttonClick();
  EXPECT_TRUE(window->isVisible());
}

}  // namespace

namespace {

class fixed_measure : public text_measure {
 public:
  int32_t width(const std::string& text) const override { return int32_t(text.size()) * 6; }
};

// The left column of the band: the unit's transmitter switches, its frequency and
// amplifier rows; the right: its firmware beside the modem's, "   DUT" after its CPU id,
// and the modem's line " n/a" when the modem itself is the unit.
TEST_F(listener_window, the_picture_band_tells_the_units_settings_and_firmware) {
  beacon->us_sensor[1] = 1;
  beacon->us_sensor[3] = 1;
  beacon->rows.receiver_amplifier->set_value(1234);
  const fixed_measure measure;
  picture_band band(measure);
  put_listener_band(band, *beacon, list.device0(), "1.2.3", "2026-12-15 05:00");
  const char* const left[] = {"TX1 normal= Enabled", "TX2 normal= Disabled", "TX3 normal= Enabled",
                              "TX4 normal= Disabled", "TX5 normal= Disabled"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(band.line_text(i).substr(0, std::strlen(left[i])), left[i]) << i;
  const std::string amplifier_line = band.line_text(6);
  EXPECT_NE(amplifier_line.find(beacon->rows.receiver_amplifier->caption() + "= 1234"), std::string::npos)
      << amplifier_line;
  EXPECT_EQ(band.line_text(7).rfind("  Reference frequency= n/a", 0), 0u);
  EXPECT_EQ(band.line_text(8).rfind("  Reference number of periods= n/a", 0), 0u);
  std::string all;
  for (const picture_text& t : band.texts()) all += t.text + "\n";
  EXPECT_NE(all.find("N005: "), std::string::npos) << all;
  EXPECT_NE(all.find("   DUT"), std::string::npos) << all;
  EXPECT_NE(all.find("v1.2.3"), std::string::npos) << all;

  picture_band modem_band(measure);
  put_listener_band(modem_band, *list.device0(), list.device0(), "1.2.3", "");
  std::string modem_texts;
  for (const picture_text& t : modem_band.texts()) modem_texts += t.text + "\n";
  EXPECT_NE(modem_texts.find(" n/a\n"), std::string::npos) << modem_texts;
  EXPECT_EQ(modem_texts.find("   DUT"), std::string::npos) << modem_texts;
}

}  // namespace
