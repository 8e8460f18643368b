// The distance calibration dialog and the extended-search question off screen, over a
// recording stand-in for the device list and the search window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <set>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "devices/link_fakes.h"
#include "diagnostics/uwbcal/uwbcal_links.h"
#include "diagnostics/uwbcal/window/calibrate_uwb_form.h"
#include "diagnostics/uwbcal/window/dialogs_follow.h"
#include "diagnostics/uwbcal/window/search_ext_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Runs the calibration dialog and the extended-search question against recording_devices, which
// keeps what they send or search for and answers device_active from a set the test fills. Most
// tests open a form, type or press a button, then read the recorded lists. The last one connects
// both dialogs to device_events() through uwbcal_dialogs_follow and checks when a notice changes
// them. The fixture prepares Qt and the string table once, and replaces the message box hook
// around each test.
struct calibration {
  int32_t address, reference;
  double metres;
};

class recording_devices : public uwbcal_devices {
 public:
  bool send_distance_calibration(int32_t address, int32_t reference, double metres) override {
    sent.push_back({address, reference, metres});
    // Reports success each time, so OK goes on as after an accepted send.
    return true;
  }
  bool device_active(int32_t address) override { return active.count(address) != 0; }
  void start_extended_search(int32_t address) override { searched.push_back(address); }

  std::vector<calibration> sent;
  std::set<int32_t> active;
  std::vector<int32_t> searched;
};

class uwbcal_dialogs : public ::testing::Test {
 protected:
  // Runs once before the first test, since no form can be built without the Qt application.
  static void SetUpTestSuite() {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
  }
  void SetUp() override {
    // Message boxes are recorded and answered with OK, so no modal box can stop the run.
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return res_ok;
    };
  }
  // The hook from SetUp captures this fixture, which is destroyed after each test. It is replaced
  // by one that captures nothing, or a later message box would write to a dead object.
  void TearDown() override { message_box_hook() = [](const std::string&, int, int) { return res_none; }; }

  recording_devices devices;
  std::vector<std::string> boxes;
};

}  // namespace

TEST_F(uwbcal_dialogs, calibration_opens_for_the_device_with_defaults_and_ok_sends_what_is_typed) {
  Tcalibrate_uwb_form form(devices);
  EXPECT_FALSE(form.isVisible());
  form.open_for_device(12);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Distance calibration: N12");
  // On the first opening the reference is 1 and the distance 10 metres.
  EXPECT_EQ(form.reference_address_edit()->value(), 1);
  EXPECT_DOUBLE_EQ(form.distance_edit()->value(), 10.0);

  // Typed but not confirmed with Enter: OK still takes it.
  form.reference_box->setText("5");
  form.distance_box->setText("12.3456");
  form.ok_button->click();
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(devices.sent.size(), 1u);
  EXPECT_EQ(devices.sent[0].address, 12);
  EXPECT_EQ(devices.sent[0].reference, 5);
  EXPECT_NEAR(devices.sent[0].metres, 12.3456, 1e-5);
}

TEST_F(uwbcal_dialogs, out_of_range_boxes_are_brought_to_their_bounds_before_sending) {
  struct row {
    const char* reference;
    const char* distance;
    int32_t want_reference;
    double want_metres;
  };
  // The first row lies below both ranges and the second above: 0 becomes 1 and 0.05 becomes 0.1,
  // then 300 becomes 254 and 250 becomes 100. Each row gets a new form, and sent is emptied
  // because the fixture's recorder is shared by both.
  for (const row r : {row{"0", "0.05", 1, 0.1}, row{"300", "250", 254, 100.0}}) {
    Tcalibrate_uwb_form form(devices);
    devices.sent.clear();
    form.open_for_device(3);
    form.reference_box->setText(r.reference);
    form.distance_box->setText(r.distance);
    form.ok_buttonClick();
    ASSERT_EQ(devices.sent.size(), 1u) << r.distance;
    EXPECT_EQ(devices.sent[0].reference, r.want_reference) << r.reference;
    EXPECT_NEAR(devices.sent[0].metres, r.want_metres, 1e-6) << r.distance;
  }
}

TEST_F(uwbcal_dialogs, cancel_sends_nothing_and_the_boxes_keep_their_values_for_the_next_device) {
  Tcalibrate_uwb_form form(devices);
  form.open_for_device(12);
  form.reference_box->setText("7");
  form.distance_box->setText("3.5");
  form.ok_buttonClick();
  // Opening for another device changes the title, but the reference and distance typed for device
  // 12 stay.
  form.open_for_device(20);
  EXPECT_EQ(form.windowTitle(), "Distance calibration: N20");
  EXPECT_EQ(form.reference_box->text(), "7");
  EXPECT_EQ(form.reference_address_edit()->value(), 7);
  EXPECT_NEAR(form.distance_edit()->value(), 3.5, 1e-6);
  form.cancel_button->click();
  EXPECT_FALSE(form.isVisible());
  // The one entry is from the earlier OK for device 12; Cancel added none.
  EXPECT_EQ(devices.sent.size(), 1u);
}

TEST_F(uwbcal_dialogs, the_question_names_the_device_and_focuses_no) {
  Tsearch_ext_form form(devices);
  EXPECT_EQ(form.windowTitle(), "Confirmation");
  EXPECT_FALSE(form.Timer1->isActive()) << "the answer check sleeps while the question is hidden";
  form.ask(17);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_EQ(form.Timer1->interval(), 1000);
  EXPECT_EQ(form.info_caption->text(), "Device 17 not found. Try extended search?");
  // Lets pending show and focus events arrive before the focus is read.
  QApplication::processEvents();
  EXPECT_EQ(form.focusWidget(), form.no_buton);
}

TEST_F(uwbcal_dialogs, yes_starts_the_search_for_the_asked_device_and_no_does_not) {
  Tsearch_ext_form form(devices);
  form.ask(17);
  form.no_buton->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(devices.searched.empty());
  // The same form is asked again with another number, so the 18 recorded below shows that each
  // question replaces the address of the one before.
  form.ask(18);
  form.yes_button->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(devices.searched, std::vector<int32_t>{18});
}

TEST_F(uwbcal_dialogs, a_device_that_answers_closes_the_question_without_a_search) {
  Tsearch_ext_form form(devices);
  form.ask(17);
  devices.active.insert(5);  // another device coming back changes nothing
  // Stands for one tick of the one-second timer. Each tick looks up the asked device only, so 5
  // becoming active leaves the question for 17 open.
  form.Timer1Timer();
  EXPECT_TRUE(form.isVisible());
  devices.active.insert(17);
  form.Timer1Timer();
  EXPECT_FALSE(form.isVisible());
  // The question closed because the device came back, which must not count as a Yes.
  EXPECT_TRUE(devices.searched.empty());
}

// The link the device code calls: the calibration dialog follows only while it shows,
// and a question already open is not replaced by the next silent device; the call goes on
// to the link below either way.
TEST_F(uwbcal_dialogs, the_device_code_reaches_the_dialogs_only_when_they_can_take_it) {
  testsupport::device_events_cleared cleared;
  struct below {
    std::vector<int32_t> followed, missing;
  } next;
  // These listeners are added before the dialogs start to listen and record each notice, whether
  // or not a dialog acts on it.
  device_events().uwb_beacon_selected.add(
      "other", [&](const trobot_vodudoduz_parameters& d) { next.followed.push_back(d.radio_address); });
  device_events().not_found.add("other", [&](int32_t address) { next.missing.push_back(address); });
  // A QPointer turns null when its widget is deleted, so the holder can tell that a dialog is
  // gone. The forms have no parent and are deleted by hand at the end of the test.
  QPointer<Tcalibrate_uwb_form> calibration = new Tcalibrate_uwb_form(devices);
  QPointer<Tsearch_ext_form> question = new Tsearch_ext_form(devices);
  uwbcal_dialogs_follow dialogs(calibration, question);
  dialogs.listen(device_events());
  // Plays the device code: it only raises the events and knows nothing of the dialogs.
  struct {
    void uwb_calibration_follow(const trobot_vodudoduz_parameters& d) {
      device_events().uwb_beacon_selected.notify(d);
    }
    void device_not_found(int32_t address) { device_events().not_found.notify(address); }
  } link;
  trobot_vodudoduz_parameters beacon;
  beacon.radio_address = 8;

  link.uwb_calibration_follow(beacon);
  EXPECT_FALSE(calibration->isVisible()) << "a hidden dialog does not open by itself";
  // Once the dialog shows, the next selected beacon moves it from device 5 to device 8.
  calibration->open_for_device(5);
  link.uwb_calibration_follow(beacon);
  EXPECT_EQ(calibration->address(), 8);
  EXPECT_EQ(calibration->windowTitle(), "Distance calibration: N8");

  link.device_not_found(17);
  EXPECT_TRUE(question->isVisible());
  link.device_not_found(18);
  EXPECT_EQ(question->address(), 17) << "one question at a time";
  // Answering No frees the question, so the same notice for 18 that was passed over a moment ago
  // is now taken.
  question->no_butonClick();
  link.device_not_found(18);
  EXPECT_EQ(question->address(), 18);

  // 8 appears twice although the dialog was hidden the first time, and 18 appears twice although
  // the first one found the question in use.
  EXPECT_EQ(next.followed, (std::vector<int32_t>{8, 8}));
  EXPECT_EQ(next.missing, (std::vector<int32_t>{17, 18, 18}));
  delete calibration;
  delete question;
  trobot_vodudoduz_parameters other;
  // The listeners are still registered here, so both notices run into dialogs that no longer exist
  // and have to pass without touching them.
  link.uwb_calibration_follow(other);  // the dialogs gone: nothing breaks
  link.device_not_found(3);
}
