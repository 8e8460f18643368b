// The device code's journal: its lines reach the event journal as they are; the end of a
// router-timings write is journalled only once a command file armed it.
#include "automation/links/automation_link_on_events_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/commands/router_timings.h"
#include "automation/journal/events_journal.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// The journal's lines without their stamps.
std::vector<std::string> journal_texts() {
  events_journal_finish();
  std::vector<std::string> out;
  for (const std::string& line : testsupport::read_crlf_lines(program_file("_kv_events.txt")))
    out.push_back(line.substr(21));
  std::filesystem::remove(program_file("_kv_events.txt"));
  return out;
}

TEST(automation_link_on_events_journal_test, lines_pass_and_router_timings_ends_wait_for_the_arming) {
  journal_texts();
  automation_link_on_events_journal journal;
  journal.journal_write("IDENT: unit 5");
  EXPECT_EQ(journal_texts(), std::vector<std::string>{"IDENT: unit 5"});

  // The arming lasts for the run: the unarmed case only while nothing in this process armed it.
  if (!portion17_hook_armed()) {
    journal.router_timings_done(true, 134, "Modem n1");
    EXPECT_TRUE(journal_texts().empty());
  }
  arm_portion17_hook();
  journal.router_timings_done(true, 134, "Modem n1");
  const std::vector<std::string> lines = journal_texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "MODEMTIMINGS PORTION 17 -> Modem n1: ok=True bytes=134");
}

}  // namespace
}  // namespace vz
