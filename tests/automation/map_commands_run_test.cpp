// The map commands through the command file of the running program (off screen) against
// devsim: the view set and read back from the map window itself, a click on the map image,
// the window geometry report, the selection, the freeze readback, and a map file refused
// unless it lies in the maps folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_file_script.h"

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

QStringList network() { return {"--type", "48", "--fw", "8.64.0", "--device", "3:56:8.47.6"}; }

// The answer of a command the identity gate holds back until the modem is confirmed.
std::string ask_past_gate(const script& io, const std::string& line) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  std::string text;
  while (std::chrono::steady_clock::now() < end) {
    text = script::text(io.ask(line));
    if (text.rfind("ERROR identity:", 0) != 0) break;
    std::this_thread::sleep_for(500ms);
  }
  return text;
}

TEST(map_commands_run, the_view_commands_act_on_the_map_window) {
  program_run run(network(), 90000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;

  EXPECT_EQ(script::text(io.ask("mapzoom 0")), "ERROR mapzoom: bad ppm \"0\"");
  EXPECT_EQ(script::text(io.ask("mapzoom 50000 1 2")), "OK mapzoom: 12800.0 px/m centred (1.00,2.00)");
  EXPECT_EQ(script::text(io.ask("mapzoom 40,5 -3 4")), "OK mapzoom: 40.5 px/m centred (-3.00,4.00)");
  const std::string fit = script::text(io.ask("fitmap"));
  EXPECT_TRUE(fit.rfind("OK fitmap: ", 0) == 0 || fit == "ERROR fitmap: nothing placed to fit") << fit;
  EXPECT_EQ(script::text(io.ask("zonefit")).rfind("ERROR zonefit: ", 0), 0u);

  const std::string click = script::text(io.ask("mapclick 10 10"));
  EXPECT_EQ(click.rfind("OK mapclick 10 10: player_active=False playing=False addr=", 0), 0u) << click;
  EXPECT_EQ(script::text(io.ask("mapclick 10")), "ERROR mapclick: usage: mapclick <x> <y> [right]");
  EXPECT_EQ(script::text(io.ask("mapclick -1 4")), "ERROR mapclick: bad x/y");

  const auto diag = io.ask("viewdiag");
  ASSERT_GE(diag.size(), 4u);
  EXPECT_EQ(script::text(diag), "OK viewdiag:");
  EXPECT_EQ(diag[1].rfind("map_panel: screen(", 0), 0u) << diag[1];
  EXPECT_EQ(diag[2].rfind("map_image: screen(", 0), 0u) << diag[2];
  EXPECT_EQ(diag[3].rfind("graph_form(", 0), 0u) << diag[3];

  const std::string layout = script::text(io.ask("uidock"));
  EXPECT_EQ(layout.rfind("OK uidock : ", 0), 0u) << layout;
  EXPECT_TRUE(contains(layout, " form=") && contains(layout, " ctrl=off")) << layout;
  const std::string floated = script::text(io.ask("uidock off"));
  EXPECT_EQ(floated.rfind("OK uidock off: FLOATING form=", 0), 0u) << floated;
  const std::string docked = script::text(io.ask("uidock on"));
  EXPECT_EQ(docked.rfind("OK uidock on: DOCKED form=", 0), 0u) << docked;
  const std::string ctrl = script::text(io.ask("uictrl on"));
  EXPECT_TRUE(ctrl.rfind("OK uictrl on: ", 0) == 0 && contains(ctrl, " ctrl=on")) << ctrl;
  EXPECT_TRUE(contains(script::text(io.ask("uictrl off")), " ctrl=off"));

  EXPECT_EQ(script::text(io.ask("select 255")), "ERROR select: no such device \"255\" (modem | rhu | address)");
  const std::string modem = script::text(io.ask("select modem"));
  EXPECT_TRUE(modem.rfind("OK select: ", 0) == 0 && contains(modem, " is selected")) << modem;

  EXPECT_EQ(ask_past_gate(io, "freezemap").rfind("OK freezemap: ", 0), 0u);
  const std::string outside = ask_past_gate(io, "loadmap /etc/passwd");
  EXPECT_EQ(outside.rfind("ERROR loadmap: not in the maps folder (", 0), 0u) << outside;
  EXPECT_EQ(ask_past_gate(io, "loadmap ../global_params.ini").rfind("ERROR loadmap: ", 0), 0u);
  EXPECT_EQ(script::text(io.ask("rovikmap 300")), "ERROR rovikmap: bad address");
  run.close();
}

}  // namespace

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

// The registers the modem was written, in order ("0:5000" and so on).
std::vector<std::string> modem_writes(program_run& run) {
  std::vector<std::string> out;
  std::istringstream in(run.sim.ask("writes", "WRITES"));
  std::string part;
  while (in >> part)
    if (part != "WRITES") out.push_back(part.substr(0, part.find(':', part.find(':') + 1)));
  return out;
}

// The program's own map file, saved as a new log starts, loaded back by command: the saved
// file names the modem by its radio address, so the load is not refused; it answers without
// waiting for anyone at the screen and writes the modem block, the beacon's blocks and the
// file's submap to the devices.
TEST(map_commands_run, the_programs_own_saved_map_loads_back_and_reaches_the_devices) {
  // A modem with a CPU id, so that the router block may be written to it.
  program_run run(network() << "--cpu-id" << "C0FFEE0000000000000A0B0C", 90000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  // A new log saves the map project beside it, in the maps folder.
  ASSERT_EQ(ask_past_gate(io, "freezemap").rfind("OK freezemap: ", 0), 0u);
  // The map names the modem by the address its radio block holds. Until that block is read
  // the address row holds a stand-in (255 once the unit was lost and found again), and on a
  // busy machine the read comes well after the identity gate opens: the save waits for it.
  std::string radio;
  for (int i = 0; i < 80 && radio != "OK radioregs modem: was_read=True"; ++i) {
    if (i > 0) std::this_thread::sleep_for(250ms);
    radio = script::text(io.ask("radioregs"));
  }
  ASSERT_EQ(radio, "OK radioregs modem: was_read=True") << "the modem's radio block was never read";
  ASSERT_EQ(script::text(io.ask("newlog")).rfind("OK", 0), 0u);
  std::string saved;
  for (int i = 0; i < 40 && saved.empty(); ++i) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(io.file("maps"), ec))
      if (e.path().extension() == ".ini") saved = e.path().filename().string();
    if (saved.empty()) std::this_thread::sleep_for(250ms);
  }
  ASSERT_FALSE(saved.empty()) << "no map file was saved";
  std::string text = testsupport::read_file(io.file("maps/" + saved));
  EXPECT_TRUE(contains(text, "modem1= 1")) << text;
  EXPECT_TRUE(contains(text, "[modem 1]")) << text;
  // devsim's modem holds no submap, so one submap of beacon 3 is added to the saved file.
  const size_t at = text.find("[submaps]");
  ASSERT_NE(at, std::string::npos) << text;
  text.insert(text.find('\n', at) + 1, "submap0= 1\r\n");
  text += "[submap 0]\r\nbeacon3= 1\r\n";
  {
    std::ofstream out(io.file("maps/" + saved), std::ios::binary | std::ios::trunc);
    out << text;
  }
  const std::vector<std::string> before = modem_writes(run);
  ASSERT_EQ(std::find(before.begin(), before.end(), "255:6000"), before.end());
  std::filesystem::remove(io.result_path());
  io.put("loadmap " + saved + "\r\n");
  EXPECT_EQ(script::text(io.wait_answer(15000ms)),
            "OK loadmap: " + saved + " loaded (full mode) - check \"status\" and the map");
  EXPECT_EQ(script::text(io.ask("mapzoom 10 0 0")), "OK mapzoom: 10.0 px/m centred (0.00,0.00)")
      << "the command file goes on after the load";
  // The load's writes go out one step after another, the beacon's after the modem's: each
  // is awaited, not only the first.
  const std::vector<std::string> wanted{"255:6000", "255:1201", "3:0301", "255:5000"};
  std::vector<std::string> writes;
  auto written = [&](const std::string& w) { return std::find(writes.begin(), writes.end(), w) != writes.end(); };
  for (int i = 0; i < 80; ++i) {
    writes = modem_writes(run);
    if (std::all_of(wanted.begin(), wanted.end(), written)) break;
    std::this_thread::sleep_for(250ms);
  }
  std::string seen;
  for (const std::string& w : writes) seen += w + " ";
  for (const std::string& w : wanted) EXPECT_TRUE(written(w)) << w << " not written; seen: " << seen;
  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "LOADMAP: " + saved)) << journal;
  EXPECT_FALSE(contains(journal, "LOADMAP: the load said: ")) << journal;
}

}  // namespace
