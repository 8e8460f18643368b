/*
 * Exercises the small dialogs: number boxes, the input box, coordinate entry, the text box, the
 * colour dialog and the splash position. The shared fixture enables message boxes but records
 * their text instead of showing them, so a test can tell a silent correction from an announced
 * one. The coordinate fixture extends it by playing the device list and the map, collecting what
 * the form writes, posts and logs. Dialogs that block are ended by a timer queued before they
 * open.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <limits>

#include "base/strings/string_table.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/tools/info_forms.h"
#include "app/tools/input_box_form.h"
#include "app/tools/preload_form.h"
#include "base/util/bytes.h"
#include "app/widgets/edit_wrappers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "base/util/message_dlg.h"
#include "support/qt_app.h"

namespace {

// Message boxes are recorded instead of shown.
class dialogs : public ::testing::Test {
 protected:
  dialogs() {
    vz::strings_init();
    // These hooks are global. Dialogs must be enabled here for the checks on message text to see
    // anything.
    vz::dialogs_enabled_source() = [] { return true; };
    vz::message_box_hook() = [this](const std::string& text, int, int) {
      boxes.push_back(text);
      return int(vz::res_ok);
    };
  }
  ~dialogs() override {
    // The hook captures this fixture, so it has to go before the object does.
    vz::message_box_hook() = {};
    vz::dialogs_enabled_source() = [] { return false; };
  }
  QApplication& app = testsupport::qt_app();
  std::vector<std::string> boxes;
};

}  // namespace

TEST_F(dialogs, an_integer_box_keeps_its_value_within_the_range) {
  struct int_case {
    int32_t min, max;
    const char* typed;
    int32_t value;
    const char* message;  // start of the box shown, or "" for none
  };
  // A number outside the range moves to the nearer limit, with a message. The last two rows differ
  // only in their minimum: with 0 an empty box returns to the starting 50, with 5 it ends at 5.
  const int_case cases[] = {
      {0, 100, "42", 42, ""},
      {0, 100, " 7 ", 7, ""},
      {0, 100, "250", 100, "Incorrect value of of a number. Correct values: from 0 to 100"},
      {0, 100, "-3", 0, "Incorrect value of"},
      {0, 100, "", 50, "Error of entering of a number. \r\n\r\nHere must be integer number"},
      {5, 100, "", 5, "Error of entering"},
  };
  for (const auto& c : cases) {
    boxes.clear();
    QLineEdit edit;
    int changes = 0;
    vz::tintedit_wrap wrap(&edit, false, nullptr, vz::s_rp_num, c.min, c.max, 50, [&] { ++changes; });
    edit.setText(c.typed);
    wrap.apply();
    EXPECT_EQ(wrap.value(), c.value) << c.typed;
    EXPECT_EQ(edit.text().toStdString(), std::to_string(c.value));
    // A corrected entry still reports one change, and an entry that ends at the starting 50
    // reports none.
    EXPECT_EQ(changes, c.value != 50 ? 1 : 0) << c.typed;
    if (*c.message) {
      ASSERT_EQ(boxes.size(), 1u) << c.typed;
      // rfind with position 0 matches only at the start, so this is a prefix test.
      EXPECT_EQ(boxes[0].rfind(c.message, 0), 0u) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty()) << c.typed;
    }
  }
}

TEST_F(dialogs, a_decimal_box_takes_either_mark_but_not_both) {
  struct float_case {
    float min, max;
    const char* typed;
    double value;
    size_t messages;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float_case cases[] = {
      {0, 100, "12,5", 12.5, 0},
      {0, 100, "1,234.5", 1.0, 1},  // the commas become points: 1.234.5 is no number
      {0, inf, "-4", 0, 0},         // an open range is corrected without a word
      {-10, 10, "11.5", 10, 1},
  };
  for (const auto& c : cases) {
    boxes.clear();
    QLineEdit edit;
    // The starting value 1.0 is what remains after text that is no number.
    vz::tfloatedit_wrap wrap(&edit, false, nullptr, vz::s_rp_num, c.min, c.max, 1.0f, 3);
    edit.setText(c.typed);
    wrap.apply();
    EXPECT_DOUBLE_EQ(wrap.value(), c.value) << c.typed;
    EXPECT_EQ(boxes.size(), c.messages) << c.typed;
  }
  QLineEdit edit;
  // The starting value 5 lies above the maximum of 1; the range is applied to entries, not at
  // construction.
  vz::tfloatedit_wrap unclamped(&edit, false, nullptr, vz::s_rp_num, 0, 1, 5.0f, 2);
  EXPECT_EQ(edit.text(), "5.00");  // shown as given
}

TEST_F(dialogs, the_input_box_shows_the_value_as_given_and_corrects_it_on_ok) {
  vz::Tinputbox_adv_form box;
  int closes = 0;
  // 500 is beyond the maximum of 100 and is shown unchanged until OK brings it down to 100.
  box.ask_int("Count", 500, 0, 100, [&] { ++closes; });
  EXPECT_EQ(box.int_edit->text(), "500");
  EXPECT_FALSE(box.confirmed);
  box.ok_click();
  EXPECT_TRUE(box.confirmed);
  EXPECT_EQ(box.int_value(), 100);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(box.isVisible());

  // The different step makes a stale callback visible: 1 + 10 is 11, while running the first one
  // again would give 12.
  box.ask_text("Name", "abc", [&] { closes += 10; });
  box.cancel_button->click();
  EXPECT_FALSE(box.confirmed);
  EXPECT_EQ(closes, 11);  // the second ask's callback only

  // A negative coordinate must survive packing, as on a monitor to the left of the main one.
  vz::form_set_pos(&box, vz::pack_point(-20, 300));
  EXPECT_EQ(box.pos(), QPoint(-20, 300));
}

namespace {
vz::Tinputbox_adv_form* g_box = nullptr;
vz::Tinputbox_adv_form* box_of_test() { return g_box; }
}  // namespace

// A device dialog's whole number reaches it only when the operator confirms; the box opens
// beside the pointer, and without the box nothing is asked.
TEST_F(dialogs, a_number_asked_for_a_device_is_passed_on_only_when_confirmed) {
  vz::Tinputbox_adv_form box;
  // Takes a function rather than a box, so the box is looked up when a number is asked for and may
  // appear after this object was built.
  vz::integer_box_at_pointer devices_box(&box_of_test);
  std::vector<int32_t> taken;
  const auto take = [&](int32_t v) { taken.push_back(v); };
  devices_box.ask_int("Address", 7, 1, 254, take);
  EXPECT_FALSE(box.isVisible()) << "no box yet";

  g_box = &box;
  devices_box.ask_int("Address", 7, 1, 254, take);
  EXPECT_TRUE(box.isVisible());
  const QPoint pointer = QCursor::pos();
  EXPECT_EQ(box.pos(), pointer + QPoint(2, 2));
  box.cancel_button->click();
  EXPECT_TRUE(taken.empty());
  // The earlier cancelled request must leave nothing behind: OK passes on a single value, 300
  // brought down to 254.
  devices_box.ask_int("Address", 300, 1, 254, take);
  box.ok_click();
  EXPECT_EQ(taken, std::vector<int32_t>{254});

  // Without a box the call does nothing, so only the next one adds a value.
  vz::ask_confirmed_int(nullptr, "Count", 3, 0, 9, take);
  vz::ask_confirmed_int(&box, "Count", 3, 0, 9, take);
  box.ok_click();
  EXPECT_EQ(taken, (std::vector<int32_t>{254, 3}));
  // The box is local to this test; the global pointer must not outlive it.
  g_box = nullptr;
}

namespace {

// The device list and the map as the dialog sees them: what it writes, posts and logs.
class coordinates : public dialogs, public vz::coord_enter_devices, public vz::coord_enter_map_stand_in {
 protected:
  coordinates() {
    form.links.devices = this;
    form.links.map = this;
    form.links.log_position_setup = [this](int32_t, const std::string& text) { logged.push_back(text); };
  }
  bool list_exists() override { return true; }
  bool present_awake(int32_t) override { return awake; }
  void write_location(int32_t address, const vz::location_block& block) override { writes.emplace_back(address, block); }
  std::vector<int32_t> frozen_submaps_with(int32_t) override { return frozen; }
  void post_message(const std::string& text, double, vz::tcolor) override { posted.push_back(text); }

  vz::Tcoord_enter_form form;
  bool awake = true;
  std::vector<int32_t> frozen;
  std::vector<std::string> posted, logged;
  std::vector<std::pair<int32_t, vz::location_block>> writes;
};

}  // namespace

TEST_F(coordinates, set_manual_writes_millimetres_and_logs_the_metres) {
  form.prepare(12, 1.25, -0.5, 2, 0);
  form.set_manual_click();
  ASSERT_EQ(writes.size(), 1u);
  const auto& b = writes[0].second;
  EXPECT_EQ(writes[0].first, 12);
  // The three coordinates are 32-bit millimetres at offsets 0, 4 and 8: 1.25 m becomes 1250 and
  // -0.5 m becomes -500.
  EXPECT_EQ(vz::get_i32_at(b.data(), 0), 1250);
  EXPECT_EQ(vz::get_i32_at(b.data(), 4), -500);
  EXPECT_EQ(vz::get_i32_at(b.data(), 8), 2000);
  EXPECT_EQ(b[12], 255);
  // This byte separates the two buttons: 2 after the manual one, 10 after the automatic one below.
  EXPECT_EQ(b[25], 2);
  EXPECT_EQ(logged, std::vector<std::string>{"1.250,-0.500,2.000"});
  EXPECT_TRUE(form.done_flag);

  form.prepare(12, 1, 2, 3, 0);
  form.auto_click();
  EXPECT_EQ(writes.back().second[25], 10);
  EXPECT_EQ(logged.back(), "1.000,2.000,3.000 auto");
}

TEST_F(coordinates, a_beacon_in_frozen_submaps_or_asleep_is_not_written) {
  struct refusal_case {
    std::vector<int32_t> frozen;
    bool awake;
    std::string message;
  };
  const refusal_case cases[] = {
      {{3, 7}, true, "Can't set manual location. Beacon 12 is in frozen submaps 3,7. Unfreeze for manual location."},
      {{3}, true, "Can't set manual location. Beacon 12 is in frozen submap 3. Unfreeze for manual location."},
      {{}, false, ""},
  };
  for (const auto& c : cases) {
    frozen = c.frozen;
    awake = c.awake;
    posted.clear();
    form.prepare(12, 1, 1, 1, 0);
    form.set_manual_click();
    // The list is never cleared between rows, so a write in any earlier row would show here too.
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(posted, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  // Relies on the last row having left awake false and frozen empty, so sleep alone is what stops
  // the write.
  form.auto_click();  // asleep
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(logged.empty());
}

TEST_F(coordinates, near_the_bottom_the_dialog_moves_up_to_leave_100_pixels_free) {
  const int screen_height = QGuiApplication::primaryScreen()->geometry().height();
  // On a screen 1080 pixels high, a form of height 200 asked to open at 1050 would end at 1080 -
  // 100 - 200 = 780.
  form.place_at(vz::pack_point(10, screen_height - 30));
  EXPECT_EQ(form.y() + form.height() + 100, screen_height);
  form.place_at(vz::pack_point(10, 0));
  EXPECT_EQ(form.y(), 0);
}

// Opened for a device of the list, the dialog works on the address the device's requests
// go to; without the device or the dialog nothing opens.
TEST_F(coordinates, opened_for_a_device_it_takes_the_address_its_requests_go_to) {
  vz::trobots_list list;
  list.device(12)->retranslator_mode = false;
  list.device(40)->retranslator_mode = true;
  struct opening {
    vz::trobots_list* list;
    vz::Tcoord_enter_form* form;
    int32_t address;
    bool opens;
    int32_t dialog_address;
  };
  // Device 40 is in retranslator mode, so its requests go to 255 instead of its own address. The
  // addresses -1 and 256 have no device in the list.
  const opening cases[] = {
      {&list, &form, 12, true, 12},  {&list, &form, 40, true, 255}, {&list, &form, -1, false, -7},
      {&list, &form, 256, false, -7}, {nullptr, &form, 12, false, -7}, {&list, nullptr, 12, false, -7},
  };
  for (const opening& c : cases) {
    SCOPED_TRACE(c.address);
    // A value no opening sets, so an untouched form can be recognised afterwards.
    form.address = -7;
    bool shown = false;
    // Opening blocks until the dialog ends, so the check and the closing must already be queued
    // and run inside its event loop.
    QTimer::singleShot(0, &form, [&] {
      shown = form.isVisible();
      form.reject();
    });
    vz::open_coordinates_of_device(c.form, c.list, c.address, 1.5, -2, 0.25, 20, 30);
    // If nothing opened, the timer is still waiting. Running it here keeps it from firing in the
    // next row, after the local flag it refers to is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, c.opens);
    EXPECT_EQ(form.address, c.dialog_address);
    if (c.opens) {
      EXPECT_DOUBLE_EQ(form.x_wrap->value(), 1.5);
      EXPECT_DOUBLE_EQ(form.z_wrap->value(), 0.25);
    }
  }
}

TEST_F(dialogs, the_text_box_stays_100_pixels_inside_the_screen) {
  vz::Tmemo_info_form memo;
  memo.resize(300, 200);
  const QRect v = QGuiApplication::primaryScreen()->virtualGeometry();
  memo.place_at(5000, 5000);
  // The margin of 100 applies at the right and bottom; on the left the box may touch the edge, as
  // the last check shows.
  EXPECT_EQ(memo.x() + memo.width(), v.left() + v.width() - 100);
  EXPECT_EQ(memo.y() + memo.height(), v.top() + v.height() - 100);
  memo.place_at(-5000, 10);
  EXPECT_EQ(memo.x(), v.left());
}

TEST_F(dialogs, the_colour_dialog_saves_only_on_save_and_close) {
  vz::Tmy_color_dialog_form form;
  struct colour_case {
    QPushButton* ending;
    bool saved;
  };
  for (const auto c : {colour_case{form.Button2, false}, colour_case{form.Button1, true}}) {
    // Queued before execute(), which blocks until one of the ending buttons is pressed.
    QTimer::singleShot(0, &form, [&] {
      form.Button4->click();
      c.ending->click();
    });
    EXPECT_EQ(form.execute(0x0000FF, 0x00FF00), c.saved);
    // The chosen default is reported even when the dialog was not saved, so a caller has to go by
    // the return value of execute().
    EXPECT_EQ(form.selected_color(), 0x00FF00u);
    EXPECT_TRUE(form.default_chosen());
  }
}

TEST(splash, both_saved_coordinates_unknown_pick_the_monitor_of_10_10) {
  EXPECT_EQ(vz::Tpreload_form::monitor_point(-1, -1), QPoint(10, 10));
  // A lone -1 is taken as a real coordinate. Both values are moved by 100: -1 becomes 99 and 50
  // becomes 150.
  EXPECT_EQ(vz::Tpreload_form::monitor_point(-1, 50), QPoint(99, 150));
}
