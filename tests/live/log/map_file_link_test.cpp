// The link of the map file in force into the stream log, and the log split a new map file
// brings.
#include <gtest/gtest.h>

#include "live/log/csv_log_fixture.h"
#include "live/log/log_lines.h"

using namespace vz;
using namespace livetest;

namespace {
class map_file_link : public live_test {};
}  // namespace

// Each step names the current map file and what the link does: a line 1 or none, and a
// split when the name is new to the splits.
TEST_F(map_file_link, a_new_map_file_splits_the_log_and_a_repeated_one_is_linked_once) {
  struct step {
    const char* name;
    bool reopened;  // the stream log was opened again before the step
    bool linked;
    int splits;     // splits so far
  };
  const step steps[] = {
      {"", false, false, 0},               // no map file: nothing
      {"/maps/hall.ini", false, true, 1},  // first map file: split, then the link
      {"/maps/hall.ini", false, false, 1}, // linked already
      {"/maps/hall.ini", true, true, 1},   // a new file takes the link again, no split
      {"/maps/yard.ini", false, true, 2},  // another map file: split
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    map_files.name = s.name;
    if (s.reopened) loggers().last_linked_map_file.clear();
    const size_t before = log.records.size();
    log_map_file_link();
    EXPECT_EQ(log.records.size(), before + (s.linked ? 1 : 0));
    if (s.linked) {
      EXPECT_EQ(log.records.back().line_type, kLineMapFileLink);
      EXPECT_EQ(log.records.back().text, s.name);
    }
    EXPECT_EQ(log.splits, s.splits);
  }
}

// A new file asks for the link a second after it was made: the first pump after that
// second writes it, an earlier one does not.
TEST_F(map_file_link, the_link_of_a_new_file_waits_a_second_for_the_next_pump) {
  map_files.name = "/maps/hall.ini";
  set_map_link_due_in_a_second();
  stream_log none[1] = {};
  log_stream_records_pump(none, 1);
  EXPECT_TRUE(log.records.empty());
  advance_ms(1001);
  log_stream_records_pump(none, 1);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].line_type, kLineMapFileLink);
  log_stream_records_pump(none, 1);
  EXPECT_EQ(log.records.size(), 1u);
}

// A split starts a new file unless the current one was opened less than 5 s ago.
TEST_F(csv_log_test, a_split_waits_until_the_file_is_five_seconds_old) {
  unit->stream_log.open();
  unit->split();
  EXPECT_EQ(host.new_log_events, 0);
  advance_ms(5001);
  log_at(-2, 7);
  log_at(-1, 8);
  unit->split();
  unit->stream_cache.write_out_all();
  EXPECT_EQ(host.new_log_events, 1);
  unit->stream_log.close();
  async_writer_shutdown();
  const std::vector<std::string> all = files();
  ASSERT_EQ(all.size(), 2u);
  // What waited was written out into the file the split closed, up to the newest line.
  EXPECT_EQ(tags(lines_of(all[0])), (std::vector<std::string>{"7"}));
  EXPECT_EQ(tags(lines_of(all[1])), (std::vector<std::string>{"8"}));
}

// A saved map's floor plan reaches the log as line 2: floor, picture, shift and scale,
// as the record's own line builds it (a "," in the name cannot forge a field).
TEST_F(map_file_link, a_floor_plan_link_becomes_line_two) {
  log_floorplan_file_link(3, "plans/hall,west.png", 1.5f, -2.25f, 40.0f);
  ASSERT_EQ(log.records.size(), 1u);
  const log_record& r = log.records.back();
  EXPECT_EQ(r.line_type, kLineFloorplanLink);
  log_item built, direct = floorplan_link_item(r.time, 3, "plans/hall,west.png", 1.5f, -2.25f, 40.0f);
  ASSERT_TRUE(build_log_item(r, log_line_context{}, built));
  EXPECT_EQ(built.csv_line(), direct.csv_line());
  EXPECT_NE(built.csv_line().find("plans/hall;west.png"), std::string::npos);
}
