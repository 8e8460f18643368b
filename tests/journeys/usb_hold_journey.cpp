// The modem on ttyACM0 and a second board plugged in beside it on ttyACM1: made-up USB ttys
// found by the program's own port discovery, ttyACM1's pseudo-terminal served by a simulated
// unit in this process. Once the modem is pulled out, nothing of the program's own uses the
// board's port and the USB hold probes it again and again; the window must go on answering
// while a probe waits there, also on a board that never answers.
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/util/program_folder.h"
#include "journeys/journey.h"
#include "support/fake_sysfs.h"
#include "support/gui_probe.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/register_behaviour.h"
#include "tools/devsim/sim_network.h"
#include "wire/registers.h"

namespace {

// The USB hold's probe: a version read carrying the stay bit.
bool is_hold_probe(const devsim::request_info& rq) { return rq.reg == tessaro::protocol::kRegVersion && rq.mode == 1; }

// Holds each probe of the hold until the window has run an event posted after the request
// came in, when `gated`: the unit then answers only where the window was free to run that
// event while the request waited for its answer.
class after_the_window : public devsim::register_behaviour {
 public:
  std::atomic<bool> gated{false};

  void observe(const devsim::request_info& rq) override {
    if (!gated || !is_hold_probe(rq)) return;
    auto ran = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp,
        [ran, done] {
          std::lock_guard g(ran->first);
          *done = true;
          ran->second.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(ran->first);
    // Bounded, so that a program closing meanwhile leaves the unit's thread free.
    ran->second.wait_for(lock, std::chrono::seconds(3), [&] { return *done; });
  }
};

// A line to the program's command file, written whole and renamed into place as a script
// writes it; the answer's lines once the program has written them (none after 20 s).
std::vector<std::string> ask(journey::driver& d, const std::string& line) {
  const std::string result = vz::program_file("_kv_cmd_result.txt");
  std::filesystem::remove(result);
  const std::string tmp = vz::program_file("_kv_cmd.tmp");
  std::ofstream(tmp, std::ios::binary) << line << "\r\n";
  std::filesystem::rename(tmp, vz::program_file("_kv_cmd.txt"));
  std::vector<std::string> lines;
  d.wait_until([&] { return !(lines = testsupport::read_crlf_lines(result)).empty(); }, 20000);
  return lines;
}

std::string journal_text() {
  std::ifstream in(vz::program_file("_kv_events.txt"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(journey, the_window_answers_while_the_usb_hold_probes_an_idle_port) {
  testsupport::sysfs_tree tree;
  devsim::sim_network net;
  net.change([&] {
    auto& id = net.modem().id();
    id.type_code = 22;  // a beacon on USB
    id.fw_major = 8;
    id.fw_minor = 66;
    for (size_t i = 0; i < id.cpu_id.size(); ++i) id.cpu_id[i] = uint8_t(0xC0 + i);
  });
  auto gate = std::make_shared<after_the_window>();
  net.add_behaviour(gate);
  net.inject(devsim::fault::silence, 1000000);  // silent to begin with
  devsim::pty_link link(net);
  std::string error;
  ASSERT_TRUE(link.start(&error)) << error;
  tree.add_usb({"ttyACM1", "STMicroelectronics", "STM32 Virtual ComPort", link.slave_path()});
  // The modem on ttyACM0: devsim's pseudo-terminal behind a link there, which devsim makes.
  // Without a power switch: the search for the pulled modem then opens the port again
  // without restarting its USB device (a wait of seconds, not the hold's).
  tree.add_usb({"ttyACM0", "STMicroelectronics", "STM32 Virtual ComPort", "", false});
  // The hold's probes: version reads carrying the stay bit.
  const auto hold_probes = [&] {
    size_t n = 0;
    for (const auto& rq : net.requests()) n += is_hold_probe(rq);
    return n;
  };

  journey::run_options o;
  o.devsim_args << "--link" << QString::fromStdString(tree.dev() + "/ttyACM0");
  o.port = "ttyACM0";
  o.before_start = [&] {
    setenv("TESSARO_SYSFS_ROOT", tree.sys().c_str(), 1);
    setenv("TESSARO_DEV_ROOT", tree.dev().c_str(), 1);
  };
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 30000))
        << d.status_text(0).toStdString();
    // The modem is pulled out: the units on the other ports are dropped with it, and the
    // hold probes their ports, the silent unit's among them, again and again.
    journey::actions().add("devsim killed");
    d.sim().kill();
    ASSERT_TRUE(d.wait_until([&] { return hold_probes() > 0; }, 30000))
        << "the idle port was not probed; the journal:\n"
        << journal_text();
    const size_t before = hold_probes();
    testsupport::gui_probe meter(std::chrono::milliseconds(1));
    ASSERT_TRUE(d.wait_until([&] { return hold_probes() >= before + 6; }, 30000))
        << "the idle port was probed " << hold_probes() - before << " times";
    meter.stop();
    // For the figures: how long the window was kept waiting meanwhile.
    std::printf("MEASURE one silent idle port: longest_gui_wait %lld ms  gui_held %.1f %%  probes %zu\n",
                (long long)meter.longest().count(), 100.0 * meter.held_share(), hold_probes() - before);
    std::fflush(stdout);

    // The report of "usbscan" waits out the silent board's time-out with the window free,
    // and comes whole.
    const auto scan = ask(d, "usbscan");
    ASSERT_GE(scan.size(), 4u) << testing::PrintToString(scan);
    EXPECT_EQ(scan[0].substr(std::min<size_t>(22, scan[0].size())), "USBSCAN") << scan[0];
    EXPECT_NE(std::find_if(scan.begin(), scan.end(),
                           [](const std::string& l) {
                             return l.rfind("port ttyACM1  index=", 0) == 0 &&
                                    l.ends_with("  status=0  device=NO ANSWER (not Korvane, or link lost)");
                           }),
              scan.end())
        << testing::PrintToString(scan);
    EXPECT_EQ(scan[scan.size() - 2].rfind("ports found=", 0), 0u) << testing::PrintToString(scan);

    // The unit answers now, but only once the window has run an event posted after the
    // probe's request reached it: a probe that keeps the window waiting for its answer
    // hears it only after its time-out, and never counts a hit.
    gate->gated = true;
    net.clear_faults();
    const std::string hit = "USBHOLD HIT #1: ttyACM1 type=22 ";
    EXPECT_TRUE(d.wait_until([&] { return journal_text().find(hit) != std::string::npos; }, 20000))
        << "no probe heard the unit while the window was free; the journal:\n"
        << journal_text();
    gate->gated = false;
  });
  EXPECT_EQ(rc, 0);
  link.stop();
}

}  // namespace
