// The automatic gain window off screen over the simulated network: the search runs
// through device 0's auto-gain dump request and the library against devsim, whose signal
// follows the gain; a pair settles in the target window, a weak one ends out of range at
// the beacon's limit, a silent beacon is given up after the time-out; saving writes the
// amplifier command (gain | 0x8000) and the beacon's rows, erasing writes 4000; the
// picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

#include "base/util/mono_clock.h"
#include "bench/autogain/auto_gain_list.h"
#include "bench/autogain/window/auto_gain_form.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "tools/devsim/auto_gain.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

constexpr uint16_t kRegSelfcalCommand = 0x1203;

}  // namespace

class auto_gain_form_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    mono_clock_hook() = [this] { return clock; };
    beacon3 = confirmed(3, 30);
    beacon4 = confirmed(4, 30);
    rovik = confirmed(7, 23);
    signal = sim.net.behaviour<devsim::auto_gain>();
    ASSERT_NE(signal, nullptr);
    form = std::make_unique<Tauto_gain_form>(devices);
    saved_windows_ = block_windows_link();
    answers = std::make_unique<auto_gain_block_windows>([this] { return form.get(); });
    block_windows_link() = answers.get();
  }
  void TearDown() override {
    block_windows_link() = saved_windows_;
    answers.reset();
    form.reset();
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  // The window's repeat timer and the queue, until the run ends (or `most` rounds), the
  // clock stepping `seconds` a round.
  void run_search(int most = 400, double seconds = 0.05) {
    for (int i = 0; i < most && form->search().running; ++i) {
      form->Timer1Timer();
      drain();
      clock += seconds;
    }
  }
  void save_all() {
    for (int i = 0; i < 50 && form->search().saving; ++i) {
      form->Timer2Timer();
      drain();
    }
  }
  // The word of the last amplifier command (30) devsim took from a beacon.
  uint16_t amplifier_word(uint8_t address) {
    const std::vector<uint8_t> c = sim.net.device(address)->registers().last_command(kRegSelfcalCommand);
    if (c.size() < 3 || c[0] != 30) return 0;
    return tessaro::load_le<uint16_t>(c.data() + 1);
  }
  QString cell(int row, int column) { return form->beacons_grid->item(row, column)->text(); }

  double clock = 500;
  auto_gain_list_devices devices{&list};
  std::unique_ptr<Tauto_gain_form> form;
  std::unique_ptr<auto_gain_block_windows> answers;
  block_windows* saved_windows_ = nullptr;
  devsim::auto_gain* signal = nullptr;
  trobot_vodudoduz_parameters* beacon3 = nullptr;
  trobot_vodudoduz_parameters* beacon4 = nullptr;
  trobot_vodudoduz_parameters* rovik = nullptr;
};

TEST_F(auto_gain_form_test, the_search_settles_each_pair_and_saving_writes_the_gains) {
  signal->set_strength(4, 7, 100);  // too weak even at the limit
  form->open_window();
  EXPECT_EQ(form->windowTitle(), "Automatic gain settings");
  ASSERT_EQ(form->beacons_checklist->count(), 2);
  EXPECT_EQ(form->beacons_checklist->item(0)->text(), "beacon 3");
  EXPECT_EQ(cell(0, 1), "rovik 7");
  EXPECT_EQ(cell(2, 0), "beacon 4");

  form->start_button->click();
  EXPECT_TRUE(form->search().running);
  EXPECT_FALSE(form->save_button->isEnabled());
  EXPECT_EQ(form->label_status->text(), "Automatic gain settings in progress...");
  run_search();
  ASSERT_TRUE(form->search().complete);
  const auto_gain_result found = form->search().results[0][0];
  const auto_gain_result weak = form->search().results[1][0];
  EXPECT_EQ(found.status, kAutoGainFound);
  const int32_t a = signal->amplitude(3, 7, found.gain);
  EXPECT_GE(a, 500);
  EXPECT_LE(a, 1200);
  EXPECT_EQ(weak.status, kAutoGainOutOfRange);
  EXPECT_EQ(weak.gain, devices.amplifier_limit(4));
  EXPECT_EQ(cell(1, 1), QString::number(found.gain));
  EXPECT_EQ(cell(2, 1), QString::number(weak.gain));
  EXPECT_EQ(form->label_status->text(), " Automatic gain settings complete");
  EXPECT_TRUE(form->save_button->isEnabled());
  // The tests devsim took: the unit on the port told the beacon and the rovik each time.
  for (const auto& s : signal->starts()) EXPECT_EQ(s.peer, 7);
  testsupport::save_doc_picture(*form, "auto_gain_window.png");

  form->save_button->click();
  save_all();
  EXPECT_EQ(form->label_status->text(), "Automatic gain settings saved");
  EXPECT_EQ(amplifier_word(3), found.gain | 0x8000);
  EXPECT_EQ(amplifier_word(4), weak.gain | 0x8000);
  EXPECT_EQ(beacon3->selfcal_word, found.gain | 0x8000);
  EXPECT_EQ(beacon3->rows.receiver_amplifier->value(), int32_t(found.gain & 0x1FFF));
  EXPECT_EQ(beacon3->rows.amplification->value(), 0);  // manual
  EXPECT_EQ(form->beacons_checklist->item(0)->text(), QString("beacon 3: %1").arg(found.gain));

  // Erase: 4000 without bit 15, the amplification automatic; an unchecked beacon is left.
  form->beacons_checklist->item(1)->setCheckState(Qt::Unchecked);
  form->erase_button->click();
  save_all();
  EXPECT_EQ(amplifier_word(3), 4000);
  EXPECT_EQ(beacon3->rows.amplification->value(), 1);
  EXPECT_EQ(amplifier_word(4), weak.gain | 0x8000);
}

// A beacon that stopped answering: its dumps fail, the run gives it up after the time-out
// (marked on the grid) and measures the next beacon.
TEST_F(auto_gain_form_test, a_silent_beacon_times_out_and_the_next_is_measured) {
  sim.net.go_silent(3, 0);
  form->open_window();
  form->start_button->click();
  run_search(400, 1.0);  // each failing dump waits out its time-outs: a second a round
  ASSERT_TRUE(form->search().complete);
  EXPECT_TRUE(form->search().beacons[0].no_answer);
  EXPECT_EQ(form->search().results[0][0].status, kAutoGainNoAnswer);
  EXPECT_EQ(cell(1, 0), "beacon 3: no answer");
  EXPECT_EQ(form->search().results[1][0].status, kAutoGainFound);
  // Saving leaves the silent beacon out.
  form->save_button->click();
  save_all();
  EXPECT_EQ(amplifier_word(3), 0);
  EXPECT_EQ(amplifier_word(4), form->search().results[1][0].gain | 0x8000);
}

TEST_F(auto_gain_form_test, start_without_an_awake_mobile_beacon_does_nothing) {
  rovik->sleeping = true;
  form->open_window();
  form->start_button->click();
  EXPECT_FALSE(form->search().running);
  EXPECT_EQ(form->beacons_grid->columnCount(), 1);
  EXPECT_EQ(form->beacons_checklist->count(), 2);
}

// The search's upper gain is the beacon's calibrated limit for the sensors it uses now, as
// the beacon reported its calibration: read through the program's request from devsim, a
// table of 2000 for every combination gives 2000. A beacon that never reported one (the
// newer beacons are not asked) is searched up to 4000 with all its sensors on, as the
// bench's own-test set-up leaves it, where the zero table gave a limit of 0.
TEST_F(auto_gain_form_test, the_limit_is_the_calibration_the_beacon_reported_or_the_full_gain) {
  std::vector<uint8_t> table(34, 2000 / 50);
  table[0] = 31;  // the calibration ran to its end
  table[32] = table[33] = 0;
  sim.net.device(3)->set_register(kRegSelfcalCommand, table);
  ASSERT_TRUE(read_selfcal_state(*beacon3));
  drain();
  trobot_vodudoduz_parameters* lumetor = confirmed(5, 56);
  for (trobot_vodudoduz_parameters* b : {beacon3, lumetor}) {
    b->us_sensor = {};
    for (size_t n = 1; n <= 10; ++n) b->us_sensor[n] = 1;
  }
  EXPECT_EQ(devices.amplifier_limit(3), 2000);
  EXPECT_FALSE(read_selfcal_state(*lumetor)) << "a newer beacon is not asked";
  EXPECT_EQ(devices.amplifier_limit(5), 4000);
}
