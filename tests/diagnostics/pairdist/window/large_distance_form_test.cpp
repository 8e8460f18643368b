// The distance window off screen against a simulated network on a pseudo-terminal: the
// modem on the port and two beacons; the window's dump requests go through the program's
// queue and the library to the receiving beacon, and the answers come back through the
// block-answer link the way the program routes them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "app/widgets/edit_wrappers.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_events.h"
#include "devices/requests/signal_dump_requests.h"
#include "diagnostics/pairdist/window/large_distance_form.h"
#include "diagnostics/pairdist/window/pairdist_device_hooks.h"
#include "support/pairdist_devices_base.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "wire/registers.h"

namespace {

using namespace vz;

// kTx goes into the first box and kRx into the second. In the direction the window starts with,
// the first box transmits and the second is asked for the dump.
constexpr uint8_t kTx = 7;
constexpr uint8_t kRx = 12;
constexpr uint8_t kBeaconType = 57;

// Answers from the fixture's own device list, so the window validates its pair against the same
// records that the polling turns and the requests use.
class list_devices : public testsupport::pairdist_devices_base {
 public:
  explicit list_devices(trobots_list& l) : list(l) {}
  trobots_list& list;
  std::string folder;
  bool list_exists() override { return true; }
  pair_unit unit_at(int32_t a) override {
    const trobot_vodudoduz_parameters* d = list.device_by_address(a);
    // An address with no record gives the default unit, which stands for a unit that is not there.
    // Address 0 is reported as the modem.
    if (!d) return {};
    return {true, d->active, d->sleeping, a == 0, uint8_t(d->radio_address)};
  }
  std::string cpu_id_text(uint8_t a) override { return "C" + std::to_string(a); }
  std::string distances_folder() override { return folder; }
  std::string today_stamp() override { return "2026_12_15"; }
};

// Wires the window as the program does: turns passes each device's polling turn to the window, and
// answers, installed as the global block link, brings the dumps back to it. A test sets a capture
// on the simulated receiver, runs a beat and then reads the window's widgets.
class pairdist_window : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    testsupport::qt_app();
    // The link is global, so the previous value is kept here and put back in TearDown.
    saved_blocks_ = block_windows_link();
    for (uint8_t a : {kTx, kRx}) {
      auto* d = confirmed(a, kBeaconType);
      d->mark_identification_read();
    }
    devices.folder = pictures.path() + "/";
    window = std::make_unique<Tlarge_distance_form>(devices);
    turns = std::make_unique<pairdist_follows_devices>();
    turns->set_window(window.get());
    answers = std::make_unique<pairdist_block_windows>();
    answers->set_window(window.get());
    block_windows_link() = answers.get();
    window->open();
    set_box(window->beacon_adr_edit, window->first_wrap(), kTx);
    set_box(window->beacon_adr2_edit, window->second_wrap(), kRx);
  }
  void TearDown() override {
    window.reset();
    // Must be put back before the fixture is destroyed: answers is freed with it, and the global
    // link would be left pointing at a dead object.
    block_windows_link() = saved_blocks_;
    network_test::TearDown();
  }
  void set_box(QLineEdit* edit, tedit_wrap& wrap, int value) {
    // Setting the text is followed by apply(), which hands the typed value to the window as a
    // finished edit.
    edit->setText(QString::number(value));
    wrap.apply();
  }
  // The receiver's next dump carries this distance (mm) and signal strength.
  void capture(uint16_t distance_mm, uint16_t signal, uint8_t salt) {
    devsim::device_registers::receive_capture c;
    // The salt shifts every sample, so captures with different salts differ in their bytes and the
    // window takes the second as a new dump.
    for (size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = uint8_t(salt + i);
    // Distance and signal are stored low byte first: 12345 is 0x3039, so byte 8 holds 0x39 and
    // byte 9 holds 0x30.
    c.information[8] = uint8_t(distance_mm);
    c.information[9] = uint8_t(distance_mm >> 8);
    c.information[21] = uint8_t(signal);
    c.information[22] = uint8_t(signal >> 8);
    sim.net.device(kRx)->registers().set_receive_capture(c);
  }
  std::set<uint8_t> dumps_read_since(size_t before) const {
    // A set, because only who was asked matters, not how many requests one dump takes. The
    // settings register shares the high byte of the receiver registers and is left out by name.
    std::set<uint8_t> out;
    for (const auto& rq : sim.net.requests_since(before))
      if ((rq.reg & 0xFF00) == tessaro::protocol::kRegReceiverBase && rq.reg != tessaro::protocol::kRegUltrasoundSettings)
        out.insert(rq.address);
    return out;
  }
  // One polling beat over both beacons, then the answers.
  void beat() {
    // Both beacons get a turn, though only the receiver of the current pair should be asked. The
    // tests find out which one was by looking at the addresses.
    for (uint8_t a : {kTx, kRx}) turns->device_turn(*list.device_by_address(a));
    drain();
  }

  testsupport::temp_folder pictures;
  // Declared before the window, which is built on it; members are destroyed in reverse order, so
  // it outlives the window.
  list_devices devices{list};
  std::unique_ptr<Tlarge_distance_form> window;
  std::unique_ptr<pairdist_follows_devices> turns;
  std::unique_ptr<pairdist_block_windows> answers;

 private:
  block_windows* saved_blocks_ = nullptr;
};

TEST_F(pairdist_window, a_beat_asks_the_receiver_and_its_dump_shows_as_distance_and_quality) {
  // Guards the rest of the test: with any status set, the dumps would be refused and the later
  // failures would be misleading.
  ASSERT_EQ(window->model().status, "");
  capture(12345, 5, 1);
  const size_t before = sim.net.request_count();
  beat();
  EXPECT_EQ(dumps_read_since(before), std::set<uint8_t>{kRx});
  // The request goes to the receiver, and its channel names the transmitter to listen for.
  const auto& options = list.device_by_address(kRx)->request<trobot_async_ultrasound_rcv_data_read>().options;
  EXPECT_EQ(options.mode, 2);
  EXPECT_EQ(options.channel, kTx);
  EXPECT_EQ(window->panel_main->text().toStdString(), "12.345 m");
  EXPECT_EQ(window->quality_label->text().toStdString(), "050 %");
  EXPECT_EQ(window->update_label->text().toStdString(), "1");
  ASSERT_EQ(window->raw_buffer_list->count(), 1);

  // The same dump read again is not a new distance.
  beat();
  EXPECT_EQ(window->model().update_count, 1);
  // 12.445 m is 0.1 m from the first distance, so the filter accepts it and the panel shows the
  // mean, (12.345 + 12.445) / 2 = 12.395 m. Signal 20 is beyond the cap and gives 100 %.
  capture(12445, 20, 2);
  beat();
  EXPECT_EQ(window->model().update_count, 2);
  EXPECT_EQ(window->panel_main->text().toStdString(), "12.395 m");
  EXPECT_EQ(window->quality_label->text().toStdString(), "100 %");
}

TEST_F(pairdist_window, reversed_direction_asks_the_first_box_and_a_bad_pair_asks_nothing) {
  // The click swaps the roles, not the boxes: the first box still holds kTx, but that beacon now
  // receives and is the one to be asked.
  window->to_from_beacon_button->click();
  EXPECT_EQ(window->from_to_label->text().toStdString(), "from");
  EXPECT_EQ(window->model().pair.receiver, kTx);
  size_t before = sim.net.request_count();
  beat();
  EXPECT_EQ(dumps_read_since(before), std::set<uint8_t>{kTx});

  // Both boxes now hold 12. The status is set as soon as the edit is applied; that the pair is
  // gone is checked only after two timer ticks.
  set_box(window->beacon_adr_edit, window->first_wrap(), kRx);
  EXPECT_EQ(window->model().status, "Same beacon for receive and transmit");
  window->Timer1Timer();
  window->Timer1Timer();
  EXPECT_FALSE(window->model().pair.set);
  before = sim.net.request_count();
  beat();
  EXPECT_TRUE(dumps_read_since(before).empty());
  // While a status is set, each tick switches the caption between the text and nothing. The phase
  // at this point is not fixed, so the test compares two neighbouring ticks and accepts either
  // text.
  const QString a = window->windowTitle();
  window->Timer1Timer();
  EXPECT_NE(window->windowTitle(), a) << "the status blinks";
  EXPECT_TRUE(window->windowTitle() == "Same beacon for receive and transmit" || window->windowTitle().isEmpty());
}

TEST_F(pairdist_window, hidden_or_under_a_visible_oscilloscope_it_asks_nothing) {
  size_t before = sim.net.request_count();
  {
    // Answers that a receive window is visible, but only within this block, so the second half of
    // the test sees the effect of hiding alone.
    scoped_listener shown(device_events().receive_windows_shown, "oscilloscope", [] { return true; });
    beat();
  }
  EXPECT_TRUE(dumps_read_since(before).empty());

  window->hide();
  before = sim.net.request_count();
  beat();
  EXPECT_TRUE(dumps_read_since(before).empty());
}

TEST_F(pairdist_window, an_outlier_turns_the_counter_red_and_the_picture_is_named_by_the_pair) {
  // With averaging off the panel holds the newest accepted distance, so the rejected 20 m leaves
  // 10.000 m standing.
  window->averaging_enable->setChecked(false);
  capture(10000, 5, 1);
  beat();
  capture(20000, 5, 2);
  beat();
  EXPECT_EQ(window->panel_main->text().toStdString(), "10.000 m");
  EXPECT_NE(window->update_label->styleSheet().indexOf("#ff0000"), -1);
  // Newest first: row 0 is the rejected 20 m, which keeps its place as an empty line.
  EXPECT_EQ(window->raw_buffer_list->item(0)->text().toStdString(), "");
  window->clear_button->click();
  EXPECT_EQ(window->raw_buffer_list->count(), 0);

  // The name is made of the receiver's CPU id, the day, the receiver, the transmitter and a
  // number. A second picture of the same pair on the same day takes the next number and does not
  // overwrite the first.
  const std::string name = window->save_picture();
  EXPECT_EQ(std::filesystem::path(name).filename().string(), "distance_C12_2026_12_15_n12_n07_000.png");
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_EQ(std::filesystem::path(window->save_picture()).filename().string(),
            "distance_C12_2026_12_15_n12_n07_001.png");
  window->freeze_button->click();
  EXPECT_EQ(window->freeze_button->text().toStdString(), "Unfreeze");
}

// At each opening the distance takes the largest font size, from 501 down, whose
// "999.999 m" is narrower than 80 % of the panel; 1 when none from 2 up is.
TEST_F(pairdist_window, the_distance_takes_the_largest_font_that_fits_the_panel) {
  struct case_ {
    int width;
    int size;  // 0: any, by the rule
  };
  // Only the ends have a fixed answer: 4 pixels are too narrow for any size and 20000 leave room
  // for the largest. In between, the size depends on the fonts of the machine, so it is checked by
  // the rule.
  const case_ cases[] = {{4, 1}, {60, 0}, {333, 0}, {1200, 0}, {20000, 501}};
  for (const case_& c : cases) {
    SCOPED_TRACE(c.width);
    // The width is set before open(), because the size is chosen at opening.
    window->panel_main->setFixedWidth(c.width);
    window->open();
    const QFont font = window->panel_main->font();
    const int size = font.pointSize();
    // Measured on the contents rectangle, without any frame: 1200 pixels of contents give a limit
    // of 960.
    const int limit = int(std::lround(window->panel_main->contentsRect().width() * 0.8));
    const auto width_at = [&](int points) {
      QFont f = font;
      f.setPointSize(points);
      return QFontMetrics(f).horizontalAdvance("999.999 m");
    };
    if (c.size) EXPECT_EQ(size, c.size);
    ASSERT_GE(size, 1);
    ASSERT_LE(size, 501);
    // Together the two checks pin the size down: it fits and the next one does not. Size 1 is the
    // fallback and need not fit, and 501 has no larger candidate to compare with.
    if (size > 1) EXPECT_LT(width_at(size), limit);
    if (size < 501) EXPECT_GE(width_at(size + 1), limit) << "size " << size << " is not the largest that fits";
  }
}

}  // namespace
