// The self-calibration window off screen, driven by its buttons, check boxes, labels and
// keys: the commands carry the typed threshold and the checked sensors, the labels and the
// progress text take their colours, the limit editor opens beside a clicked label and
// commits on Enter or when the window closes, and a bench run closes itself.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "base/strings/string_table.h"
#include "base/util/message_dlg.h"
#include "diagnostics/selfcal/window/us_selfcal_form.h"
#include "support/qt_app.h"
#include "support/doc_picture.h"
#include "tests/diagnostics/selfcal/selfcal_fakes.h"

using namespace vz;
using testsupport::sent_command;
using testsupport::stage_report;

namespace {

// Runs the real form on Qt widgets, with the fakes in place of the device and the bench. Input
// enters as key and mouse events or button clicks and passes through the form to its model; it
// comes out as recorded commands and as the text, colour and font of the widgets. The device's
// answers are given straight to form.model, a confirmation first and then states. Those states
// hold the progress in byte 0 and the limits, divided by 50, in bytes 1 to 31.
std::array<uint8_t, 34> state_of(uint8_t progress, uint8_t limit_byte) {
  std::array<uint8_t, 34> s{};
  s[0] = progress;
  for (int i = 1; i <= 31; ++i) s[size_t(i)] = limit_byte;
  return s;
}

// Setting the text does not commit it; the Return key does. sendEvent delivers the key before it
// returns, so the caller can check the result at once, and the event may live on the stack.
void type_into(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->setText(text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
}

// Sends the press alone, with no release, because the labels act on the press. The push buttons
// are driven through their own click() instead.
void click(QWidget* w) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// QLabel draws its text in the WindowText role, so this is the colour the user sees on a label.
QColor text_colour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

}  // namespace

class selfcal_form : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    saved_ = selfcal_links();
    selfcal_links() = {&devices, &bench};
    dialogs_enabled_source() = [] { return true; };
    message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return res_ok;
    };
    // Comes last, so that the string table, the links and the message hook are in place for
    // whatever the form does while it is built.
    owned_ = std::make_unique<Tus_selfcal_form>();
  }
  void TearDown() override {
    // The form goes first, while the links and the hook it may still use point to live objects.
    owned_.reset();
    selfcal_links() = saved_;
    dialogs_enabled_source() = [] { return false; };
    message_box_hook() = [](const std::string&, int, int) { return res_none; };
  }
  // The names are made of the sensor digits, as in res_135_label for RX1+RX3+RX5. An unknown name
  // gives a null pointer.
  QLabel* label(const char* name) { return owned_->findChild<QLabel*>(name); }

  testsupport::fake_devices devices;
  testsupport::bench_capture bench;
  std::vector<std::string> boxes;
  // Made once the application object exists.
  std::unique_ptr<Tus_selfcal_form> owned_;

 private:
  selfcal_link_set saved_;
};

TEST_F(selfcal_form, its_buttons_send_the_threshold_and_sensors_and_it_shows_the_progress) {
  Tus_selfcal_form& form = *owned_;
  form.open_window(0);
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Ultrasound amplifier self-calibration: N7");
  EXPECT_EQ(form.start_button->text(), "Start");
  EXPECT_EQ(form.threshold_edit->text(), "200");
  ASSERT_NE(label("res_12345_label"), nullptr);
  // No state has arrived yet, so the limit bytes are zero and the label shows 0.
  EXPECT_EQ(label("res_135_label")->text(), "RX1+RX3+RX5:0");

  type_into(form.threshold_edit, "5000");  // above the range: the edit keeps 2000
  ASSERT_EQ(boxes.size(), 1u);
  type_into(form.threshold_edit, "350");
  // Each check box is one bit of the mask: clearing RX2 turns 0x1F into 0x1D.
  form.findChild<QCheckBox*>("rx2_check")->setChecked(false);
  form.start_button->click();
  EXPECT_EQ(devices.commands, (std::vector<sent_command>{{1, 350, 0x1D}}));
  EXPECT_FALSE(form.start_button->isEnabled());

  form.model.command_done(1);
  // Six combinations are done, indexes 0 to 5, so RX1+RX2 at index 5 has its limit of 20 * 50 =
  // 1000 and RX1+RX3 at index 6 is in work.
  form.model.state_received(state_of(6, 20));
  EXPECT_EQ(label("res_12_label")->text(), "RX1+RX2:1000");
  EXPECT_EQ(text_colour(label("res_12_label")), QColor(255, 0, 0));
  EXPECT_EQ(label("res_13_label")->text(), "...");
  EXPECT_EQ(text_colour(label("res_13_label")), QColor(0, 0, 0));
  EXPECT_EQ(form.progress_label->text(), "Current sensors set: RX1+RX3");
  EXPECT_EQ(form.selfcal_progress->value(), 6);
  EXPECT_FALSE(form.save_button->font().bold());

  // 80 * 50 is the default limit of 4000, which is why the label below is black although its
  // combination has been calibrated.
  form.model.state_received(state_of(31, 80));
  EXPECT_EQ(form.progress_label->text(), "Finished");
  EXPECT_EQ(text_colour(form.progress_label), QColor(0, 128, 0));
  EXPECT_TRUE(form.progress_label->font().bold());
  EXPECT_TRUE(form.save_button->font().bold());
  EXPECT_TRUE(form.save_and_close_button->font().bold());
  EXPECT_EQ(label("res_12345_label")->text(), "RX1+RX2+RX3+RX4+RX5:4000");
  EXPECT_EQ(text_colour(label("res_12345_label")), QColor(0, 0, 0));
  EXPECT_TRUE(form.start_button->isEnabled());

  testsupport::save_doc_picture(form, "selfcal_window.png");

  form.save_button->click();
  form.erase_button->click();
  ASSERT_EQ(devices.commands.size(), 3u);
  EXPECT_EQ(devices.commands[1], (sent_command{3, 350, 0x1D}));
  EXPECT_EQ(devices.commands[2], (sent_command{4, 350, 0x1D}));
  form.close_button->click();
  EXPECT_FALSE(form.isVisible());
  // The calibration finished, so the stage passed, but the save was sent and not confirmed, so the
  // last field is false. The report is made on closing in mode 0 too.
  EXPECT_EQ(bench.reports, (std::vector<stage_report>{{0, true, false}}));
}

TEST_F(selfcal_form, a_clicked_label_takes_the_editor_which_commits_on_enter_and_on_close) {
  Tus_selfcal_form& form = *owned_;
  form.model.device_selected(state_of(31, 40));
  form.open_window(0);
  QLabel* l = label("res_24_label");
  click(l);
  ASSERT_TRUE(form.amplifier_edit->isVisible());
  EXPECT_EQ(form.amplifier_edit->text(), "2000");
  // QRect::right() is the last column inside the label, so the editor starts after a gap of two
  // pixels.
  EXPECT_EQ(form.amplifier_edit->pos(), QPoint(l->geometry().right() + 3, l->geometry().top() - 2));
  EXPECT_EQ(l->text(), "RX2+RX4:");
  type_into(form.amplifier_edit, "1525");
  EXPECT_FALSE(form.amplifier_edit->isVisible());
  // RX2+RX4 is index 10. The device is sent 1525 as typed, while the label shows the stored byte:
  // 1525 / 50 gives 30, and 30 * 50 is 1500.
  EXPECT_EQ(devices.limits, (std::vector<std::pair<int32_t, int32_t>>{{10, 1525}}));
  EXPECT_EQ(l->text(), "RX2+RX4:1500");

  // A value typed and left in the editor is committed when the window is closed (Escape).
  click(label("res_1_label"));
  form.amplifier_edit->setText("75");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the form and not to the editor, so the value can only be committed by the
  // closing itself. 75 is sent as typed and stored as 75 / 50 = 1.
  QApplication::sendEvent(&form, &escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(devices.limits.back(), (std::pair<int32_t, int32_t>{0, 75}));
  EXPECT_EQ(form.model.selfcal_state[1], 1);
  EXPECT_EQ(bench.reports.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(selfcal_form, a_bench_run_starts_on_opening_and_closes_when_the_save_is_confirmed) {
  Tus_selfcal_form& form = *owned_;
  form.open_window(1);
  // Nothing was typed or unchecked, so the start carries the form's initial values: threshold 200
  // and all five sensors.
  EXPECT_EQ(devices.commands, (std::vector<sent_command>{{1, 200, 0x1F}}));
  form.model.command_done(1);
  form.model.state_received(state_of(31, 33));
  ASSERT_EQ(devices.commands.size(), 2u);
  EXPECT_EQ(devices.commands[1].command, 3);
  EXPECT_TRUE(form.isVisible());
  // The confirmation of the save, not the end of the calibration, closes the window; that is why
  // the report has both fields true.
  form.model.command_done(3);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(bench.reports, (std::vector<stage_report>{{0, true, true}}));
  EXPECT_TRUE(boxes.empty());
}
