// The rows of the radio statistics: what each cell shows after a run of rebuilds, counter
// reports, Clears and freezes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/radiostat/radio_stat_table.h"

namespace vz {
namespace {

// Plays short scripts of table calls and compares the text cells that come out. An op holds one
// call and the arguments for it; the loop in the first test runs a scenario's ops in order on a
// fresh table, then turns the table's items into rows. Order within a script matters, because a
// report sets the baselines when there are none and a Clear makes the next report do so again. The
// second test follows the grid's row count as the table fills and empties.
struct op {
  enum kind { rebuild, update, clear, freeze } what;
  std::vector<uint8_t> addresses{};  // rebuild
  uint8_t address = 0;              // update
  uint32_t requests = 0, fails = 0;
  int32_t rssi = kRssiUnknown;
};
op rebuild_with(std::vector<uint8_t> a) { return {op::rebuild, std::move(a)}; }
// The values fill op in declaration order, so a field added before rssi would shift them.
op report(uint8_t a, uint32_t r, uint32_t f, int32_t rssi = -60) { return {op::update, {}, a, r, f, rssi}; }
const op kClear{op::clear};
const op kFreeze{op::freeze};

TEST(radio_stat_table, cells_follow_counters_against_the_baseline) {
  struct scenario {
    const char* name;
    std::vector<op> ops;
    std::vector<radio_stat_cells> rows;
  };
  // In the wrap case the baseline is 100 and the report 2: 2 - 100 in unsigned 32 bits is
  // 4294967296 - 98 = 4294967198, and 0 fails of that is "0.0", not empty. In the last case row 9
  // shows 1 request because device 5's report had already set its baseline to 0.
  const scenario cases[] = {
      {"the first report is the baseline of every row",
       {rebuild_with({5, 9}), report(5, 100, 4)},
       {{"5", "0", "0", "", "-60"}, {"9", "0", "0", "", ""}}},
      {"requests and fails since the baseline, and their rate",
       {rebuild_with({5}), report(5, 100, 4), report(5, 140, 14, -71)},
       {{"5", "40", "10", "25.0", "-71"}}},
      {"one decimal, rounded",
       {rebuild_with({5}), report(5, 0, 0), report(5, 3, 1)},
       {{"5", "3", "1", "33.3", "-60"}}},
      {"no request since the baseline leaves the rate empty",
       {rebuild_with({5}), report(5, 100, 4), report(5, 100, 4)},
       {{"5", "0", "0", "", "-60"}}},
      {"Clear: the next report shows no requests",
       {rebuild_with({5, 9}), report(5, 0, 0), report(9, 0, 0), report(5, 50, 5), report(9, 20, 1), kClear,
        report(5, 50, 5)},
       {{"5", "0", "0", "", "-60"}, {"9", "0", "0", "", "-60"}}},
      {"a counter below its baseline (device restart) wraps",
       {rebuild_with({5}), report(5, 100, 10), report(5, 2, 10)},
       {{"5", "4294967198", "0", "0.0", "-60"}}},
      {"a report for an address without a row changes nothing",
       {rebuild_with({5}), report(5, 10, 0), report(7, 99, 99), report(5, 10, 0)},
       {{"5", "0", "0", "", "-60"}}},
      {"frozen: reports are dropped, and unfreezing shows nothing of them",
       {rebuild_with({5}), report(5, 10, 0), kFreeze, report(5, 30, 3, -50), kFreeze},
       {{"5", "0", "0", "", "-60"}}},
      {"after unfreezing the next report counts again",
       {rebuild_with({5}), report(5, 10, 0), kFreeze, report(5, 30, 3), kFreeze, report(5, 40, 4)},
       {{"5", "30", "4", "13.3", "-60"}}},
      {"a device that stays keeps counters and baseline through a rebuild",
       {rebuild_with({5, 9}), report(5, 10, 1), report(5, 30, 3), rebuild_with({2, 5})},
       {{"2", "0", "0", "", ""}, {"5", "20", "2", "10.0", "-60"}}},
      {"a device that left and came back starts from zero",
       {rebuild_with({5, 9}), report(9, 10, 1), report(9, 30, 3), rebuild_with({5}), rebuild_with({5, 9})},
       {{"5", "0", "0", "", ""}, {"9", "0", "0", "", ""}}},
      {"RSSI: -200 is shown, anything lower is no report",
       {rebuild_with({5, 9}), report(5, 1, 0, -200), report(9, 1, 0, -201)},
       {{"5", "0", "0", "", "-200"}, {"9", "1", "0", "0.0", ""}}},
  };
  for (const scenario& c : cases) {
    SCOPED_TRACE(c.name);
    radio_stat_table t;
    for (const op& o : c.ops) {
      switch (o.what) {
        case op::rebuild: t.rebuild(o.addresses); break;
        case op::update: t.update(o.address, o.requests, o.fails, o.rssi); break;
        case op::clear: t.clear_baselines(); break;
        case op::freeze: t.toggle_frozen(); break;
      }
    }
    std::vector<radio_stat_cells> rows;
    // The comparison depends on the table's own order: after rebuild_with({2, 5}) the new device 2
    // must stand before device 5, which was there first.
    for (const radio_stat_item& i : t.items()) rows.push_back(radio_stat_row(i));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(radio_stat_table, the_grid_keeps_a_row_under_its_header_when_empty) {
  radio_stat_table t;
  // An empty table still takes the header and one row, 1 + 1 = 2; three devices take 1 + 3 = 4.
  EXPECT_EQ(t.grid_rows(), 2);
  t.rebuild({1, 2, 3});
  EXPECT_EQ(t.grid_rows(), 4);
  t.rebuild({});
  EXPECT_EQ(t.grid_rows(), 2);
}

}  // namespace
}  // namespace vz
