// The profile scan and the radio hunt on the test's clock, with devsim as the modem and the
// radio search window replaced by a recorder of the steps it is asked to send: the filter
// over file names, the hold re-sent inside the modem's revert and its 600 s end, and a hunt
// that finds, sends home, releases and wakes the network with six broadcasts 8 s apart.
#include <gtest/gtest.h>

#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_families.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/status_report.h"
#include "firmware/fw_post_update_defaults.h"
#include "automation/commands/profile_scan.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

class step_recorder final : public profile_scan_window {
 public:
  bool exists() override { return true; }
  void close_if_shown() override { ++closes; }
  std::vector<std::string> load_search_list() override { return list; }
  std::string send_scan_step(int index, int target) override {
    steps.push_back({index, target, mono_now()});
    return "Scan profile " + list.at(size_t(index));
  }
  struct step {
    int index;
    int target;
    double at;
  };
  std::vector<std::string> list;
  std::vector<step> steps;
  int closes = 0;
};

class profile_scan : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    rfscan_reset();
    radio_hunt_reset();
    clear_reregistration();
    window.list = {"eu/915_wide.ini", "868dir/plain.ini", "us/EU868_narrow.ini"};
  }
  void TearDown() override {
    rfscan_reset();
    radio_hunt_reset();
    profile_scan_window_link() = saved;
    radio_commands_test::TearDown();
  }
  void plug() { profile_scan_window_link() = &window; }
  std::vector<int> step_indexes() const {
    std::vector<int> out;
    for (const auto& s : window.steps) out.push_back(s.index);
    return out;
  }
  // Ticks once a second for `seconds`.
  void run_for(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      tick();
      clock.advance(1);
    }
  }

  step_recorder window;
  profile_scan_window* saved = profile_scan_window_link();
};

TEST_F(profile_scan, refused_scans_start_nothing) {
  struct refusal {
    const char* line;
    const char* answer;
  };
  const refusal cases[] = {
      {"rfscan 7 abc", "ERROR rfscan: bad argument (usage: rfscan <addr> [dwell_ms] [inf] [only:<substr,...>])"},
      {"rfscan 0", "ERROR rfscan: bad address \"0\""},
      {"rfscan 7 1500", "ERROR rfscan: dwell must be 2000..11000 ms (the modem reverts 12 s after the last profile)"},
      {"rfscan 7", "ERROR rfscan: rf_scan_form does not exist"},
  };
  for (const refusal& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  plug();
  window.list.clear();
  EXPECT_EQ(run_answer("rfscan 7"),
            "ERROR rfscan: profiles\\search___list.ini is empty or missing - nothing to scan");
  run("sweep 5 0 3 500");
  window.list = {"a.ini"};
  EXPECT_EQ(run_answer("rfscan 7"), "ERROR rfscan: a channel sweep is running - sweepstop first");
  run("sweepstop");
  EXPECT_FALSE(rfscan_running());
  EXPECT_TRUE(window.steps.empty());
}

TEST_F(profile_scan, only_the_files_whose_names_match_are_stepped_one_per_dwell) {
  plug();
  EXPECT_EQ(run_answer("rfscan 7 only:915,868"),
            "OK rfscan: searching device 7 over 3 profiles (4000 ms each, ~12 s per pass, one pass, only files "
            "containing \"915,868\"); steps in _kv_events.txt; \"rfscanstop\" aborts");
  EXPECT_EQ(window.closes, 1);
  run_for(12);
  EXPECT_EQ(step_indexes(), (std::vector<int>{0, 2})) << "the folder's name does not count";
  EXPECT_EQ(window.steps[1].at - window.steps[0].at, 4);
  EXPECT_FALSE(rfscan_running());
  EXPECT_TRUE(journal_has("RFSCAN: step 3 of 3 for device 7: Scan profile us/EU868_narrow.ini"));
  EXPECT_TRUE(journal_has("RFSCAN END: device 7 NOT found on any of the 3 profiles"));

  // Repeated: passes are counted and the steps start again at 1.
  window.steps.clear();
  run("rfscan 7 2000 inf");
  run_for(13);
  EXPECT_EQ(step_indexes(), (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_TRUE(journal_has("RFSCAN: pass 2 done, device 7 not found - repeating (inf)"));
  EXPECT_EQ(run_answer("rfscanstop"), "OK rfscanstop: scan aborted - the modem returns to its saved profile by itself "
                                      "within 12 s");
  EXPECT_EQ(run_answer("rfscanstop"), "OK rfscanstop: no scan running");
}

TEST_F(profile_scan, a_found_device_is_held_the_step_resent_every_6_s_until_600_s) {
  plug();
  run("rfscan 7 2000 hold");
  run_for(3);  // steps 1 and 2
  EXPECT_EQ(run_answer("rfscan 8"), "ERROR rfscan: a scan is already running - rfscanstop first");
  note_reregistration(7);
  window.steps.clear();
  run_for(601);
  EXPECT_TRUE(journal_has("RFSCAN FOUND: device 7 ANSWERED at step 2 of 3 (Scan profile 868dir/plain.ini)"))
      << "a refused rfscan leaves the running scan's hold alone";
  ASSERT_GE(window.steps.size(), 100u);
  for (size_t i = 0; i < window.steps.size(); ++i) {
    EXPECT_EQ(window.steps[i].index, 1);
    if (i > 0) EXPECT_EQ(window.steps[i].at - window.steps[i - 1].at, 6);
  }
  EXPECT_TRUE(rfscan_running());
  run_for(2);
  EXPECT_FALSE(rfscan_running());
  EXPECT_TRUE(journal_has("RFSCAN END: hold of device 7 expired after 600 s"));
}

TEST_F(profile_scan, radiohunt_arguments) {
  struct arming {
    const char* line;
    const char* answer;  // the start of the answer
    int period;          // of the status afterwards; 0 none armed
  };
  const arming cases[] = {
      {"radiohunt 9 2", "ERROR radiohunt: period must be 3..720 minutes", 0},
      {"radiohunt 9 721", "ERROR radiohunt: period must be 3..720 minutes", 0},
      {"radiohunt 0", "ERROR radiohunt: usage: radiohunt <addr> [period_min] [only:<substr,...>] | off | status", 0},
      {"radiohunt abc", "ERROR radiohunt: usage:", 0},
      {"radiohunt 9 xyz", "OK radiohunt: armed for device 9, one pass every 30 min.", 30},
      {"radiohunt 9 only:868", "OK radiohunt: armed for device 9, one pass every 30 min.", 30},
      {"radiohunt 9 60 only:868", "OK radiohunt: armed for device 9, one pass every 60 min.", 60},
  };
  for (const arming& c : cases) {
    run("radiohunt off");
    const std::string answer = run_answer(c.line);
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << c.line << ": " << answer;
    const std::string status = run_answer("radiohunt status");
    if (c.period)
      EXPECT_EQ(status.rfind("OK radiohunt: armed for device 9, one pass every " + std::to_string(c.period) +
                                 " min, passes so far 0 (",
                             0),
                0u)
          << c.line << ": " << status;
    else
      EXPECT_EQ(status.rfind("OK radiohunt: off (", 0), 0u) << c.line << ": " << status;
  }
}

TEST_F(profile_scan, a_hunt_finds_sends_home_releases_and_wakes_the_network) {
  plug();
  trobot_vodudoduz_parameters* lost = identified(9, 30);
  lost->active = false;
  run("radiohunt 9 3 only:915,868");
  tick();
  ASSERT_TRUE(rfscan_running()) << "the first pass starts at once";
  EXPECT_TRUE(journal_has("RADIOHUNT pass 1 for device 9: one sweep of 3 cells (~12 s, only files containing "
                          "\"915,868\")"));
  clock.advance(1);
  tick();
  ASSERT_EQ(step_indexes(), (std::vector<int>{0}));
  // Found on the first cell: held, and the hunt sends it home.
  note_reregistration(9);
  clock.advance(1);
  tick();
  EXPECT_TRUE(rfscan_held());
  EXPECT_TRUE(journal_has("RADIOHUNT HOME: device 9 is not in the active list yet - cannot send default (on hold)"));
  lost->active = true;
  lost->set_settings_default_state(1);
  clock.advance(1);
  tick();
  EXPECT_TRUE(journal_has("RADIOHUNT HOME: device 9 CONFIRMS default (-d) - releasing the modem"));
  EXPECT_FALSE(rfscan_running());
  // Six wake broadcasts, 8 s apart, then back to watching.
  const size_t since = sim.net.request_count();
  std::vector<double> wakes;
  const double released = clock.now();
  for (int second = 0; second < 60; ++second) {
    clock.advance(1);
    const size_t before = seen(proto::kRegSleep, since).size();
    tick();
    drain();
    if (seen(proto::kRegSleep, since).size() > before) wakes.push_back(clock.now() - released);
  }
  EXPECT_EQ(wakes, (std::vector<double>{8, 16, 24, 32, 40, 48}));
  EXPECT_TRUE(journal_has("RADIOHUNT: 6 wake broadcasts sent after the pass - back to watching. Device 9 home=True"));
  // The device answers: no pass, one line for the quiet period.
  clock.advance(200);
  tick();
  tick();
  EXPECT_FALSE(rfscan_running());
  size_t answering = 0;
  for (const auto& l : journal_lines()) answering += l.find("RADIOHUNT: device 9 is answering") != std::string::npos;
  EXPECT_EQ(answering, 1u);
}

// The parameter panel's "Upload via radio" box as a plain flag.
bool g_upload_ticked = false;
const upload_via_radio_box kUploadBox{[] { return true; }, [] { return g_upload_ticked; },
                                      [](bool on) { g_upload_ticked = on; }};

class hunt_upload : public profile_scan {
 protected:
  void SetUp() override {
    profile_scan::SetUp();
    post_update_default_reset();
    boot_window_reset();
    set_upload_via_radio_box(kUploadBox);
    g_upload_ticked = false;
    plug();
    found = identified(9, 30);
    give_cpu(*found, {0x19, 0, 0x29, 0, 0x39});
    cpu = device_cpu_text(*found);
  }
  void TearDown() override {
    post_update_default_reset();
    set_upload_via_radio_box({});
    boot_window_reset();
    profile_scan::TearDown();
  }
  // The hunt's first pass finds device 9 on its first cell and holds it.
  void found_and_held() {
    found->active = false;  // lost: a pass starts
    run("radiohunt 9 3");
    tick();
    clock.advance(1);
    tick();
    found->active = true;
    note_reregistration(9);
    clock.advance(1);
    tick();
    ASSERT_TRUE(rfscan_held());
  }

  static void give_cpu(trobot_vodudoduz_parameters& dev, std::array<uint8_t, 12> id) {
    dev.cpu_id = id;
    if (dev.rows.cpu_id) dev.rows.cpu_id->cpu_id = id;
  }

  trobot_vodudoduz_parameters* found = nullptr;
  std::string cpu;
};

// A device the hunt sends home takes its defaults over the radio: "Upload via radio" is forced
// on for that apply (not saved) and given back once the hunt has released the modem and the
// apply is over.
TEST_F(hunt_upload, sending_home_forces_upload_via_radio_until_the_apply_is_over) {
  found_and_held();
  EXPECT_TRUE(journal_has("RADIOHUNT HOME: applydefaults 9 full scheduled (on hold) for "));
  EXPECT_TRUE(g_upload_ticked) << "the hunt's apply goes with the box forced on";
  EXPECT_TRUE(post_update_default_active_for(cpu));
  found->set_settings_default_state(1);
  clock.advance(1);
  tick();
  ASSERT_FALSE(rfscan_running()) << "confirmed: the modem is released";
  EXPECT_TRUE(g_upload_ticked) << "kept while the apply still runs";
  post_update_default_confirm(cpu);
  clock.advance(1);
  tick();
  EXPECT_FALSE(g_upload_ticked) << "the operator's value is back once the apply is over";
}

// The box forced by an applydefaults and by the hunt at once goes back only when both applies
// are over, whichever ends first.
TEST_F(hunt_upload, the_box_stays_forced_while_either_apply_still_runs) {
  trobot_vodudoduz_parameters* other = identified(4, 30);
  give_cpu(*other, {0x14, 0, 0x24, 0, 0x34});
  const std::string other_cpu = device_cpu_text(*other);
  ASSERT_NE(other_cpu, cpu);
  run("applydefaults 4");
  ASSERT_TRUE(g_upload_ticked);
  found_and_held();
  found->set_settings_default_state(1);
  post_update_default_confirm(cpu);
  clock.advance(1);
  tick();
  tick();
  EXPECT_TRUE(g_upload_ticked) << "the applydefaults on device 4 still runs";
  post_update_default_confirm(other_cpu);
  other->set_settings_default_state(1);
  tick();
  EXPECT_FALSE(g_upload_ticked);
}

}  // namespace
}  // namespace vz
