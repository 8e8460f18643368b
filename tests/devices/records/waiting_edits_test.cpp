// The operator's edits that wait while device polling is held: each is told once per hold,
// with what holds the link, and a write of the program's own is not told.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/state/busy_predicates.h"
#include "devices/records/waiting_edits.h"
#include "devices/request_fixture.h"

using namespace vz;

class held_edits : public testsupport::request_test {
 protected:
  // An edit of the beacon's duty to another value, committed and waiting for its block write.
  static void edit_duty(trobot_vodudoduz_parameters& d) {
    d.rows.duty->user_edit = true;
    d.rows.duty->set_value(int32_t(d.rows.duty->value()) + 5);
    d.rows.duty->user_edit = false;
    d.rows.duty->mark_for_write();
    d.ultrasound_write_pending = true;
  }
  size_t told() const {
    return size_t(std::count_if(journal.begin(), journal.end(), [](const std::string& l) {
      return l.find("changes not written") != std::string::npos;
    }));
  }
  // The hold is looked at once a second: each beat steps past that.
  void beat(bool held) {
    clock.advance(1.5);
    tell_edits_held(list, held);
  }
};

TEST_F(held_edits, a_waiting_edit_is_told_once_per_hold_and_a_later_edit_again) {
  bool updating = false;
  fw_job_busy_register([&] { return updating; });
  trobot_vodudoduz_parameters* d = awake(3, 57);
  ASSERT_NE(d->rows.duty, nullptr);
  edit_duty(*d);
  beat(false);
  EXPECT_EQ(told(), 0u) << "nothing holds the link: the write goes out as usual";

  updating = true;
  for (int i = 0; i < 4; ++i) beat(true);
  ASSERT_EQ(told(), 1u);
  EXPECT_NE(journal.back().find("a firmware update holds the link"), std::string::npos) << journal.back();

  edit_duty(*d);
  for (int i = 0; i < 3; ++i) beat(true);
  EXPECT_EQ(told(), 2u) << "the edit made during the hold";

  updating = false;
  beat(false);
  updating = true;
  beat(true);
  EXPECT_EQ(told(), 3u) << "a new hold tells again what still waits";

  // The block write still waits, but no edit of the operator does any more.
  d->rows.duty->revert();
  ASSERT_TRUE(d->ultrasound_write_pending);
  updating = false;
  beat(false);
  updating = true;
  for (int i = 0; i < 3; ++i) beat(true);
  EXPECT_EQ(told(), 3u);
}
