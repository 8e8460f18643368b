// The map's view moved: more than ten seconds later the system check hands device 0's
// second router block, which carries the view, to the simulated modem, and the change time
// is cleared. Earlier, or while the first router block is unread, nothing is written and
// the time stays for a later run.
#include <gtest/gtest.h>

#include "base/messages/message_slots.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_fixture.h"
#include "devices/checks/check_fixture.h"

using namespace vz;

namespace {

class view_change_devsim : public testsupport::network_test {};

TEST_F(view_change_devsim, a_moved_view_reaches_the_modem_after_ten_seconds) {
  create_message_slots();
  gparams().time_sync_period_sec = 0;
  testsupport::fake_check_window window;
  testsupport::fake_check_map_data map;
  testsupport::fake_check_live live;
  check_links links;
  links.window = &window;
  links.map_data = &map;
  links.live = &live;
  tsystem_check check(list, links);
  check.versions = nullptr;
  // Writes of the second router block among the requests after `before`.
  auto second_block_writes = [&](size_t before) {
    int n = 0;
    for (const auto& rq : sim.net.requests_since(before))
      if (rq.reg == 0x5007 && (rq.function == 0x10 || rq.function == 0x11)) ++n;
    return n;
  };
  struct view_case {
    const char* name;
    double age_s;
    bool router_read;
    bool written;
  };
  const view_case cases[] = {
      {"moved 9 s ago", 9, true, false},
      {"first router block not read", 11, false, false},
      {"moved 11 s ago", 11, true, true},
  };
  for (const view_case& c : cases) {
    SCOPED_TRACE(c.name);
    d0->router_read = false;
    if (c.router_read) {
      ASSERT_TRUE(read_router_params(*d0));
      drain();
      ASSERT_TRUE(d0->router_read);
    }
    const double moved = now_local_days() - c.age_s / 86400.0;
    window.view_changed = moved;
    const size_t before = sim.net.request_count();
    check.run();
    drain();
    EXPECT_EQ(second_block_writes(before), c.written ? 1 : 0);
    EXPECT_EQ(window.view_changed, c.written ? 0 : moved);
  }
}

}  // namespace
