// The links that still stand in once the program has started, against the checked-in list
// of those allowed to: the program runs on a simulated network that streams, and every
// STAND-IN line of its events log must be listed, every listed link must still stand in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "program/program_process.h"
#include "support/devsim_process.h"
#include "support/temp_folder.h"

namespace {

struct listed_link {
  std::string name;
  std::string reason;
};

// The list's lines without the comments, as written.
std::vector<std::string> list_lines() {
  std::ifstream in(VZ_STAND_INS_LIST);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::vector<listed_link> listed_links() {
  std::vector<listed_link> links;
  for (const std::string& line : list_lines()) {
    const size_t bar = line.find(" | ");
    links.push_back(bar == std::string::npos ? listed_link{line, ""}
                                             : listed_link{line.substr(0, bar), line.substr(bar + 3)});
  }
  return links;
}

// The names of the events log's STAND-IN lines.
std::set<std::string> stand_ins_logged(const std::string& events) {
  std::set<std::string> names;
  const std::string mark = ",STAND-IN,";
  for (size_t at = events.find(mark); at != std::string::npos; at = events.find(mark, at + 1)) {
    const size_t from = at + mark.size();
    const size_t end = events.find_first_of("\r\n", from);
    names.insert(events.substr(from, end - from));
  }
  return names;
}

}  // namespace

// Sorted, each name once and each with its reason: a merge of two branches that both add
// lines stays readable, and a line without a reason is no answer.
TEST(stand_in_list, is_sorted_and_gives_every_link_a_reason) {
  const std::vector<std::string> lines = list_lines();
  ASSERT_FALSE(lines.empty()) << VZ_STAND_INS_LIST;
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  std::set<std::string> names;
  for (const listed_link& l : listed_links()) {
    EXPECT_FALSE(l.reason.empty()) << "no reason: " << l.name;
    EXPECT_TRUE(names.insert(l.name).second) << "twice: " << l.name;
  }
}

TEST(stand_in_list, names_exactly_the_links_standing_in_after_start_up) {
  testsupport::devsim_process sim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                   "4:56:9.20.0", "--device", "7:57:9.20.0", "--stream", "all"});
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const program_test::run_result r =
      program_test::run_program(home.path(), "VODUDODUZ_TEST_QUIT_MS=3000", "'" + sim.pty() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::set<std::string> logged = stand_ins_logged(program_test::events_of(home.path()));
  ASSERT_FALSE(logged.empty());
  std::set<std::string> listed;
  for (const listed_link& l : listed_links()) listed.insert(l.name);
  for (const std::string& name : logged) EXPECT_EQ(listed.count(name), 1u) << "stands in, not listed: " << name;
  for (const std::string& name : listed) EXPECT_EQ(logged.count(name), 1u) << "listed, no longer standing in: " << name;
}
