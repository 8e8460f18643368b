// The device search window off screen against devsim: the modem on the main port is moved
// through frequency offsets or radio profiles, and the searched device, which the simulated
// modem hears only on one of them, comes up in the device list at the step that reaches it.
// First: the toolkit's keywords would spoil its parameter names.
#include "tests/devices/defaults/cc1200_profile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include "base/util/data_folders.h"
#include "base/util/radio_change_log.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "diagnostics/radiostat/window/rf_scan_form.h"
#include "radiostat_fixture.h"
#include "tools/devsim/radio_tuning.h"

namespace testsupport {
namespace {

using tuning = devsim::radio_tuning;

// Drives the search window by calling its timer handler directly, so no test waits out a dwell of
// 3.5 or 13 seconds. The window sends a tuning to the simulated modem, the modem's list shows the
// searched device if that tuning reaches it, and reading the list carries this into the device
// list, where the end of the step finds it. dwell() keeps these in order. The tests then compare
// labels and timers, and in two of them the history of tunings the modem received.
class rf_scan_devsim : public radiostat_devsim {
 protected:
  tuning& modem_radio() { return *sim.net.behaviour<tuning>(); }
  // One dwell: what the step sent reaches the modem, the modem's list is read as the
  // 100 ms beat would, then the step ends.
  void dwell(vz::Trf_scan_form& form) {
    // Without this first drain the list could be read while the modem is still on the previous
    // tuning, and the device would come up a step late.
    drain();
    read_modem_list();
    form.timer_sampleTimer();
  }
};

TEST_F(rf_scan_devsim, a_hw27_modem_finds_the_device_at_the_offset_it_is_heard_on) {
  d0->type_code = 24;
  // The program's record of the modem and the simulated modem are set to the same type; 24 is the
  // one for which the search sends offsets instead of profiles.
  sim.net.modem().id().type_code = 24;
  on_network(7, 42);
  // The offsets begin 0, -45, -45, -44, so -44 first goes out at index 3: three dwells must end
  // without the device and the fourth finds it.
  modem_radio().hide_except_offset(7, -44);  // step 3
  vz::Trf_scan_form form(network);
  form.start_search(7);
  EXPECT_EQ(form.windowTitle().toStdString(), "Searching device: n7");
  EXPECT_FALSE(form.infinite_search_check->isVisibleTo(&form));
  EXPECT_EQ(form.timer_sample->interval(), 13000);
  EXPECT_TRUE(form.Timer1->isActive());
  for (int step = 0; step < 3; ++step) {
    dwell(form);
    ASSERT_FALSE(list.device(7)->active) << "step " << step;
  }
  // The text has the opposite sign to the offset and grows by about 1.58691 a step: 44 * 1.58691 =
  // 69.824.
  EXPECT_EQ(form.scan_freq_label->text().toStdString(), "69.824") << "offset -44";
  dwell(form);
  EXPECT_TRUE(list.device(7)->active);
  EXPECT_EQ(form.scan_freq_label->text().toStdString(), "Beacon n7 was found");
  EXPECT_EQ(form.cancel_button->text().toStdString(), "OK");
  EXPECT_EQ(form.ProgressBar1->value(), form.ProgressBar1->maximum());
  EXPECT_FALSE(form.timer_sample->isActive());
  EXPECT_FALSE(form.Timer1->isActive());
  EXPECT_TRUE(form.isVisible()) << "a found search stays open";

  const std::vector<tuning::tuning> sent = modem_radio().history();
  // The start sends one tuning and each of the three fruitless step ends sends the next, 1 + 3 =
  // 4; the end that finds the device sends nothing.
  ASSERT_EQ(sent.size(), 4u);
  const int8_t offsets[] = {0, -45, -45, -44};
  const uint8_t flags[] = {1, 0, 1, 0};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].how, tuning::kind::frequency_offset);
    EXPECT_EQ(sent[i].offset, offsets[i]);
    EXPECT_EQ(sent[i].flag, flags[i]);
    EXPECT_EQ(sent[i].searched, 7);
    EXPECT_EQ(sent[i].dwell_ms, 13000);
  }
  form.close();
  EXPECT_FALSE(form.timer_sample->isActive());
}

TEST_F(rf_scan_devsim, each_profile_of_the_list_goes_to_the_modem_until_the_device_answers) {
  start_cc1200_profile();
  vz::loaded_defaults_portions portions;
  plugged<vz::defaults_portions> provider(vz::device_links().defaults, portions);
  vz::set_chip_kind(*d0, vz::chip_cc1200);
  d0->modem_defaults.bytes[vz::kModemChannel1] = 1;  // data-rate slot 1
  d0->modem_defaults.bytes[vz::kModemChannel1 + 1] = 255;
  d0->modem_defaults.bytes[vz::kModemChannel1 + 2] = 255;
  const std::string folder = vz::profiles_folder();
  for (const auto& [name, base] : {std::pair{"a", 98}, {"b", 120}, {"c", 140}}) {
    // The channel comes out as the base plus the slot: with slot 1, base 98 gives 99 and base 120
    // gives 121, the values checked at profile byte 6 below.
    std::ofstream(folder + "scan_" + name + "_regs.ini") << cc1200_register_file({1}, base);
    std::ofstream(folder + "scan_" + name + ".ini") << "[Main]\nBand_Id=6\nRadio_CC1200=scan_" << name << "_regs.ini\n";
  }
  // The refused second entry takes no step, so the window counts 3 profiles and scan_b is step 2.
  std::ofstream(folder + vz::kSearchListFile) << "scan_a.ini\n../outside.ini\nscan_b.ini\nscan_c.ini\n";
  on_network(7, 42);
  // Heard only on scan_b's radio channel (CC1200, slot 1, channel 121).
  modem_radio().hide_except_profile(7, {uint8_t(vz::chip_cc1200), 1, 121});

  vz::Trf_scan_form form(network);
  form.start_search(7);
  EXPECT_TRUE(form.infinite_search_check->isVisibleTo(&form));
  EXPECT_EQ(form.timer_sample->interval(), 3500) << "a HW v3.2 modem of 8.47 steps fast";
  EXPECT_EQ(form.scan_freq_label->text().toStdString(), "Scanning profile 1 of 3 ...");
  EXPECT_EQ(form.profile_name_label->text().toStdString(), "Search: Scan profile " + folder + "scan_a.ini");
  EXPECT_TRUE(form.list_problems_label->isVisibleTo(&form));
  EXPECT_NE(form.list_problems_label->text().toStdString().find("line 2: \"../outside.ini\" names a file outside"),
            std::string::npos);
  dwell(form);
  EXPECT_FALSE(list.device(7)->active);
  EXPECT_EQ(form.scan_freq_label->text().toStdString(), "Scanning profile 2 of 3 ...");
  dwell(form);
  EXPECT_TRUE(list.device(7)->active);
  EXPECT_EQ(form.scan_freq_label->text().toStdString(), "Beacon n7 was found");

  const std::vector<tuning::tuning> sent = modem_radio().history();
  ASSERT_EQ(sent.size(), 2u) << "scan_c was never needed";
  for (const auto& t : sent) EXPECT_EQ(t.how, tuning::kind::temporary_profile);
  ASSERT_GT(sent[0].profile.size(), 6u);
  EXPECT_EQ(sent[0].profile[6], 99) << "scan_a's channel";
  EXPECT_EQ(sent[1].profile[6], 121) << "scan_b's channel";
  // The profile in force is still the one that reached the device, because a successful step end
  // applies no further one.
  EXPECT_EQ(vz::system_profiles()->general().name, "Scan profile " + folder + "scan_b.ini");

  // Each temporary profile is in the radio change log, the standing one untouched.
  vz::radio_change_logger().flush();
  std::ifstream log(vz::radio_change_logger().file_name());
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  size_t rows = 0;
  for (size_t at = text.find("radio.profile_temporary_scan"); at != std::string::npos;
       at = text.find("radio.profile_temporary_scan", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2u);
  EXPECT_NE(text.find("rf_scan_temporary"), std::string::npos);
}

TEST_F(rf_scan_devsim, without_infinite_search_the_window_closes_after_the_last_profile) {
  const std::string folder = vz::profiles_folder();
  // One file named twice makes two steps, since the list does not merge duplicates: the first
  // dwell leaves the window open and the second closes it.
  std::ofstream(folder + "p.ini") << "[Main]\n";
  std::ofstream(folder + vz::kSearchListFile) << "p.ini\np.ini\n";
  on_network(7, 42);
  modem_radio().hide_except_offset(7, 1);  // never on a profile
  vz::Trf_scan_form form(network);
  // Cleared before the start, the box makes the end of the first pass the end of the search.
  form.infinite_search_check->setChecked(false);
  form.start_search(7);
  dwell(form);
  EXPECT_TRUE(form.isVisible());
  dwell(form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.timer_sample->isActive());
  EXPECT_FALSE(form.Timer1->isActive());
}

}  // namespace
}  // namespace testsupport
