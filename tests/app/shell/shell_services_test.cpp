/*
 * Runs the shell's start-up once and checks what it leaves behind: the subscribers on action timer
 * 1 and their order, the initial application flags, and the string, message and profile tables.
 * The order matters as much as the presence, so callbacks are compared by position.
 */
#include "app/shell/shell_services.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/messages/message_slots.h"
#include "base/timers/action_timers.h"
#include "base/state/build_profile.h"
#include "base/strings/string_table.h"

TEST(shell_services, start_up_registers_the_shell_subscribers_and_builds_the_tables) {
  // The callback stands for the library's version query; the mismatch check further down rests on
  // the 67 given here.
  vz::init_shell_services([](int32_t v[4]) {
    v[0] = 67;
    return true;
  });
  auto& timers = vz::action_timers();
  for (int index : {1, 3, 9, 28}) {
    const vz::taction_subscriber* s = timers.find_subscriber(index);
    ASSERT_NE(s, nullptr) << index;
    EXPECT_EQ(s->timer_id, 1) << index;
    EXPECT_EQ(s->name, vz::timer_subscriber_name(index));
    EXPECT_NE(s->callback, nullptr);
  }
  // In start-up order on timer 1: the focus before the events, the devices monitor last.
  const auto& on_timer1 = vz::find_action_timer(timers, 1)->callbacks();
  // A callback missing from the timer gets the list's size as its place, which fails the
  // comparisons below instead of passing unnoticed.
  auto place = [&](int index) {
    return std::find(on_timer1.begin(), on_timer1.end(), timers.find_subscriber(index)->callback) -
           on_timer1.begin();
  };
  EXPECT_LT(place(28), place(9));
  EXPECT_LT(place(9), place(1));
  EXPECT_EQ(place(1), long(on_timer1.size()) - 1);

  EXPECT_FALSE(vz::tessaro_api_mismatch());
  EXPECT_EQ(vz::get_interface_mode(), 1);
  EXPECT_FALSE(vz::app_running() || vz::app_closing() || vz::dialogs_enabled());
  EXPECT_EQ(vz::ml_string(vz::s_mf_menu_exit), "Exit");
  EXPECT_NE(vz::message_slot(138), nullptr);
  EXPECT_EQ(vz::current_profile().default_messages_panel_height(), 53);
}
