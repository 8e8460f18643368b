// The stream capture on the main port, with no port open: the port counts as lost unless
// device 0's version is known; starting the capture drops the panel's commit countdowns.
#include "map/window/main_port_capture.h"

#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {
namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }
int countdown_clears = 0;
void count_clear() { ++countdown_clears; }

TEST(main_port_capture_test, a_closed_port_is_lost_unless_device0s_version_is_known) {
  trobots_list list;
  main_port_capture capture(&list_of_test, &count_clear);
  const struct {
    bool list;
    bool version_known;
    bool lost;
  } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    the_list = c.list ? &list : nullptr;
    list.device0()->version_known = c.version_known;
    EXPECT_EQ(capture.port_lost(), c.lost) << "list " << c.list << " version known " << c.version_known;
  }
  the_list = nullptr;
}

TEST(main_port_capture_test, starting_drops_the_commit_countdowns_and_stopping_does_not) {
  main_port_capture capture(&list_of_test, &count_clear);
  countdown_clears = 0;
  capture.stop();
  EXPECT_EQ(countdown_clears, 0);
  capture.start();
  EXPECT_EQ(countdown_clears, 1);
}

}  // namespace
}  // namespace vz
