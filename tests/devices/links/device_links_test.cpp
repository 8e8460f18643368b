// Which links of the device code are still served by a stand-in: every area's neutral
// object at first, the library's port never; a plugged implementation leaves the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"

using namespace vz;

namespace {

std::vector<std::string> names_in_use() {
  std::vector<std::string> names;
  for (const stand_in* s : device_stand_ins_in_use()) names.push_back(s->stand_in_name());
  return names;
}

}  // namespace

TEST(device_links, the_stand_ins_in_use_are_named_until_an_implementation_is_plugged) {
  reset_device_links();
  const std::vector<std::string> at_first = names_in_use();
  EXPECT_EQ(at_first.size(), 12u);  // every area but the library's port
  for (const auto& name : at_first) EXPECT_EQ(name.rfind("devices -> ", 0), 0u) << name;

  struct odometry_window : robots_link {
    void odometry_pending_stop(trobot_vodudoduz_parameters&) override {}
    void odometry_told(trobot_vodudoduz_parameters&, bool) override {}
  } robots;
  {
    testsupport::plugged<robots_link> plug(device_links().robots, robots);
    const std::vector<std::string> now = names_in_use();
    EXPECT_EQ(now.size(), at_first.size() - 1);
    for (const auto& name : now) EXPECT_NE(name, "devices -> robot windows");
  }
  EXPECT_EQ(names_in_use(), at_first);
}
