// The device commands through the command file of the running program (off screen),
// against devsim on a pseudo-terminal: what reaches the devices, what the program stops
// asking, the settings stored and the log started anew.
#include <gtest/gtest.h>

#include "command_file_script.h"

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

// devsim's modem with a beacon at 3 and a mobile beacon at 5.
QStringList network() {
  // The number that leads each --device value is the radio address the tests below put in their
  // command lines: 3 for the beacon, 5 for the mobile one. Address 9 is left out, so the refusal
  // cases can use it as a device the network does not have.
  return {"--type", "48", "--fw", "8.64.0", "--device", "3:56:8.47.6", "--device", "5:57:8.47.6"};
}

// The writes devsim kept for the device, after the first `skip` of them.
std::vector<std::string> writes_to(program_run& run, int address) {
  // devsim answers with one line in which each write is a word of the form address:rest. The
  // search text starts with a space, so for address 3 it is " 3:" and a word such as "13:..." does
  // not match. The whole list comes back at every call, so callers compare its size before and
  // after a command.
  std::vector<std::string> out;
  const std::string all = run.sim.ask("writes", "WRITES");
  const std::string head = " " + std::to_string(address) + ":";
  for (size_t at = all.find(head); at != std::string::npos; at = all.find(head, at + 1)) {
    // The word ends at the next space, or at the end of the line for the last one. The search
    // starts at at + 1 because at itself is the space in front of the word; that closing space can
    // in turn start the next match.
    const size_t end = all.find(' ', at + 1);
    out.push_back(all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
  }
  return out;
}

// The count is the last word of devsim's answer. An answer without a space gives -1, and a last
// word that is not a number makes std::stoi throw. The test uses differences between two calls, so
// it does not matter how many polls came before.
int asked(program_run& run, int address) {
  const std::string line = run.sim.ask("asked " + std::to_string(address), "ASKED");
  const size_t last = line.find_last_of(' ');
  return last == std::string::npos ? -1 : std::stoi(line.substr(last + 1));
}

// Waits until the answer of `line` begins with `prefix` (the program may still identify
// its devices); the last answer.
std::string ask_until(const script& io, const std::string& line, const std::string& prefix,
                      std::chrono::milliseconds timeout = 20000ms) {
  // The command is sent again every 500 ms until its answer fits or the time is up. The last text
  // comes back in both cases, so a caller has to test the prefix once more to tell success from a
  // timeout. The deadline is looked at between two asks, so a slow answer can overrun it.
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string text;
  while (std::chrono::steady_clock::now() < end) {
    text = script::text(io.ask(line));
    // rfind with position 0 can match at the start of the text and nowhere else, which makes it a
    // "begins with" test. The same form is used for the answers throughout the tests.
    if (text.rfind(prefix, 0) == 0) break;
    std::this_thread::sleep_for(500ms);
  }
  return text;
}

// Three effects are checked in turn: sleep and wake by the writes devsim kept, devoff and devon by
// how often the device is asked, notx and tx by the answer after a read-back. The refusals and the
// journal follow, so the journal can also show that refused lines left no trace.
TEST(device_commands_run, power_polling_and_transmit_commands_reach_the_devices) {
  // The mobile beacon has a second (stream) radio; the beacon has none.
  program_run run(network() << "--device-variant"
                            << "5:16",
                  120000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  // Commands for a device are refused until it is active, so nothing else is sent before this
  // answer. The prefix is tested again because ask_until also returns after a timeout.
  ASSERT_EQ(ask_until(io, "fusion 5", "OK fusion: ").rfind("OK fusion: ", 0), 0u) << "device 5 never became active";

  // The count is taken before the sleep command, since start-up may already have written to device
  // 3.
  const size_t before_sleep = writes_to(run, 3).size();
  const std::string slept = script::text(io.ask("devsleep 3"));
  EXPECT_EQ(slept.rfind("OK devsleep: ", 0), 0u) << slept;
  EXPECT_TRUE(contains(slept, " sleep queued (this device only)")) << slept;
  // The answer says no more than that the sleep was queued. The pause gives the write time to
  // reach devsim before the wake is asked for.
  std::this_thread::sleep_for(1500ms);
  const std::string woke = script::text(io.ask("devwake 3"));
  EXPECT_EQ(woke.rfind("OK devwake: ", 0), 0u) << woke;
  std::this_thread::sleep_for(1500ms);
  const auto writes = writes_to(run, 3);
  // One write for the sleep and one for the wake make at least two more. The test is "at least"
  // because other writes to the device may fall in the same three seconds.
  EXPECT_GE(writes.size(), before_sleep + 2) << "the sleep and the wake were not written to device 3";

  // Polling is compared over two windows of 4 s, one with the device off and one with it on. The
  // first count is taken a second after devoff, so that a request already on its way does not fall
  // into the window. One late request is still allowed: counts of 10, 11 and 14 pass, with 1 while
  // off and 3 while on.
  EXPECT_EQ(script::text(io.ask("devoff 3")).rfind("OK devoff: ", 0), 0u);
  std::this_thread::sleep_for(1000ms);
  const int off_start = asked(run, 3);
  std::this_thread::sleep_for(4000ms);
  const int off_end = asked(run, 3);
  EXPECT_EQ(script::text(io.ask("devon 3")).rfind("OK devon: ", 0), 0u);
  std::this_thread::sleep_for(4000ms);
  const int on_end = asked(run, 3);
  EXPECT_LE(off_end - off_start, 1) << "device 3 was still polled while off";
  EXPECT_GT(on_end - off_end, 1) << "device 3 was not polled again after devon";

  // Device 5 can take these two commands because the program was started with a variant that gives
  // it a second radio. The answers are compared whole, and their blocked=True and blocked=False
  // come from reading the block back.
  EXPECT_EQ(script::text(io.ask("notx 5")), "OK notx: Rovik5 TX radio block read blocked=True");
  EXPECT_EQ(script::text(io.ask("tx 5")), "OK tx: Rovik5 TX radio block read blocked=False");
  // What the network does not have is said so, and nothing is journalled.
  struct refused {
    const char* line;
    const char* answer;
  } refusals[] = {
      {"notx 3", "ERROR notx: device 3 has no TX radio set"},
      {"tx 3", "ERROR tx: device 3 has no TX radio set"},
      {"devsleep 9", "ERROR devsleep: device 9 not in the device list"},
      {"devwake 9", "ERROR devwake: device 9 not in the device list"},
      {"flash 9 image.hex",
       "ERROR flash: device 9 not in the device list (run \"status\" to see what is there)"},
  };
  // The answers are compared whole, so a changed reason counts as a failure too. The journal is
  // searched further down for traces of notx and tx on device 3 and of devsleep on device 9.
  for (const refused& r : refusals) EXPECT_EQ(script::text(io.ask(r.line)), r.answer) << r.line;

  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "DEVSLEEP: ") && contains(journal, " -> sleep (this device only, no broadcast)"))
      << journal;
  EXPECT_TRUE(contains(journal, " -> active=False (Vodudoduz polling only, no radio command)")) << journal;
  // Nothing but the refused lines addressed the beacon's TX radio, so a journal line naming it
  // could come from no other command here.
  EXPECT_FALSE(contains(journal, "NOTX: Beacon3") || contains(journal, "TX: Beacon3 TX radio")) << journal;
  EXPECT_FALSE(contains(journal, "DEVSLEEP: Device9")) << journal;
}

// The IMU commands go to device 5 one after another, and a count of new writes after most of them
// ties the write to the command. The test first waits for imu_read=True, because a write is
// refused as long as the block has not been read.
TEST(device_commands_run, imu_fusion_and_recording_commands_write_the_mobile_beacons_imu_block) {
  program_run run(network(), 120000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  ASSERT_EQ(ask_until(io, "fusion 5", "OK fusion: Rovik5 imu_read=True").rfind("OK fusion: Rovik5 imu_read=True", 0),
            0u)
      << "the IMU block of device 5 was never read";

  // This is the baseline the lambda below moves forward. A call waits 1.5 s and returns what was
  // added since the previous call, so a write made for one command is not counted again for the
  // next.
  size_t writes = writes_to(run, 5).size();
  auto new_writes = [&] {
    std::this_thread::sleep_for(1500ms);
    const auto now = writes_to(run, 5);
    // The sizes are unsigned. Should the list come back shorter, say 3 after 5, std::min makes the
    // result 3 - 3 = 0 instead of a huge number that would pass the checks for new writes.
    const size_t added = now.size() - std::min(now.size(), writes);
    writes = now.size();
    return added;
  };
  const std::string on = script::text(io.ask("fusion 5 on"));
  EXPECT_EQ(on.rfind("OK fusion: Rovik5 imu fusion=on - IMU block write queued.", 0), 0u) << on;
  EXPECT_GE(new_writes(), 1u) << "the fusion switch was not written";
  const std::string rate = script::text(io.ask("imurate 5 3"));
  EXPECT_TRUE(contains(rate, " -> 3 (")) << rate;
  EXPECT_GE(new_writes(), 1u) << "the streaming rate was not written";
  // The index runs from 0 to 8, so 9 is the first value too high. It is refused after 3 was
  // accepted, which shows that the range is checked on a device that can be written.
  EXPECT_EQ(script::text(io.ask("imurate 5 9")), "ERROR imurate: index must be 0..8");
  const std::string yaw = script::text(io.ask("yawmode 5 2 0.8"));
  EXPECT_TRUE(contains(yaw, " -> 2 dist ") && contains(yaw, " -> 0.80 - IMU + fusion block write queued")) << yaw;
  EXPECT_EQ(new_writes() >= 1u, true) << "the yaw mode was not written";
  const std::string panel = script::text(io.ask("panel 5 fusion"));
  EXPECT_EQ(panel.rfind("OK panel: Rovik5 selected, expanded=fusion (fusion group shown=", 0), 0u) << panel;
  EXPECT_EQ(script::text(io.ask("panel 9")), "ERROR panel: no ACTIVE device at address 9");
  const std::string heading = script::text(io.ask("heading 5"));
  EXPECT_EQ(heading.rfind("OK heading 5: ", 0), 0u) << heading;
  EXPECT_TRUE(contains(heading, ", rovik flag ") && contains(heading, ", take-back ")) << heading;
  EXPECT_EQ(script::text(io.ask("heading 300")), "ERROR heading: usage heading <rovik address>");
  EXPECT_EQ(script::text(io.ask("viewdir")), "OK viewdir: xy");
  // The direction is changed to xz and then put back to xy, the value found at the start. Both
  // answers are given as read back, and the unknown zz is then refused with the list of choices.
  EXPECT_EQ(script::text(io.ask("viewdir xz")), "OK viewdir: confirmed xz (read back)");
  EXPECT_EQ(script::text(io.ask("viewdir xy")), "OK viewdir: confirmed xy (read back)");
  EXPECT_EQ(script::text(io.ask("viewdir zz")), "ERROR viewdir: xy | yz | xz");

  const std::string rec = script::text(io.ask("imurec 5 on"));
  EXPECT_EQ(rec.rfind("OK imurec: Rovik5 switch on - IMU + fusion block write queued", 0), 0u) << rec;
  EXPECT_GE(new_writes(), 1u) << "the record switch was not written";
  // The order of the recorder commands matters. The switch has to be written first so that the
  // manual start meets a write in progress; the reset then ends that state, and the last recstate
  // has to show off.
  const std::string state = script::text(io.ask("recstate 5"));
  EXPECT_EQ(state.rfind("OK recstate: recorder addr=5 ", 0), 0u) << state;
  // The switch write waits for its read-back: a manual start is refused meanwhile.
  const std::string start = script::text(io.ask("recstart 5"));
  EXPECT_EQ(start.rfind("ERROR recstart: a write is in progress (recorder addr=5 ", 0), 0u) << start;
  const std::string reset = script::text(io.ask("recreset 5"));
  EXPECT_EQ(reset.rfind("OK recreset: Rovik5 OFF written", 0), 0u) << reset;
  const std::string off = script::text(io.ask("recstate 5"));
  EXPECT_TRUE(contains(off, "recorder addr=5 state=off ")) << off;

  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "FUSION: Rovik5 imu fusion -> on (IMU block write queued)")) << journal;
  EXPECT_TRUE(contains(journal, "IMUREC: Rovik5 switch -> on (was: ")) << journal;
  EXPECT_TRUE(contains(journal, "IMUREC: Rovik5 RESET (was: ")) << journal;
}

// This test edits the installation's own files through io.file. The modem template is completed
// first, then the router template is rewritten with CR LF and changed by command, so the result
// can be compared byte for byte with a text built here.
TEST(device_commands_run, router_timings_settings_and_the_csv_log_through_the_command_file) {
  program_run run(network(), 120000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  ASSERT_EQ(ask_until(io, "fusion 5", "OK fusion: ").rfind("OK fusion: ", 0), 0u);

  // The installation's part: the modem template's one mandatory value filled in.
  const std::string modem_template = io.file("defaults/template_default_modem.ini");
  std::string modem_text = testsupport::read_file(modem_template);
  const size_t profile = modem_text.find("RADIO_PROFILE_DEFAULT=");
  ASSERT_NE(profile, std::string::npos);
  // The key with its equals sign is 22 characters long, so the value goes in directly behind the
  // sign. The rest of the line and of the file stays as it was.
  modem_text.insert(profile + 22, "1");
  {
    // Binary mode writes the bytes as they are, with no change of line ends. That matters for the
    // second template below, whose CR LF are part of the comparison.
    FILE* f = std::fopen(modem_template.c_str(), "wb");
    std::fwrite(modem_text.data(), 1, modem_text.size(), f);
    std::fclose(f);
  }
  const std::string template_path = io.file("defaults/template_default_modem_router_timings.ini");
  std::string original = testsupport::read_file(template_path);
  ASSERT_FALSE(original.empty()) << "no template at " << template_path;
  // The installation's template with CR LF line ends, as an editor on the desktop leaves it.
  std::string crlf;
  // A CR is put before an LF that does not have one yet: "a\n" becomes "a\r\n", while "a\r\n"
  // stays as it is. The test for empty protects back() when the file begins with an LF.
  for (char c : original) {
    if (c == '\n' && (crlf.empty() || crlf.back() != '\r')) crlf += '\r';
    crlf += c;
  }
  {
    FILE* f = std::fopen(template_path.c_str(), "wb");
    std::fwrite(crlf.data(), 1, crlf.size(), f);
    std::fclose(f);
  }
  // The key is sent in capitals, and the answer names it in lower case. The template line itself
  // keeps its capitals, as the expected text below shows.
  const std::string changed = script::text(io.ask("modemtimings LOST_RETRY_MAX 3"));
  EXPECT_EQ(changed.rfind("OK modemtimings lost_retry_max=3: template line ", 0), 0u) << changed;
  std::string expected = crlf;
  // The leading LF ties the match to the start of a line, so the key inside a comment or a longer
  // name does not count. The replaced part runs from at + 1 up to the CR. With at = 100 and the CR
  // at 118, that is 17 characters, the length of "LOST_RETRY_MAX= 5", and the CR LF stays.
  const size_t at = expected.find("\nLOST_RETRY_MAX=");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at + 1, expected.find('\r', at) - at - 1, "LOST_RETRY_MAX= 3");
  EXPECT_EQ(testsupport::read_file(template_path), expected) << "only the key's line changes, its CR LF kept";
  EXPECT_EQ(testsupport::read_file(template_path + ".bak_before_modemtimings"), crlf);
  // A second change to the same template shows whether the backup is overwritten. It has to keep
  // the text from before the first change, not the one between the two.
  EXPECT_EQ(script::text(io.ask("modemtimings wake_burst_tr_keep 1")).rfind("OK modemtimings wake_burst_tr_keep=1", 0),
            0u);
  EXPECT_EQ(testsupport::read_file(template_path + ".bak_before_modemtimings"), crlf) << "the backup is taken once";
  // 256 is one above the top of the range, so the whole value must be refused rather than cut down
  // to a byte.
  const std::string range = script::text(io.ask("modemtimings lost_retry_max 256"));
  EXPECT_EQ(range.rfind("ERROR modemtimings lost_retry_max: value \"256\" is not 0..255; options:", 0), 0u) << range;

  const std::string twin = script::text(io.ask("twinguard off"));
  EXPECT_EQ(twin, "OK twinguard off: twin_guard_expel_pre8=0 - persisted to global_params.ini");
  // The file is read after both forms of the command, so the answer's "persisted" is checked
  // against the stored text. The guard ends up on, and the journal check at the end looks for that
  // second line.
  EXPECT_TRUE(contains(testsupport::read_file(io.file("global_params.ini")), "twin_guard_expel_pre8= 0"));
  EXPECT_EQ(script::text(io.ask("twinguard on")),
            "OK twinguard on: twin_guard_expel_pre8=1 - persisted to global_params.ini");
  EXPECT_TRUE(contains(testsupport::read_file(io.file("global_params.ini")), "twin_guard_expel_pre8= 1"));

  const std::string stall = script::text(io.ask("guistall 300"));
  EXPECT_EQ(stall.rfind("OK guistall: the GUI thread stands 300 ms from ", 0), 0u) << stall;
  // The shortest stall allowed is 100 ms, so 99 is the nearest value refused.
  EXPECT_EQ(script::text(io.ask("guistall 99")), "ERROR guistall: usage: guistall <ms 100..60000>");
  const std::string control = script::text(io.ask("control"));
  EXPECT_EQ(control.rfind("OK control: state 1 (0 off, 1 here, 2 ", 0), 0u) << control;
  EXPECT_TRUE(contains(control, ", ports open 1, note \"")) << control;
  EXPECT_TRUE(contains(script::text(io.ask("heartbeat")), "  file=" + io.file("_kv_heartbeat.txt")));

  const std::string hidden = script::text(io.ask("uiview 5 off"));
  EXPECT_EQ(hidden.rfind("OK uiview: ", 0), 0u) << hidden;
  EXPECT_TRUE(contains(hidden, " 5=0 ")) << hidden;
  // The default form has to bring back the view that was just hidden, shown by 5 going from 0 to
  // 1.
  EXPECT_TRUE(contains(script::text(io.ask("uiview default")), " 5=1 "));

  const std::string opened = script::text(io.ask("newlog"));
  EXPECT_EQ(opened.rfind("OK newlog: ", 0), 0u) << opened;
  // "OK newlog: " is 11 characters long, so the file name starts there and ends before " opened=".
  // In "OK newlog: a.csv opened=..." that word is found at 16, and 16 - 11 = 5 characters give
  // "a.csv". The name is then used to find the file, the logstate answer and the journal line.
  const std::string file = opened.substr(11, opened.find(" opened=") - 11);
  EXPECT_TRUE(std::filesystem::exists(io.file("logs/" + file))) << opened;
  const std::string state = script::text(io.ask("logstate"));
  EXPECT_EQ(state.rfind("OK logstate: file=" + file + " opened=", 0), 0u) << state;

  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "MODEMTIMINGS lost_retry_max=3 (headless): template line ")) << journal;
  EXPECT_TRUE(contains(journal, "MODEMTIMINGS PORTION 17 -> ")) << journal;
  EXPECT_TRUE(contains(journal, "TWINGUARD on: twin_guard_expel_pre8=1 (persisted)")) << journal;
  EXPECT_TRUE(contains(journal, "NEWLOG: " + file)) << journal;
  EXPECT_TRUE(contains(journal, "GUISTALL: test stall of the GUI thread 300 ms")) << journal;
}

// The diagnostics words of the running program: the clock check with nothing to measure (devsim
// stamps no real time), the drawing counters, the reset button of the device the panel shows,
// and the modem's time-reset timing item from its stream log into the timings window's report.
TEST(device_commands_run, diagnostics_words_read_the_clock_the_map_the_panel_and_the_timings) {
  program_run run(network(), 120000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  ASSERT_EQ(ask_until(io, "fusion 5", "OK fusion: ").rfind("OK fusion: ", 0), 0u) << "device 5 never became active";

  EXPECT_EQ(script::text(io.ask("clockcheck")),
            "FAIL clockcheck: no real-time position packet in the last 5 s (nothing to measure) status=\"no real-time "
            "sample yet\" blend_ms=none max_ms=50");
  const std::string stats = script::text(io.ask("drawstats"));
  // regex_match needs the whole answer to fit, so an extra or missing field fails. The other
  // counters may be 0, but trpaint must start with a digit from 1 to 9, which means at least one
  // paint.
  EXPECT_TRUE(std::regex_match(stats, std::regex("OK drawstats: t_ms=\\d+ pos=\\d+ nopos=\\d+ filled=\\d+ nodev=\\d+ "
                                                 "tr=\\d+ trpaint=[1-9]\\d*")))
      << stats << " (the map window paints off screen too)";

  // The reset button takes no address: it acts on the device the panel shows. The panel therefore
  // has to be set to device 5 first, and an ASSERT stops the test if that fails.
  const std::string selected = script::text(io.ask("panel 5"));
  ASSERT_EQ(selected.rfind("OK panel: Rovik5 selected", 0), 0u) << selected;
  // Writes to the beacon and to address 0 are added up, so the reset counts whichever of the two
  // devsim files it under.
  const size_t writes_before = writes_to(run, 5).size() + writes_to(run, 0).size();
  EXPECT_EQ(script::text(io.ask("resetbtn")), "OK resetbtn: Reset pressed for Rovik5");
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(writes_to(run, 5).size() + writes_to(run, 0).size(), writes_before) << "the reset never went out";

  // The steps go from refusal to report: without admin mode the command answers with an error,
  // then admin mode and the modem's serial mode are switched on, and the window still has no item
  // to show. That last answer proves that the later report comes from the item sent below.
  const std::string not_admin = script::text(io.ask("trtimings"));
  EXPECT_EQ(not_admin.rfind("ERROR trtimings: window opened, but the interface mode is not admin (", 0), 0u)
      << not_admin;
  EXPECT_EQ(script::text(io.ask("admin on")).rfind("OK admin: interface mode -> on (2)", 0), 0u);
  EXPECT_EQ(script::text(io.ask("trtimings on")).rfind("OK trtimings: modem serial output mode -> Korvane+timings (6)", 0),
            0u);
  const std::string waiting = script::text(io.ask("trtimings"));
  EXPECT_EQ(waiting.rfind("OK trtimings: window opened, admin mode on, modem serial mode 6 - no modem NIA timing "
                          "item received yet",
                          0),
            0u)
      << waiting;
  // The modem's NIA timing item: a 62.5 ms cycle, four reply slots, one input packet, rovik 17.
  std::string item = "24F40000" "08520000" "C4090000" "04" "409C0000" "28A00000" "28230000" "08070000" "BC020000"
                     "C8AF0000" "50C30000" "B0040000" "60EA0000" "24F40000" "D7004600";
  // One byte is two hex digits, so 36 * 2 zeros stand for 36 zero bytes. They put the last five
  // bytes at their place in the item, which is 57 + 36 + 5 = 98 bytes long.
  item += std::string(36 * 2, '0') + "1102000000";
  run.sim.say("logentry 0 " + item);
  // The item travels through the modem's stream log, so it is not there at once. The prefix has to
  // be this long because the answer given while nothing has arrived also begins with "OK
  // trtimings: ".
  const std::string report = ask_until(io, "trtimings", "OK trtimings: modem NIA item", 10000ms);
  EXPECT_EQ(report.rfind("OK trtimings: modem NIA item age=", 0), 0u) << report;
  // Times are shown in microseconds: the 62.5 ms cycle reads 62500, and the four reply slots read
  // rx_num=4. The age and the text after "modified=" are left out of the comparison because they
  // are not fixed.
  EXPECT_TRUE(contains(report, " tr_interval=62500 rx_first_slot=21000 rx_slot_len=2500 rx_num=4 pos_tx=40000..41000 "
                               "tof=9000 calc=1800 rxReplyPktEval=700 free_slot=45000..50000 tr_pkt_size=1200 "
                               "slot_before_tr=60000 full_cycle=62500 rovik=17 submap=2 in0=end21500us/len700us "
                               "[modem serial mode index=6 modified="))
      << report;
  EXPECT_EQ(script::text(io.ask("trtimings close")), "OK trtimings: window closed");
  run.close();
}

}  // namespace
