// The radio commands against the simulated network: device 0 is a modem that devsim plays,
// the commands run through the program's dispatcher, their answers are read back from the
// result file and their journal lines from the event journal's pending list (flushed into
// the test's program folder), and the clock is the test's.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/journal/events_journal.h"
#include "base/state/global_state.h"
#include "base/util/program_folder.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/checks/system_check.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "tests/devices/blocks/network_fixture.h"
#include "tools/devsim/command_registers.h"

namespace testsupport {

// The first device type code the predicate accepts (0 when none).
template <typename F>
uint8_t type_where(F is) {
  for (uint32_t code = 1; code < 255; ++code)
    if (is(code)) return uint8_t(code);
  return 0;
}

class radio_commands_test : public network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    vz::add_command_families(dispatcher);
    vz::set_app_running(true);
    vz::gparams().advnia_always = false;  // its supervisor writes only where a test asks for it
    vz::device_links().rows = &rows_link;  // the radio answers reach the rows
    vz::check_tessaro_api([](int32_t v[4]) {
      v[0] = vz::tsystem_check::kApiVersion;
      return true;
    });
  }
  void TearDown() override {
    for (int s = 0; s < int(vz::supervisor_slot::count); ++s)
      vz::set_supervisor(vz::supervisor_slot(s), nullptr);
    network_test::TearDown();
  }

  // Runs the line as the tick runs a command.
  void run(const std::string& line) { ASSERT_TRUE(dispatcher.dispatch(vz::lower_ascii(line), line)) << line; }
  // The answer's lines, the first without its time stamp.
  std::vector<std::string> answer() {
    auto lines = read_crlf_lines(vz::result_file_path());
    if (!lines.empty()) lines[0] = lines[0].size() > 22 ? lines[0].substr(22) : "";
    return lines;
  }
  std::string first() {
    const auto a = answer();
    return a.empty() ? std::string() : a[0];
  }
  std::string run_answer(const std::string& line) {
    run(line);
    return first();
  }
  // Every supervisor once, as one tick runs them.
  void tick() {
    vz::command_file_tick();
  }
  // The journal lines written so far (their text, without the stamps).
  std::vector<std::string> journal_lines() {
    vz::events_journal_flush();
    std::ifstream in(vz::program_file("_kv_events.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line.size() > 21 ? line.substr(21) : line);
    }
    return out;
  }
  bool journal_has(const std::string& part) {
    for (const auto& l : journal_lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The numbered commands the unit on the port (devsim's modem) accepted since the test began.
  std::vector<devsim::command_registers::command> modem_commands() {
    auto* regs = sim.net.behaviour<devsim::command_registers>();
    return regs ? regs->accepted(255) : std::vector<devsim::command_registers::command>{};
  }

  // A device fully identified and answering.
  vz::trobot_vodudoduz_parameters* identified(uint8_t address, uint8_t type) {
    vz::trobot_vodudoduz_parameters* d = confirmed(address, type);
    d->version_known = true;
    d->mark_identification_read();
    d->state_answer_count = 1;
    return d;
  }

  vz::command_dispatcher dispatcher;
  vz::network_record_rows rows_link;
  fake_clock clock{5000.0};
};

}  // namespace testsupport
