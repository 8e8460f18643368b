// The track dots' facts from a real fix buffer store: a device with post-processed samples
// gives its newest fix time (never before the clock's start), one without gives none, and
// the covered times are the buffer's.
#include "map/links/map_track_facts_on_live_tracks.h"

#include <gtest/gtest.h>

#include "live/trackers/fix_buffers.h"
#include "wire/bytes.h"

namespace vz {
namespace {

constexpr int32_t kDevice = 9;

// A 2D fix batch of the post-processed channel: samples `step` ms apart from `start`.
std::vector<uint8_t> batch(int64_t start, int step, size_t samples) {
  std::vector<uint8_t> p(26 + samples * 4 + 2, 0);
  p[0] = 0xFF, p[1] = 0x47, p[2] = 0x88, p[5] = uint8_t(kDevice), p[6] = 4, p[7] = uint8_t(samples);
  tessaro::store_le<uint64_t>(p.data() + 8, uint64_t(start));
  p[16] = uint8_t(step);
  return p;
}

}  // namespace

TEST(map_track_facts_on_live_tracks, the_newest_post_processed_fix_and_the_covered_times) {
  fix_buffer_store store;
  map_track_facts_on_live_tracks facts(store);
  uint64_t newest = 77;
  EXPECT_FALSE(facts.post_processed_track(kDevice, newest));
  EXPECT_EQ(newest, 77u);

  struct batch_case {
    int64_t start;
    uint64_t newest;
  };
  for (const batch_case& c : {batch_case{8000, 8020}, batch_case{-9000, 0}}) {
    SCOPED_TRACE(c.start);
    store.clear_all();
    std::string text;
    bool is_3d = false;
    const std::vector<uint8_t> p = batch(c.start, 10, 3);
    ASSERT_TRUE(store.decode_packet(text, is_3d, p.data(), int32_t(p.size()), 9000));
    ASSERT_TRUE(facts.post_processed_track(kDevice, newest));
    EXPECT_EQ(newest, c.newest);
    EXPECT_FALSE(facts.post_processed_track(kDevice + 1, newest));
  }
  store.clear_all();
  std::string text;
  bool is_3d = false;
  const std::vector<uint8_t> p = batch(8000, 10, 3);
  ASSERT_TRUE(store.decode_packet(text, is_3d, p.data(), int32_t(p.size()), 9000));
  EXPECT_EQ(facts.fix_buffer_covers(kDevice, 8010), store.time_covered(kDevice, 8010));
  EXPECT_FALSE(facts.post_processing_enabled());
}

}  // namespace vz
