// The block strips' columns: which blocks a round's strip shows as done, pending, partial
// or left behind, and what colour each column takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/util/colors.h"
#include "firmware/fw_block_strip.h"

using namespace vz;

namespace {

// One letter per column: D done, P pending, S partial (sent, not confirmed), B behind, _ blank.
std::string letters(const std::vector<fw_strip_column>& columns) {
  std::string out;
  for (const fw_strip_column& c : columns) out += "DPSB_"[c.state];
  return out;
}

fw_write_progress_record progress(int32_t blocks, int32_t round, int32_t last_sent, bool group = false) {
  fw_write_progress_record p;
  p.set_block_count(blocks);
  p.round = round;
  p.current_block = last_sent;
  p.group_run = group;
  for (auto& a : p.block_status) a.assign(size_t(blocks), 0);
  return p;
}

}  // namespace

TEST(fw_block_strip, columns_follow_the_round_and_the_statuses) {
  struct row {
    const char* name;
    fw_write_progress_record p;
    int32_t strip;
    const char* expected;
  };
  // Round 1 (strip 1 current): blocks 0..2 sent, 1 confirmed in array 0 before, 3..5 still to send.
  fw_write_progress_record first = progress(6, 0, 2);
  first.block_status[0][1] = 100;
  first.block_status[1] = {100, 40, 0, 0, 0, 0};
  // Round 2 running: strip 1 keeps what round 1 left unconfirmed with its status.
  fw_write_progress_record second = progress(6, 1, 5);
  second.block_status[1] = {100, 100, 30, 100, 0, 100};
  second.block_status[2] = {0, 0, 100, 0, 0, 0};
  // Round 3 running: strip 2 shows blocks no earlier round confirmed, then its own confirmations.
  fw_write_progress_record third = progress(6, 2, 5);
  third.block_status[1] = {100, 0, 0, 0, 100, 0};
  third.block_status[2] = {0, 100, 50, 0, 0, 0};
  // Group mode on the current strip: nothing is marked partial.
  fw_write_progress_record group = progress(4, 0, 1, true);
  const std::vector<row> rows = {
      {"current strip: sent and unconfirmed, confirmed before, not yet sent", first, 1, "DDSPPP"},
      {"earlier strip 1: what it left unconfirmed", second, 1, "DDPDPD"},
      {"later strip not yet reached: behind where no round confirmed", first, 3, "_BBBBB"},
      {"strip 2 of a later round: behind except its own confirmations", third, 2, "_DBB_B"},
      {"current strip in group mode", group, 1, "DDPP"},
  };
  for (const row& r : rows) {
    std::vector<fw_strip_column> columns;
    ASSERT_TRUE(fw_strip_columns(r.p, r.strip, 6 > r.p.block_count ? r.p.block_count : 6, columns)) << r.name;
    EXPECT_EQ(letters(columns), r.expected) << r.name;
  }
}

TEST(fw_block_strip, a_strip_waits_for_a_full_status_array_and_narrow_strips_share_columns) {
  fw_write_progress_record p = progress(8, 2, 7);
  std::vector<fw_strip_column> columns;
  p.block_status[2].resize(7);  // one status short of the block count
  EXPECT_FALSE(fw_strip_columns(p, 2, 100, columns));
  EXPECT_TRUE(columns.empty());
  EXPECT_FALSE(fw_strip_columns(p, 9, 100, columns));
  EXPECT_FALSE(fw_strip_columns(p, 1, 0, columns));

  // Eight blocks on four columns: block j goes to round(j / 8 * 4), the last one clamped
  // into the last column; the block written last into a column decides it.
  p.block_status[2] = {10, 20, 100, 30, 40, 100, 50, 60};
  ASSERT_TRUE(fw_strip_columns(p, 2, 4, columns));
  // Column 0 <- block 0; 1 <- 1, 2 (confirmed); 2 <- 3, 4; 3 <- 5 (confirmed), 6, 7.
  EXPECT_EQ(letters(columns), "BDBD");
  EXPECT_EQ(columns[0].status, 10);
  EXPECT_EQ(columns[2].status, 40);
}

TEST(fw_block_strip, colours_of_states_and_statuses) {
  EXPECT_EQ(fw_strip_status_colour(0), 0x0000FFu);
  EXPECT_EQ(fw_strip_status_colour(100), 0x008000u);
  EXPECT_EQ(fw_strip_status_colour(50), color_blend(0x008040, 0x0158DC, 0.5f));
  EXPECT_EQ(fw_strip_status_colour(99), color_blend(0x008040, 0x0158DC, 0.99f));

  struct row {
    fw_strip_column c;
    bool current, group;
    uint32_t colour;
  };
  const std::vector<row> rows = {
      {{fw_strip_done, 0}, false, false, 0x008000},
      {{fw_strip_pending, 0}, true, false, 0xC0C0C0},
      {{fw_strip_pending, 0}, false, false, 0x0000FF},
      {{fw_strip_partial, 100}, true, false, 0x008000},
      {{fw_strip_behind, 20}, false, false, 0xC0C0C0},
      {{fw_strip_blank, 0}, false, false, 0xC0C0C0},
      {{fw_strip_done, 0}, true, true, 0xFF0000},
      {{fw_strip_partial, 50}, true, true, 0xC0C0C0},
  };
  for (const row& r : rows)
    EXPECT_EQ(fw_strip_column_colour(r.c, r.current, r.group), r.colour)
        << int(r.c.state) << " current " << r.current << " group " << r.group;
}
