/*
 * Writes radio setting changes through a logger and reads its CSV files back. The fixture supplies
 * the folder, the clocks, the closing flag and the user as functions, so a test controls time and
 * place without waiting. A row goes to a file named after the minute it was opened, reaches the
 * disk at a throttled flush or an explicit one, and carries the id of the open transaction or 0.
 * The tests cover restarts, day changes, nested and abandoned transactions, the choice of actor,
 * and a folder that cannot be written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/util/radio_change_log.h"
#include "support/temp_folder.h"

namespace {

constexpr double k2025_01_01 = 45658;
// The order matters to the searches below: txn and action_id are neighbours, so ",1,78," means
// transaction 1 with action 78.
constexpr const char* kHeader =
    "gseq,time,actor,txn,action_id,action,role,cpu_id,address,param_key,prev_value,new_value,reverse_cmd,note";

std::vector<std::string> lines_of(const std::string& path) { return testsupport::read_crlf_lines(path); }

// A logger on a temporary actions folder and a clock the test moves.
class radio_log : public ::testing::Test {
 protected:
  // The functions read the fixture's members at each call, so a test can move time or begin
  // closing while a logger lives. They hold this, which is valid because the loggers are locals of
  // the test body and end before the fixture.
  vz::radio_change_links links() {
    vz::radio_change_links l;
    l.folder = [this] { return dir.path() + "/"; };
    l.now_days = [this] { return now; };
    l.tick_ms = [this] { return tick; };
    l.app_closing = [this] { return closing; };
    l.current_user = [] { return std::string("operator"); };
    return l;
  }
  // Moves both clocks by the same amount, as real time would: 1000 ms adds 1000 to tick and
  // 1/86400 to now.
  void advance_ms(int64_t ms) {
    tick += ms;
    now += ms / 86400000.0;
  }
  std::string file_at(const char* stamp) { return dir.path() + "/radio_changes_" + stamp + ".csv"; }

  testsupport::temp_folder dir;
  double now = k2025_01_01 + (9 * 60 + 5) / 1440.0 + 3.007 / 86400.0;  // 09:05:03.007
  int64_t tick = 1000;
  bool closing = false;
};

}  // namespace

TEST_F(radio_log, rows_and_their_columns) {
  vz::tradio_change_logger log(links());
  // The blanks around the CPU id are dropped in the file, and the empty actor becomes the current
  // user.
  log.row(vz::rc_radio_channel, "BEACON", " 442200 ", 17, "radio.channel", "3", "5", "set channel 17 3", "", "");
  log.row(99, "MODEM", "  ", 0, "radio.x", "a", "b", " ", "first \"quoted\"\r\nsecond", "bench");
  log.flush();
  EXPECT_EQ(log.file_name(), file_at("2025_01_01__0905"));
  const auto lines = lines_of(log.file_name());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1],
            "1,\"2025-01-01 09:05:03.007\",\"operator\",0,62,\"RADIO_CHANNEL\",\"BEACON\",\"442200\",17,"
            "\"radio.channel\",\"3\",\"5\",\"set channel 17 3\",\"\"");
  // No CPU id: UNKNOWN and a warning against replay; no reverse command: MANUAL; an
  // unknown action: OTHER; quotes doubled and line breaks made blanks.
  EXPECT_EQ(lines[2],
            "2,\"2025-01-01 09:05:03.007\",\"bench\",0,99,\"OTHER\",\"MODEM\",\"UNKNOWN\",0,\"radio.x\",\"a\","
            "\"b\",\"MANUAL\",\"first \"\"quoted\"\"  second [NO-CPU-ID: identity unknown, do not auto-replay]\"");
}

TEST_F(radio_log, a_restart_within_the_same_minute_keeps_the_earlier_rows) {
  std::string name;
  {
    vz::tradio_change_logger first(links());
    first.row(vz::rc_radio_address, "ROVIK", "AABBCC", 5, "radio.address", "5", "6", "", "", "");
    // This row falls within the three-second throttle and is not flushed here, so the end of the
    // logger has to bring it to the file.
    first.row(vz::rc_radio_address, "ROVIK", "AABBCC", 6, "radio.address", "6", "7", "", "", "");
    name = first.file_name();
  }  // the program ends
  advance_ms(20000);  // and starts again in the same minute
  vz::tradio_change_logger second(links());
  second.row(vz::rc_power_state, "ROVIK", "AABBCC", 7, "power", "on", "sleep", "", "", "");
  second.flush();
  // The time is now 09:05:23, which gives the same file name. The second logger has to append to
  // that file, without another header.
  ASSERT_EQ(second.file_name(), name);
  const auto lines = lines_of(name);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kHeader);
  EXPECT_EQ(lines[1].substr(0, 2), "1,");
  EXPECT_EQ(lines[2].substr(0, 2), "2,");
  EXPECT_EQ(lines[3].substr(0, 2), "3,");  // numbering goes on in the file
  EXPECT_NE(lines[3].find("POWER_STATE"), std::string::npos);
}

TEST_F(radio_log, a_new_day_opens_a_new_file) {
  now = k2025_01_01 + 1 - 0.5 / 86400.0;  // 23:59:59.500
  vz::tradio_change_logger log(links());
  log.row(vz::rc_radio_band, "MODEM", "010203", 0, "radio.band", "1", "2", "", "", "");
  // One second later it is 00:00:00.500 on the next day, so the next row needs a new file.
  advance_ms(1000);
  log.row(vz::rc_radio_band, "MODEM", "010203", 0, "radio.band", "2", "3", "", "", "");
  log.flush();
  const auto old_day = lines_of(file_at("2025_01_01__2359"));
  const auto new_day = lines_of(file_at("2025_01_02__0000"));
  ASSERT_EQ(old_day.size(), 2u);
  ASSERT_EQ(new_day.size(), 2u);
  EXPECT_EQ(new_day[0], kHeader);
  // Numbering belongs to the file: a new day starts at 1, while a restart within the minute went
  // on counting.
  EXPECT_EQ(new_day[1].substr(0, 2), "1,");
}

TEST_F(radio_log, flushing_is_throttled_to_once_in_three_seconds) {
  vz::tradio_change_logger log(links());
  log.row(vz::rc_update_rate, "MODEM", "01", 0, "rate", "1", "2", "", "", "");
  EXPECT_EQ(lines_of(log.file_name()).size(), 2u);  // the first row is flushed at once
  advance_ms(1000);
  log.row(vz::rc_update_rate, "MODEM", "01", 0, "rate", "2", "3", "", "", "");
  log.note("a note alone", "");
  // One second after the first flush, the new row and the note are still held back.
  EXPECT_EQ(lines_of(log.file_name()).size(), 2u);
  advance_ms(2000);
  log.row(vz::rc_update_rate, "MODEM", "01", 0, "rate", "3", "4", "", "", "");
  // Three seconds after the first flush this row is written together with the two held ones: the
  // header and four rows make 5.
  EXPECT_EQ(lines_of(log.file_name()).size(), 5u);
}

TEST_F(radio_log, transactions_group_rows) {
  vz::tradio_change_logger log(links());
  log.txn_end();  // an end without a begin writes nothing
  const int32_t a = log.txn_begin("A");
  const int32_t b = log.txn_begin("B");  // nested: joins A
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, a);
  EXPECT_EQ(log.txn_current(), a);
  log.row(vz::rc_radio_profile, "BEACON", "0A0B0C", 3, "radio.profile_kbps", "50", "100", "", "", "");
  // This end closes B alone; the id stays until the ends match the begins.
  log.txn_end();
  EXPECT_EQ(log.txn_current(), a);
  log.txn_end();  // the outermost end writes the note and flushes
  EXPECT_EQ(log.txn_current(), 0);
  const auto lines = lines_of(log.file_name());
  // Header, begin, row and end. The stray end, the nested begin and the inner end left no line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(",1,78,\"NOTE\","), std::string::npos);
  EXPECT_NE(lines[1].find("\"TXN BEGIN: A\""), std::string::npos);
  EXPECT_NE(lines[2].find(",1,60,\"RADIO_PROFILE\","), std::string::npos);
  EXPECT_NE(lines[3].find(",1,78,\"NOTE\","), std::string::npos);
  EXPECT_NE(lines[3].find("\"TXN END\""), std::string::npos);
}

TEST_F(radio_log, a_transaction_never_ended_is_marked_abandoned) {
  vz::tradio_change_logger log(links());
  const int32_t first = log.txn_begin("profile change");
  // Just past the 120 seconds after which an open transaction no longer takes in a new begin.
  advance_ms(121000);
  const int32_t second = log.txn_begin("next");
  EXPECT_EQ(second, first + 1);
  // A single end is enough here, so the abandoned transaction has left no nesting behind.
  log.txn_end();
  const auto lines = lines_of(log.file_name());
  // Header, first begin, abandoned mark, second begin and end.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[2].find(",1,78,"), std::string::npos);  // still the old id
  EXPECT_NE(lines[2].find("TXN ABANDONED (never closed)"), std::string::npos);
  EXPECT_NE(lines[3].find(",2,78,"), std::string::npos);
  EXPECT_NE(lines[3].find("TXN BEGIN: next"), std::string::npos);
  // Within 120 s a begin joins instead.
  const int32_t third = log.txn_begin("C");
  advance_ms(119000);
  EXPECT_EQ(log.txn_begin("D"), third);
}

TEST_F(radio_log, actor_and_closing) {
  vz::tradio_change_logger log(links());
  // Applies to rows that bring no actor; a row's own actor goes before it.
  log.set_actor("API");
  log.row(vz::rc_note, "", "01", 0, "", "", "", "", "", "");
  log.row(vz::rc_note, "", "01", 0, "", "", "", "", "", " script ");  // written unchanged
  // An empty name takes the setting back, so a blank actor leads to the current user again.
  log.set_actor("");
  log.row(vz::rc_note, "", "01", 0, "", "", "", "", "", "  ");  // blank: the current user
  closing = true;
  log.row(vz::rc_note, "", "01", 0, "", "", "", "", "", "late");  // dropped
  log.flush();
  const auto lines = lines_of(log.file_name());
  // The header and three rows: the rows before closing are still flushed, and the late one is
  // missing.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find(",\"API\","), std::string::npos);
  EXPECT_NE(lines[2].find(",\" script \","), std::string::npos);
  EXPECT_NE(lines[3].find(",\"operator\","), std::string::npos);
}

TEST_F(radio_log, an_unwritable_folder_costs_the_rows_and_is_tried_again) {
  auto l = links();
  l.folder = [this] { return dir.path() + "/missing/"; };
  vz::tradio_change_logger log(l);
  log.row(vz::rc_radio_hopping, "MODEM", "01", 0, "hop", "0", "1", "", "", "");
  // The file name is already set although its folder does not exist yet.
  EXPECT_TRUE(log.file_name().find("/missing/") != std::string::npos);
  std::filesystem::create_directory(dir.path() + "/missing");
  log.row(vz::rc_radio_hopping, "MODEM", "01", 0, "hop", "1", "0", "", "", "");
  log.flush();
  const auto lines = lines_of(log.file_name());
  // The first row is lost for good and used up no number: the header is followed by the second row
  // as number 1.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 2), "1,");
}
