// The closing report a whole-program test reads: which records each line names and how.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/messages/message_slots.h"
#include "devices/checks/check_fixture.h"
#include "devices/checks/closing_report.h"
#include "devices/params/specialised_rows.h"

using namespace vz;

namespace {

class closing_report_test : public testsupport::check_test {
 protected:
  // The report's line that starts with the prefix, without it; "<none>" when missing.
  std::string line(const std::string& prefix) {
    std::istringstream in(closing_report(list, window));
    for (std::string l; std::getline(in, l);)
      if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return "<none>";
  }
  trobot_vodudoduz_parameters& known(int address, uint8_t type) {
    trobot_vodudoduz_parameters& d = device(address, type);
    d.radio_address = address;
    d.version_known = true;
    return d;
  }
};

TEST_F(closing_report_test, names_the_active_records_their_states_buttons_and_positions) {
  known(0, kModem);
  trobot_vodudoduz_parameters& sleeper = known(3, kBeacon);
  sleeper.sleeping = true;
  trobot_vodudoduz_parameters& unread = known(7, kBeacon);
  unread.version_known = false;  // its identification is not answered yet
  unread.state_answer_count = 0;
  trobot_vodudoduz_parameters& gone = known(9, kBeacon);
  gone.active = false;

  // Positions: only an active record's row holding one is told.
  for (trobot_vodudoduz_parameters* d : {&sleeper, &gone}) {
    ASSERT_NE(d->rows.coordinates, nullptr);
    d->rows.coordinates->x_mm = 1250;
    d->rows.coordinates->y_mm = -40;
    d->rows.coordinates->clear_no_data();
  }
  ASSERT_NE(list.device(0)->rows.coordinates, nullptr);
  list.device(0)->rows.coordinates->x_mm = 5;  // never given: no data

  // Buttons: shown ones, hidden ones of a known type (another page), not hidden unknown ones.
  // The list's own buttons step aside for the test's.
  std::vector<std::pair<trobot_vodudoduz_parameters*, tbar_button*>> own;
  for (int a = 0; a < 255; ++a)
    if (trobot_vodudoduz_parameters* d = list.device_by_address(a); d && d->button) {
      own.push_back({d, d->button});
      d->button = nullptr;
    }
  tbar_button shown, other_page, unknown, idle;
  shown.caption = "M0";
  shown.face = 0x12345678;  // only the colour's three bytes count
  other_page.caption = "B3";
  other_page.visible = false;
  unknown.caption = "?";
  unknown.visible = false;
  idle.caption = "B9";
  idle.enabled = false;
  list.device(0)->button = &shown;
  sleeper.button = &other_page;
  list.device(12)->button = &unknown;  // hidden, type never learnt
  gone.button = &idle;

  EXPECT_EQ(line("vodudoduz test devices:"), " 0:48:9.20:tree:2 3:30:9.20:tree:2 7:30:9.20:reading:0");
  EXPECT_EQ(line("vodudoduz test states:"), " 3:state: sleeping");
  EXPECT_EQ(line("vodudoduz test buttons:"), " 0:M0:345678 3:B3:FCF7F4 9:B9:FCF7F4:off");
  EXPECT_EQ(line("vodudoduz test coordinates:"), " 3:1250:-40");
  for (trobot_vodudoduz_parameters* d : {list.device(0), &sleeper, list.device(12), &gone}) d->button = nullptr;
  for (auto& [d, b] : own) d->button = b;
}

TEST_F(closing_report_test, each_message_list_has_its_own_line) {
  EXPECT_EQ(line("vodudoduz test messages left:"), " ");
  EXPECT_EQ(line("vodudoduz test states:"), "");
  window.left().put_message(message_slot(22, 3), "first", 60, 0);
  window.left().put_message(message_slot(22, 5), "second", 60, 0);
  window.right().put_message(message_slot(22, 6), "right one", 60, 0);
  window.left().rebuild();
  window.right().rebuild();
  const std::string left = line("vodudoduz test messages left:");
  EXPECT_TRUE(left == " first | second" || left == " second | first") << left;
  EXPECT_EQ(line("vodudoduz test messages right:"), " right one");
}

}  // namespace
