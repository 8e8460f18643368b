// The system check's two message lists drawn into the messages panels off screen: each
// run rebuilds and renders them, a finding shows as a coloured line and goes once it ends.
#include <gtest/gtest.h>

#include <functional>

#include "app/widgets/messages_panel.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Stands in for the check's window: it owns the two message lists and draws each into its own
// panel whenever the check asks for a render.
class panel_window : public check_window_stand_in {
 public:
  // Makes the lists each other's partner. The body runs after all members are built, so both lists
  // exist by then.
  panel_window() { left_.set_partner(&right_), right_.set_partner(&left_); }
  tmessages_list& left() override { return left_; }
  tmessages_list& right() override { return right_; }
  // Shares the right list, so an info message would appear in the right panel.
  tmessages_list& info() override { return right_; }
  void render_messages() override {
    left_.render(left_panel, kMaxPanelLines - 1);
    right_.render(right_panel, kMaxPanelLines - 1);
  }
  messages_panel left_panel;
  messages_panel right_panel;

 private:
  tmessages_list left_{""};
  tmessages_list right_{""};
};

TEST(check_messages_panel, each_run_renders_what_it_found) {
  testsupport::qt_app();
  double now = 46000.5;
  const auto saved_clock = messages_clock();
  // The clock is global, so the test reads time from its own variable and puts the saved clock
  // back at the end.
  messages_clock() = [&] { return now; };
  create_message_slots();
  if (string_entry_count() == 0) build_string_table();
  reset_device_links();
  // Answers with the version the check expects, so the API adds no message of its own.
  check_tessaro_api([](int32_t v[4]) {
    v[0] = tsystem_check::kApiVersion;
    return true;
  });

  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device(0);
  d0.active = true;
  d0.type_code = 48;
  for (int a : {3, 4}) {
    trobot_vodudoduz_parameters& d = *list.device(a);
    d.active = true;
    d.type_code = 30;
    d.firmware_major = 9;
    d.firmware_minor = 20;
    d.set_init_confirmed(true);
    d.mark_identification_read();
    d.too_close_flag = true;
  }
  // Only device 4 gets this strong signal, so the RSSI message names n4 alone while the distance
  // message names both beacons.
  list.device(4)->rows.rssi->set_value(-10);
  list.device(4)->rows.rssi->clear_no_data();

  panel_window window;
  window.left_panel.resize(900, 120);
  window.right_panel.resize(900, 120);
  check_links links;
  links.window = &window;
  tsystem_check check(list, links);
  check.versions = nullptr;
  check.run();
  ASSERT_EQ(window.left_panel.count(), 1);
  EXPECT_EQ(window.left_panel.item(0)->text().toStdString(),
            "Beacons too close: n3, n4. Place beacons at least 2 meters from modem");
  // The colour value keeps red in its low byte, so 0x0000FF is red.
  EXPECT_EQ(window.left_panel.item(0)->foreground().color(), to_qcolor(0x0000FF));
  ASSERT_EQ(window.right_panel.count(), 1);
  EXPECT_EQ(window.right_panel.item(0)->text().toStdString(),
            "Beacons have too high RSSI: n4. Place beacons at least 2 meters from the modem");

  // Ends both findings: the flags go down and the signal falls from -10 to -50.
  list.device(3)->too_close_flag = list.device(4)->too_close_flag = false;
  list.device(4)->rows.rssi->set_value(-50);
  // The clock counts in days of 86400 seconds, so this moves it on by half a second.
  now += 0.5 / 86400.0;
  check.run();
  // One further run is enough to empty both panels, as the lists are rebuilt each time.
  EXPECT_EQ(window.left_panel.count(), 0);
  EXPECT_EQ(window.right_panel.count(), 0);
  messages_clock() = saved_clock;
}

}  // namespace
