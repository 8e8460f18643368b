// The radio test emission window off screen, driven by its buttons and boxes: what each
// emission button sends, the hopping and carrier-sense rules, the frequency kept within
// the unit's band, and the radio test edition's modem setup; and one emission through the
// device records to devsim.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include "app/widgets/edit_wrappers.h"

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "devices/blocks/network_fixture.h"
#include "diagnostics/radio/device_list_radio.h"
#include "diagnostics/radio/fake_radio_devices.h"
#include "diagnostics/radio/window/choice_group.h"
#include "diagnostics/radio/window/radio_test_form.h"
#include "support/qt_app.h"
#include "tools/devsim/command_registers.h"

using namespace vz;

namespace {

// Answers the edition question from a plain flag, so a test can change the edition while a window
// is open. The default is the ordinary edition.
class edition : public radio_program_stand_in {
 public:
  bool radio_test_build() override { return radio_test; }
  bool radio_test = false;
};

// apply() is what makes the form take the text in, so the checks, corrections and recalculated
// boxes happen there and not at setText.
void type_into(QLineEdit* edit, tedit_wrap& wrap, const char* text) {
  edit->setText(text);
  wrap.apply();
}

class radio_test_window : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    // A process-wide link now points at a member of this fixture, so TearDown has to reset it
    // before the fixture goes away.
    radio_links().program = &program;
    // This flag is shared by all windows of the process. It is raised for each test so that a
    // modem setup done in one test cannot suppress it in another.
    Tradio_test_form::default_settings_pending() = true;
    dialogs_enabled_source() = [] { return true; };
    // Message boxes are recorded and answered with OK at once, so a refused value cannot hold the
    // run up waiting for a user.
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return res_ok;
    };
  }
  // The hook installed by SetUp captures the fixture, so it is replaced by one that captures
  // nothing; dialogs are switched off again for the tests that follow.
  void TearDown() override {
    reset_radio_links();
    dialogs_enabled_source() = [] { return false; };
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
  }
  testsupport::fake_radio_devices devices;
  edition program;
  std::vector<std::string> boxes;
};

}  // namespace

TEST_F(radio_test_window, opens_only_for_a_selected_unit_that_is_no_robot) {
  Tradio_test_form form(devices);
  devices.target = false;
  form.open_window();
  EXPECT_FALSE(form.isVisible());
  // The button can be clicked in code even though the window never opened, and still nothing may
  // be sent.
  form.mod_emit_button->click();
  EXPECT_TRUE(devices.emissions.empty());
  devices.target = true;
  form.open_window();
  EXPECT_TRUE(form.isVisible());
  // The timer's life follows the window's: running once it is open, stopped once it is closed.
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.windowTitle(), "Radio test");
  form.close_button->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(radio_test_window, the_buttons_send_what_the_controls_show_and_ctx_drops_the_options) {
  Tradio_test_form form(devices);
  form.open_window();
  EXPECT_EQ(form.freq_edit->text(), "921.300");
  EXPECT_EQ(form.channels_num_edit->text(), "36");
  form.mod_emit_button->click();
  ASSERT_EQ(devices.emissions.size(), 1u);
  // Payloads are compared instead of the fields, so the check is on what is sent. The second to
  // last value packs two controls: hopping 0 in the low two bits and a separation of 0.7 as 7
  // tenths above them, 7 << 2 = 28.
  EXPECT_EQ(test_emission_payload(devices.emissions[0]),
            test_emission_payload({921.3f, true, 4, 10, 0, 7 << 2, 20}));

  form.profile_group->item(2)->click();
  type_into(form.tx_power_edit, *form.tx_power_wrap, "-16");
  form.hopping_group->item(2)->click();
  type_into(form.channel_separation_edit, *form.separation_wrap, "6.0");
  // The channel count is worked out by the form: widening the separation to 6.0 brings it from 36
  // down to 3.
  EXPECT_EQ(form.channels_num_edit->text(), "3");
  type_into(form.tx_time_edit, *form.tx_time_wrap, "100");
  form.mod_emit_button->click();
  form.unmod_emit_button->click();
  ASSERT_EQ(devices.emissions.size(), 3u);
  // Separation 6.0 is 60 tenths and hopping choice 2 fills the low bits, so 60 * 4 + 2 = 242. The
  // third profile button goes out as 3.
  EXPECT_EQ(test_emission_payload(devices.emissions[1]),
            test_emission_payload({921.3f, true, 3, -16, 0, 60 * 4 + 2, 100}));
  // Hopping and the time of 100 are still set in the window, yet the unmodulated emission carries
  // zeros for them. Frequency, profile and power are kept.
  EXPECT_EQ(test_emission_payload(devices.emissions[2]), test_emission_payload({921.3f, false, 3, -16, 0, 0, 0}));
}

TEST_F(radio_test_window, hopping_resets_and_locks_carrier_sense_and_unlocks_its_own_boxes) {
  Tradio_test_form form(devices);
  form.open_window();
  EXPECT_TRUE(form.carrier_sense_edit->isReadOnly());
  EXPECT_TRUE(form.channel_separation_edit->isReadOnly());
  EXPECT_TRUE(form.tx_time_edit->isReadOnly());
  // Carrier sense is switched on first, so that the reset made by hopping below has something to
  // undo.
  form.carrier_sense_group->item(1)->click();
  EXPECT_FALSE(form.carrier_sense_edit->isReadOnly());

  form.hopping_group->item(1)->click();
  EXPECT_FALSE(form.carrier_sense_group->isEnabled());
  EXPECT_EQ(form.carrier_sense_group->index(), 0);
  EXPECT_TRUE(form.carrier_sense_edit->isReadOnly());
  EXPECT_FALSE(form.channel_separation_edit->isReadOnly());
  EXPECT_FALSE(form.tx_time_edit->isReadOnly());
  // The channel count stays read-only even while hopping, because it is a result and not an input.
  EXPECT_TRUE(form.channels_num_edit->isReadOnly());

  form.hopping_group->item(0)->click();
  EXPECT_TRUE(form.carrier_sense_group->isEnabled());
  EXPECT_EQ(form.carrier_sense_group->index(), 0);  // stays at "None"
  EXPECT_TRUE(form.channel_separation_edit->isReadOnly());
}

TEST_F(radio_test_window, a_frequency_outside_the_band_is_refused_and_the_band_follows_the_unit) {
  devices.band = radio_band{902.0f, 928.0f};
  Tradio_test_form form(devices);
  form.open_window();
  // The limits belong to the band: exactly 928.000 is accepted without a message, and becomes the
  // value the refused 928.100 falls back to.
  type_into(form.freq_edit, *form.freq_wrap, "928.000");
  EXPECT_TRUE(boxes.empty());
  type_into(form.freq_edit, *form.freq_wrap, "928.100");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Frequency not allowed"}));
  EXPECT_EQ(form.freq_edit->text(), "928.000");
  form.mod_emit_button->click();
  ASSERT_EQ(devices.emissions.size(), 1u);
  EXPECT_EQ(devices.emissions[0].frequency_mhz, double(928.0f));

  // The unit's band changes: the next tick moves the frequency to its lower limit.
  devices.band = radio_band{863.0f, 870.0f};
  // 928.000 lies outside 863 to 870, so the tick replaces it although nobody typed anything.
  form.timer_tick();
  EXPECT_EQ(form.freq_edit->text(), "863.000");
  EXPECT_EQ(form.freq_label->text(), "Frequency, MHz");
}

TEST_F(radio_test_window, the_radio_test_edition_keeps_the_window_and_sets_up_the_modem_once) {
  program.radio_test = true;
  Tradio_test_form form(devices);
  form.open_window();
  // In this edition the close button leaves the window showing.
  form.close_button->click();
  EXPECT_TRUE(form.isVisible());

  form.timer_tick();  // the modem's identification is still under way
  EXPECT_EQ(devices.defaults_runs, 0);
  devices.pending = false;
  form.timer_tick();
  // This further tick must not run the setup again, so the count stays at 1.
  form.timer_tick();
  EXPECT_EQ(devices.defaults_runs, 1);

  form.profile_group->item(2)->click();
  form.profile_group->item(0)->click();
  form.profile_group->item(1)->click();  // no caption holds "200": nothing chosen
  EXPECT_EQ(devices.chosen, (std::vector<int32_t>{2, 0}));
  // With this flag off, a profile that was passed on before no longer is, so the list keeps its
  // two entries.
  devices.hubrex = false;
  form.profile_group->item(2)->click();
  EXPECT_EQ(devices.chosen.size(), 2u);

  // The edition is asked again at the click, so the same window can now be closed.
  program.radio_test = false;
  form.close_button->click();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(radio_test_window, outside_the_radio_test_edition_the_modem_is_left_alone) {
  // The modem is ready here, so the edition alone is the reason that neither its setup nor a
  // profile choice reaches it.
  devices.pending = false;
  Tradio_test_form form(devices);
  form.open_window();
  form.timer_tick();
  form.profile_group->item(2)->click();
  EXPECT_EQ(devices.defaults_runs, 0);
  EXPECT_TRUE(devices.chosen.empty());
}

class radio_test_window_devsim : public testsupport::network_test {};

TEST_F(radio_test_window_devsim, normal_mode_reaches_the_selected_beacon) {
  testsupport::qt_app();
  if (string_entry_count() == 0) build_string_table();
  auto* beacon = confirmed(3, 30);
  list.set_selected_device(beacon);
  // The real device list stands behind the window here instead of the fake, so the emission passes
  // through the request queue and the link to the simulated beacon.
  device_list_radio devices;
  Tradio_test_form form(devices);
  form.open_window();
  ASSERT_TRUE(form.isVisible());
  form.mod_emit_button->click();
  // The click only starts the request; the queue has to be run before the simulator can have
  // accepted anything.
  drain();
  const auto got = sim.net.behaviour<devsim::command_registers>()->accepted(3);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 9);
  // The first three bytes are the frequency in kHz, low byte first: 0x0E0ED4 = 921300, the default
  // 921.300 MHz. The last four are power 10, carrier sense 0, the packed 28 and time 20.
  EXPECT_EQ(std::vector<uint8_t>(got[0].args.begin(), got[0].args.begin() + 8),
            (std::vector<uint8_t>{0xD4, 0x0E, 0x0E, 9, 10, 0, 7 << 2, 20}));
  form.hide();
}

TEST_F(radio_test_window, a_read_only_box_passes_the_focus_to_its_group) {
  Tradio_test_form form(devices);
  form.open_window();
  // Focus can only be observed in an active window, and Qt needs its events processed before the
  // activation and each focus change have taken effect.
  form.activateWindow();
  QApplication::processEvents();
  struct row {
    QLineEdit* box;
    QWidget* group;
  };
  for (const row& r : {row{form.channels_num_edit, form.GroupBox2}, row{form.tx_time_edit, form.GroupBox2},
                       row{form.carrier_sense_edit, form.GroupBox1}}) {
    // Each row starts from an editable box. Two rows share GroupBox2, so without this step the
    // focus left by the first would satisfy the second.
    form.freq_edit->setFocus();
    QApplication::processEvents();
    r.box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), r.group) << r.box->objectName().toStdString();
  }
  // An editable box keeps it; the channel count never does.
  form.hopping_group->item(1)->click();
  // Hopping has made this box editable, so the same call that moved the focus away above now
  // leaves it in place.
  form.tx_time_edit->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form.tx_time_edit);
  form.channels_num_edit->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form.GroupBox2);
}
