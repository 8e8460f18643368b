// The map window's half-second copy of the real-time players' settings, through its
// link: each player takes its own forward and backward counts, and the jump
// threshold shown as the second player's filter is held by the first player.
#include "map/links/map_player_links_on_live_data.h"

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "live/realtime/realtime_player.h"
#include "map/window/map_window_links.h"

using namespace vz;

TEST(map_player_links_on_live_data, the_players_take_their_own_counts_and_the_first_the_jump_threshold) {
  const global_params saved = gparams();
  trealtime_player& first = rtp_player_1();
  trealtime_player& second = rtp_player_2();
  const int32_t second_jump = second.jump_percent;
  map_window_links links;
  plug_map_player_links(links);
  global_params& g = gparams();
  g.realtime_player_forward = 7;
  g.realtime_player_backward = 3;
  g.realtime_player2_forward = 21;
  g.realtime_player2_backward = 13;
  g.realtime_player2_jump_filter = 250;
  links.live->copy_player_settings();
  EXPECT_EQ(first.forward, 7);
  EXPECT_EQ(first.backward, 3);
  EXPECT_EQ(first.jump_percent, 250);
  EXPECT_EQ(second.forward, 21);
  EXPECT_EQ(second.backward, 13);
  EXPECT_EQ(second.jump_percent, second_jump);
  // A changed setting is taken at the next copy.
  g.realtime_player_forward = 9;
  links.live->copy_player_settings();
  EXPECT_EQ(first.forward, 9);
  gparams() = saved;
  links.live->copy_player_settings();
}
