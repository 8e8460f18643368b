#include "live/links/comeback_device_reads_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

// The re-reads on the real device list: a started re-read asks the device's version again
// and waits for its radio block; with no list yet nothing is marked and every device counts
// as gone, so the scheduler does not wait on a re-read that can never end.
namespace {
constexpr int64_t T = 4000000000;
trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }
}  // namespace

TEST(comeback_device_reads_on_device_list, the_re_reads_follow_the_device_list_and_no_list_means_gone) {
  comeback_device_reads_on_device_list reads(&the_list);
  g_list = nullptr;
  reads.start(5, T);
  EXPECT_EQ(reads.check(5), 3);

  trobots_list list;
  g_list = &list;
  trobot_vodudoduz_parameters* d = list.device(5);
  ASSERT_NE(d, nullptr);
  d->version_requested_answered = true;
  d->radio_block.answered = true;
  EXPECT_EQ(reads.check(5), 1) << "nothing waits";
  reads.start(5, T);
  EXPECT_FALSE(d->version_requested_answered) << "the version is read again";
  EXPECT_EQ(reads.check(5), 0) << "the radio block waits for its answer";
  g_list = nullptr;
}
