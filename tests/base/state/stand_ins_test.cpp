// The registry of link slots: a registered slot is read when the start-up's list is
// written, not when it was registered, so a slot plugged after its registration is not
// named and one left alone is; a slot registered or a stand-in noted after the list went
// out is named at once. (One run per process: the list goes out once.)
#include "base/state/stand_ins.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vz;

namespace {

struct shown_link {
  virtual ~shown_link() = default;
};
struct shown_link_stand_in : shown_link, stand_in {
  shown_link_stand_in() : stand_in("registry test -> left alone") {}
};
struct other_link_stand_in : shown_link, stand_in {
  other_link_stand_in() : stand_in("registry test -> plugged late") {}
};
struct late_link_stand_in : shown_link, stand_in {
  late_link_stand_in() : stand_in("registry test -> registered late") {}
};
struct real_link : shown_link {};

bool in_use(const std::string& name) {
  const auto& names = stand_ins_in_use();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST(link_slot_registry, reads_every_slot_when_the_list_goes_out) {
  shown_link* alone = &shared_stand_in<shown_link_stand_in>();
  shown_link* plugged = &shared_stand_in<other_link_stand_in>();
  register_link_slot(alone);
  register_link_slot(plugged);
  real_link real;
  plugged = &real;
  EXPECT_FALSE(in_use("registry test -> left alone"));

  log_stand_ins();
  EXPECT_TRUE(in_use("registry test -> left alone"));
  EXPECT_FALSE(in_use("registry test -> plugged late"));

  shown_link* late = &shared_stand_in<late_link_stand_in>();
  register_link_slot(late);
  EXPECT_TRUE(in_use("registry test -> registered late"));
  const size_t before = stand_ins_in_use().size();
  note_stand_in("registry test -> registered late");
  EXPECT_EQ(stand_ins_in_use().size(), before);
}
