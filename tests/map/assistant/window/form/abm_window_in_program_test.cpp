// The map-build assistant's window opens by itself only in the automatic-map-build edition,
// through its action-timer subscriber; no other edition gets that subscriber.
#include "map/assistant/window/form/abm_window_in_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/state/build_profile.h"
#include "base/timers/action_timers.h"

namespace {

constexpr int32_t kOpenDelaySubscriber = 30;

// An edition made from the automatic-map-build one is another edition.
class derived_auto_build final : public vz::tvodudoduz_profile_auto_map_build {};

TEST(abm_window_in_program, only_the_automatic_map_build_edition_opens_the_window_by_itself) {
  const vz::tvodudoduz_profile_general general;
  const vz::tvodudoduz_profile_kubrel2 kubrel2;
  const vz::tvodudoduz_profile_chiness_test factory_test;
  const derived_auto_build derived;
  const vz::tvodudoduz_profile_auto_map_build auto_build;

  struct row {
    const vz::tvodudoduz_profile* profile;
    bool opens;
  };
  const std::vector<row> rows = {
      {&general, false}, {&kubrel2, false}, {&factory_test, false}, {&derived, false}, {&auto_build, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.profile->mode_name());
    EXPECT_EQ(vz::abm_window_opens_by_itself(*r.profile), r.opens);
  }

  vz::taction_timers& timers = vz::action_timers();
  if (timers.find_subscriber(kOpenDelaySubscriber)) GTEST_SKIP() << "the open delay is subscribed already";
  vz::schedule_abm_window_open(general);
  EXPECT_EQ(timers.find_subscriber(kOpenDelaySubscriber), nullptr);
  vz::schedule_abm_window_open(auto_build);
  const vz::taction_subscriber* s = timers.find_subscriber(kOpenDelaySubscriber);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, "Auto build map open delay");
}

}  // namespace
