// The device search's logic on a fake network: the profile list file, the frequency
// offsets, the dwell time and the stepping from step to step and pass to pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/radiostat/rf_search.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Tests the search without a window, timer or device: the fake network answers what the search
// asks and records what it sends, and the tests call step_end() themselves, passing the clock in
// as plain numbers. start() sends the first step; a step_end() then reports the device found,
// moves on and sends the next step, begins another pass, or closes. The modem's type decides
// whether steps are profiles, read from a list file in a temporary folder, or frequency offsets
// from a fixed table. Tests of the list reader, the table and the time texts call those functions
// directly.
class fake_search_network : public rf_search_network {
 public:
  explicit fake_search_network(std::string folder) : folder_(std::move(folder)) {}
  bool list_exists() override { return list; }
  search_modem device0() override { return modem; }
  bool device_found(int32_t address) override { return found_address == address; }
  std::string apply_scan_profile(const std::string& path) override {
    // Cuts the folder off so that tests can compare plain names; this relies on the path beginning
    // with the folder exactly as it was passed in.
    applied.push_back(path.substr(folder_.size()));
    return "Scan profile " + path;
  }
  void send_rf_scan(uint8_t searched, int32_t offset, uint8_t flag, uint32_t dwell_ms) override {
    scans.push_back({searched, offset, flag, dwell_ms});
  }
  std::string profiles_folder() override { return folder_; }

  struct scan {
    uint8_t searched;
    int32_t offset;
    uint8_t flag;
    uint32_t dwell;
    bool operator==(const scan&) const = default;
  };
  bool list = true;
  // By default a modem that is searched by profiles and steps fast, as type 48 with version 8470
  // is above 7909; tests that need 13 s steps or offsets replace it.
  search_modem modem{true, 48, true, 8470};
  int32_t found_address = -1;
  std::vector<std::string> applied;
  std::vector<scan> scans;

 private:
  std::string folder_;
};

class rf_search_fixture : public ::testing::Test {
 protected:
  // The closing slash is needed because names are appended to this text directly and its length is
  // used to cut them out again.
  std::string folder() const { return home.path() + "/"; }
  void write(const std::string& name, const std::string& text = "[Main]\n") {
    std::filesystem::create_directories(std::filesystem::path(folder() + name).parent_path());
    // Binary mode keeps the "\r\n" of the CRLF case as written on any platform.
    std::ofstream(folder() + name, std::ios::binary) << text;
  }
  void write_list(const std::string& text) { write(kSearchListFile, text); }

  testsupport::temp_folder home;
};

TEST_F(rf_search_fixture, the_list_keeps_existing_files_inside_the_folder_and_names_every_refused_line) {
  write("a.ini");
  write("sub/b.ini");
  write("c d.ini");
  // One character over the limit of 255. Its case also ends without a line break, so it shows that
  // a last line without one is still read.
  const std::string long_name(256, 'x');
  struct list_case {
    const char* name;
    std::string text;
    std::vector<std::string> used;      // relative to the folder
    std::vector<std::string> problems;  // a piece of each problem, in order
  };
  const list_case cases[] = {
      {"plain names in file order, blank lines skipped", "a.ini\n\n  \nsub/b.ini\n", {"a.ini", "sub/b.ini"}, {}},
      {"CRLF lines, blanks around the name, folders with backslashes", "a.ini\r\n sub\\b.ini \r\n",
       {"a.ini", "sub/b.ini"}, {}},
      {"a name with a blank inside", "c d.ini\n", {"c d.ini"}, {}},
      {"a missing file", "a.ini\nnone.ini\n", {"a.ini"}, {"line 2: \"none.ini\" names no file in the profiles folder"}},
      {"a folder is no profile file", "sub\n", {}, {"line 1: \"sub\" names no file"}},
      {"up and out of the folder", "../a.ini\nsub/../../x.ini\n", {},
       {"line 1: \"../a.ini\" names a file outside the profiles folder", "line 2: \"sub/../../x.ini\" names a file outside"}},
      {"an absolute path", "/etc/hostname\n", {}, {"line 1: \"/etc/hostname\" names a file outside"}},
      {"a drive letter", "c:/a.ini\n", {}, {"names a file outside"}},
      {"a line over 255 characters", long_name + "\na.ini", {"a.ini"}, {"line 1: ", "is longer than 255 characters"}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.name);
    write_list(c.text);
    const search_list list = read_search_list(folder());
    EXPECT_TRUE(list.file_found);
    std::vector<std::string> used;
    for (const std::string& p : list.paths) used.push_back(p.substr(folder().size()));
    EXPECT_EQ(used, c.used);
    std::string all;
    for (const std::string& p : list.problems) all += p + "\n";
    size_t from = 0;
    for (const std::string& piece : c.problems) {
      const size_t at = all.find(piece, from);
      EXPECT_NE(at, std::string::npos) << "missing \"" << piece << "\" in:\n" << all;
      if (at != std::string::npos) from = at;
    }
    // With no pieces expected the loop above checks nothing, so an unexpected problem has to be
    // caught here.
    if (c.problems.empty()) EXPECT_TRUE(list.problems.empty()) << all;
  }
  std::filesystem::remove(folder() + kSearchListFile);
  const search_list none = read_search_list(folder());
  EXPECT_FALSE(none.file_found);
  EXPECT_TRUE(none.paths.empty());
}

TEST(rf_search_offsets, the_table_gives_each_step_its_offset_and_flag) {
  // Steps 1 to 10 and 12 to 23 go in pairs that share an offset, first with flag 0 and then with
  // flag 1. Steps 0 and 11 send offset 0 with flag 1, and from step 24 on each offset goes out
  // once, with flag 0.
  const int32_t offsets[kRfScanSteps] = {0,    -45, -45, -44, -44, -46, -46, -127, -127, 127, 127, 0,
                                         -64,  -64, 64,  64,  -96, -96, -32, -32,  32,   32,  96,  96,
                                         112,  80,  48,  16,  -16, -48, -80, -112, -120, -104, -88, -72,
                                         -56,  -40, -24, -8,  8,   24,  40,  56,   72,   88,  104, 120};
  const uint8_t flags[kRfScanSteps] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kRfScanSteps; ++i) {
    EXPECT_EQ(rf_scan_offset_steps(i), offsets[i]) << "step " << i;
    EXPECT_EQ(rf_scan_flag(i), flags[i]) << "step " << i;
  }
  EXPECT_EQ(rf_scan_offset_steps(-3), 0) << "below the table: its first step";
  EXPECT_EQ(rf_scan_offset_steps(99), 120) << "beyond the table: its last step";
  // The sign turns over and one step is worth about 1.58691: 45 * 1.58691 = 71.411, and 127 *
  // 1.58691 = 201.538 with a minus.
  EXPECT_EQ(rf_scan_offset_khz_text(-45), "71.411");
  EXPECT_EQ(rf_scan_offset_khz_text(127), "-201.538");
  EXPECT_EQ(rf_scan_offset_khz_text(0), "0.000");
}

TEST(rf_search_timing, only_a_recent_hw32_modem_steps_fast) {
  struct dwell_case {
    const char* name;
    bool list;
    search_modem d0;
    uint32_t ms;
  };
  // The fast 3500 ms needs a device list, type 48, the library's word that it is a modem, and a
  // version above 7909. The first row meets all four and the others each fail at least one.
  const dwell_case cases[] = {
      {"HW v3.2 after 7909", true, {true, 48, true, 7910}, 3500},
      {"HW v3.2 at 7909", true, {true, 48, true, 7909}, 13000},
      {"HW v2.7", true, {true, 24, true, 9000}, 13000},
      {"type 48 the library does not take for a modem", true, {true, 48, false, 9000}, 13000},
      {"no device 0", true, {}, 13000},
      {"no device list", false, {true, 48, true, 9000}, 13000},
  };
  for (const dwell_case& c : cases) EXPECT_EQ(step_duration_ms(c.list, c.d0), c.ms) << c.name;
  EXPECT_EQ(hms_text(65), "00:01:05");
  // Fractions are cut, not rounded: 7259.9 s shows as 02:00:59, where rounding would give
  // 02:01:00.
  EXPECT_EQ(hms_text(3600 * 2 + 59.9), "02:00:59");
}

TEST_F(rf_search_fixture, a_pass_over_five_profiles_ends_the_search_unless_it_is_infinite) {
  for (const char* f : {"p1.ini", "p2.ini", "p3.ini", "p4.ini", "p5.ini"}) write(f);
  write_list("p1.ini\np2.ini\np3.ini\np4.ini\np5.ini\n");
  fake_search_network net(folder());
  net.modem = {true, 48, true, 7000};  // 13 s a step
  rf_search s(net);
  s.start(12, 100.0);
  EXPECT_EQ(s.view().caption, "Searching device: n12");
  EXPECT_TRUE(s.view().infinite_visible);
  EXPECT_EQ(s.view().scan_freq_label, "Scanning profile 1 of 5 ...");
  EXPECT_EQ(s.view().profile_name_label, "Search: Scan profile " + folder() + "p1.ini");
  EXPECT_EQ(s.view().progress_max, 4);
  EXPECT_EQ(s.elapsed_text(100.0, false), "00:00:00 / 00:01:05");
  EXPECT_EQ(s.elapsed_text(100.0, true), "00:00:00 / Infinite search");
  for (int i = 1; i < 5; ++i) ASSERT_EQ(s.step_end(false), step_end_result::next_step) << i;
  EXPECT_EQ(s.view().scan_freq_label, "Scanning profile 5 of 5 ...");
  EXPECT_EQ(s.view().progress, 4);
  // Five steps of 13 s make 65 s, but 70.4 s have passed, so the total follows the elapsed time
  // and both read 70 s.
  EXPECT_EQ(s.elapsed_text(100.0 + 70.4, false), "00:01:10 / 00:01:10") << "the total is never below the time spent";
  EXPECT_EQ(s.step_end(false), step_end_result::closed);
  EXPECT_EQ(net.applied, (std::vector<std::string>{"p1.ini", "p2.ini", "p3.ini", "p4.ini", "p5.ini"}));

  // Infinite: the passes go on, and the total counts them.
  net.applied.clear();
  s.start(12, 200.0);
  for (int i = 1; i < 5; ++i) s.step_end(true);
  EXPECT_EQ(s.step_end(true), step_end_result::next_pass);
  EXPECT_EQ(s.passes(), 1);
  EXPECT_EQ(s.index(), 0);
  // One pass is done and a second is running, so the total is 2 * 65 = 130 s. The false here only
  // asks for the figure in place of the words "Infinite search".
  EXPECT_EQ(s.elapsed_text(200.0, false), "00:00:00 / 00:02:10");
  // Five profiles of the first pass and the first of the second, which next_pass has already sent.
  EXPECT_EQ(net.applied.size(), 6u);
  EXPECT_EQ(net.applied.back(), "p1.ini");
  EXPECT_TRUE(net.scans.empty()) << "profile steps send no frequency offsets";
}

TEST_F(rf_search_fixture, the_list_is_read_again_at_every_step) {
  for (const char* f : {"p1.ini", "p2.ini", "p3.ini", "q.ini"}) write(f);
  write_list("p1.ini\np2.ini\n");
  fake_search_network net(folder());
  rf_search s(net);
  s.start(3, 0);
  // Replaced while step 1 is running. The position is kept and the new list read at it, so the
  // second step takes q.ini, not p2.ini; missing.ini is refused and leaves 3 profiles and 1
  // problem.
  write_list("p1.ini\nq.ini\np3.ini\nmissing.ini\n");
  EXPECT_EQ(s.step_end(false), step_end_result::next_step);
  EXPECT_EQ(s.view().scan_freq_label, "Scanning profile 2 of 3 ...");
  EXPECT_EQ(s.view().list_problems.size(), 1u);
  EXPECT_EQ(net.applied, (std::vector<std::string>{"p1.ini", "q.ini"}));
}

TEST_F(rf_search_fixture, a_missing_list_sends_nothing_and_keeps_rereading_only_when_infinite) {
  fake_search_network net(folder());
  rf_search s(net);
  s.start(3, 0);
  EXPECT_EQ(s.view().scan_freq_label, "");
  EXPECT_FALSE(s.elapsed_running());
  EXPECT_EQ(s.step_end(true), step_end_result::next_pass);
  EXPECT_EQ(s.step_end(true), step_end_result::next_pass);
  // The result tells the caller to stop but does not lock the search: the later step_end(true)
  // still reads the list and sends.
  EXPECT_EQ(s.step_end(false), step_end_result::closed);
  EXPECT_TRUE(net.applied.empty());
  // A list that appears meanwhile is taken at the next step.
  write("p1.ini");
  // Written after p1.ini, because the reader keeps a name only if its file exists.
  write_list("p1.ini\n");
  EXPECT_EQ(s.step_end(true), step_end_result::next_pass);
  EXPECT_EQ(net.applied, std::vector<std::string>{"p1.ini"});
}

TEST_F(rf_search_fixture, without_a_device_list_no_step_sends) {
  write("p1.ini");
  write_list("p1.ini\n");
  fake_search_network net(folder());
  // The modem still answers as a fast one, yet the dwell is 13000 ms: without a list its data does
  // not count.
  net.list = false;
  rf_search s(net);
  s.start(3, 0);
  EXPECT_TRUE(net.applied.empty());
  EXPECT_EQ(s.dwell_ms(), 13000u);
}

TEST_F(rf_search_fixture, a_hw27_modem_steps_through_the_offsets_itself) {
  fake_search_network net(folder());
  net.modem = {true, 24, true, 9000};
  rf_search s(net);
  // 0x107 is 263; its low byte, 7, is what the recorded scans must carry.
  s.start(0x107, 0);  // the low byte of the address goes out
  EXPECT_FALSE(s.view().infinite_visible);
  EXPECT_EQ(s.view().progress_max, 47);
  EXPECT_EQ(s.view().scan_freq_label, "0.000");
  // The start has sent step 0, so these 47 step ends send steps 1 to 47; the one after them closes
  // and sends nothing, which leaves 48 scans.
  for (int i = 1; i < kRfScanSteps; ++i) ASSERT_EQ(s.step_end(false), step_end_result::next_step);
  EXPECT_EQ(s.step_end(false), step_end_result::closed);
  ASSERT_EQ(net.scans.size(), size_t(kRfScanSteps));
  for (int i = 0; i < kRfScanSteps; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(net.scans[size_t(i)], (fake_search_network::scan{7, rf_scan_offset_steps(i), rf_scan_flag(i), 13000}));
  }
  EXPECT_EQ(s.elapsed_text(3725, false), "01:02:05") << "no total in this mode";
}

TEST_F(rf_search_fixture, a_device_present_before_the_search_is_found_at_the_first_step_end) {
  write("p1.ini");
  write("p2.ini");
  write_list("p1.ini\np2.ini\n");
  fake_search_network net(folder());
  // Set before the start, yet the first profile still goes out, because presence is looked at when
  // a step ends and not when the search begins.
  net.found_address = 9;
  rf_search s(net);
  s.start(9, 0);
  EXPECT_EQ(s.step_end(false), step_end_result::found);
  EXPECT_EQ(s.view().scan_freq_label, "Beacon n9 was found");
  EXPECT_EQ(s.view().cancel_text, "OK");
  EXPECT_EQ(s.view().progress, s.view().progress_max);
  EXPECT_EQ(net.applied.size(), 1u) << "nothing more is sent";
  // A new search starts over, whatever the last one ended with.
  net.found_address = -1;
  s.start(9, 10);
  EXPECT_EQ(s.view().cancel_text, "Cancel");
  EXPECT_EQ(s.index(), 0);
}

}  // namespace
}  // namespace vz
