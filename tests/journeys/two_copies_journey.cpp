// Two copies of the program for one user, started from one program folder, each with a
// modem of its own on its own port.
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdlib>
#include <string>

#include "app/shell/control_handover.h"
#include "journeys/journey.h"
#include "map/window/toolbar_cells.h"

namespace {

// How many requests devsim was sent for the radio address.
long asked(testsupport::devsim_process& sim, int address) {
  const std::string line = sim.ask("asked " + std::to_string(address), "ASKED");
  const size_t last = line.rfind(' ');
  return last == std::string::npos ? -1 : std::atol(line.c_str() + last + 1);
}

std::string connected_to(const std::string& pty) { return "Connected: Modem (" + pty.substr(5) + ")"; }

}  // namespace

// The copy started first keeps its modem; the copy started second (the one the journey
// drives) works on its own modem instead of waiting for the first. When its modem is gone,
// its Take control asks for its own port and leaves the first copy's modem with the first,
// and what it says names the other copy as the program it is.
TEST(journey, a_second_copy_works_on_its_own_modem_and_leaves_the_first_copy_its_own) {
  testsupport::devsim_process first_sim({"--type", "48", "--fw", "8.66.0", "--device", "5:56:8.66.0"});
  ASSERT_TRUE(first_sim.serving());
  QProcess first;
  first.setProcessChannelMode(QProcess::MergedChannels);
  bool first_connected = false;
  journey::run_options o;
  o.before_start = [&] {
    // The same program folder and runtime folder as this copy's; closed by a close signal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VODUDODUZ_TEST_QUIT_MS", "900000");
    first.setProcessEnvironment(env);
    first.start(VZ_PROGRAM_PATH, {QString::fromStdString(first_sim.pty())});
    if (!first.waitForStarted(10000)) return;
    // Once it reads the beacon behind its modem, it has taken the ports-owner.
    for (int i = 0; i < 1200 && !first_connected; ++i) {
      first_connected = asked(first_sim, 5) > 0;
      if (!first_connected) QThread::msleep(100);
    }
  };
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(first_connected) << "the first copy never read its modem: " << first.readAll().toStdString();
    const std::string own = d.sim().pty();
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).toStdString() == connected_to(own); }, 60000))
        << "the second copy stays at \"" << d.status_text(0).toStdString() << "\" beside the first";
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 60000)) << "beacon 3 of its own modem is not read";
    long before = asked(first_sim, 5);
    EXPECT_TRUE(d.wait_until([&] { return asked(first_sim, 5) > before; }, 30000))
        << "the first copy no longer reads its own modem";

    journey::actions().add("devsim of the second copy killed");
    d.sim().kill();
    ASSERT_TRUE(d.wait_until([&] { return vz::control_button_caption() == "Take control"; }, 30000))
        << "the control cell shows " << vz::control_button_caption() << " without a modem beside the other copy";
    d.press_cell(vz::toolbar_cell::handover, "Take control");
    const auto seen = [&](const QString& text) {
      for (const auto& [at, line] : d.messages_seen())
        if (line.contains(text)) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until([&] { return seen("Taking control from another Vodudoduz..."); }, 15000));
    before = asked(first_sim, 5);
    EXPECT_TRUE(d.wait_until([&] { return seen("Another Vodudoduz does not answer - close it to take control here"); },
                             60000));
    EXPECT_TRUE(d.wait_until([&] { return asked(first_sim, 5) > before; }, 30000))
        << "the Take control for the second copy's port cut the first copy off its own modem";
    for (const auto& [at, line] : d.messages_seen())
      EXPECT_FALSE(line.contains("Diduvizoz 3O")) << "the other copy is named as the viewer: " << line.toStdString();
  });
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
  ::kill(pid_t(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(60000));
  const std::string output = first.readAll().toStdString();
  EXPECT_NE(output.find("connection=\"" + connected_to(first_sim.pty()) + "\""), std::string::npos) << output;
}
