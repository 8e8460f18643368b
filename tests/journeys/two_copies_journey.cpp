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

// The copy started first: the program itself in a process of its own, with the journey's
// program folder and runtime folder, started just before the journey's copy.
class first_copy {
 public:
  first_copy() : sim_({"--type", "48", "--fw", "8.66.0", "--device", "5:56:8.66.0"}) {
    program_.setProcessChannelMode(QProcess::MergedChannels);
  }
  testsupport::devsim_process& sim() { return sim_; }
  bool connected() const { return connected_; }
  void start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VODUDODUZ_TEST_QUIT_MS", "900000");  // closed by a close signal
    program_.setProcessEnvironment(env);
    program_.start(VZ_PROGRAM_PATH, {QString::fromStdString(sim_.pty())});
    if (!program_.waitForStarted(10000)) return;
    // Once it reads the beacon behind its modem, it has taken the ports-owner.
    for (int i = 0; i < 1200 && !connected_; ++i) {
      connected_ = asked(sim_, 5) > 0;
      if (!connected_) QThread::msleep(100);
    }
  }
  // Closes it as a close signal does: its output, with the connection text it closed with.
  std::string close() {
    if (program_.state() != QProcess::Running) return "not running: " + program_.readAll().toStdString();
    ::kill(pid_t(program_.processId()), SIGTERM);
    program_.waitForFinished(60000);
    return program_.readAll().toStdString();
  }
  std::string output() { return program_.readAll().toStdString(); }

 private:
  testsupport::devsim_process sim_;
  QProcess program_;
  bool connected_ = false;
};

bool seen(journey::driver& d, const QString& text) {
  for (const auto& [at, line] : d.messages_seen())
    if (line.contains(text)) return true;
  return false;
}

void press_take_control(journey::driver& d) {
  ASSERT_TRUE(d.wait_until([&] { return vz::control_button_caption() == "Take control"; }, 30000))
      << "the control cell shows " << vz::control_button_caption() << " without a modem beside the other copy";
  d.press_cell(vz::toolbar_cell::handover, "Take control");
}

}  // namespace

// The copy started first keeps its modem; the copy started second (the one the journey
// drives) works on its own modem instead of waiting for the first. When its modem is gone,
// its Take control asks for its own port and leaves the first copy's modem with the first,
// and what it says names the other copy as the program it is.
TEST(journey, a_second_copy_works_on_its_own_modem_and_leaves_the_first_copy_its_own) {
  first_copy first;
  ASSERT_TRUE(first.sim().serving());
  journey::run_options o;
  o.before_start = [&] { first.start(); };
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(first.connected()) << "the first copy never read its modem: " << first.output();
    const std::string own = d.sim().pty();
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).toStdString() == connected_to(own); }, 60000))
        << "the second copy stays at \"" << d.status_text(0).toStdString() << "\" beside the first";
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3); }, 60000)) << "beacon 3 of its own modem is not read";
    long before = asked(first.sim(), 5);
    EXPECT_TRUE(d.wait_until([&] { return asked(first.sim(), 5) > before; }, 30000))
        << "the first copy no longer reads its own modem";

    journey::actions().add("devsim of the second copy killed");
    d.sim().kill();
    press_take_control(d);
    EXPECT_TRUE(d.wait_until([&] { return seen(d, "Taking control from another Vodudoduz..."); }, 15000));
    before = asked(first.sim(), 5);
    EXPECT_TRUE(d.wait_until(
        [&] { return seen(d, "Another Vodudoduz does not answer - close it to take control here"); }, 60000));
    EXPECT_TRUE(d.wait_until([&] { return asked(first.sim(), 5) > before; }, 30000))
        << "the Take control for the second copy's port cut the first copy off its own modem";
    for (const auto& [at, line] : d.messages_seen())
      EXPECT_FALSE(line.contains("Diduvizoz 3O")) << "the other copy is named as the viewer: " << line.toStdString();
  });
  EXPECT_EQ(rc, 0);
  const std::string output = first.close();
  EXPECT_NE(output.find("connection=\"" + connected_to(first.sim().pty()) + "\""), std::string::npos) << output;
}

// Both copies told to use one modem: the second cannot open the port the first holds, and
// its Take control moves that modem, and only it, over to the second copy.
TEST(journey, take_control_in_a_second_copy_moves_the_same_modem_over_from_the_first) {
  first_copy first;
  ASSERT_TRUE(first.sim().serving());
  journey::run_options o;
  o.port = first.sim().pty();
  o.before_start = [&] { first.start(); };
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(first.connected()) << "the first copy never read its modem: " << first.output();
    const std::string shared = first.sim().pty();
    d.run_for(3000);  // time enough for an open that should not happen
    EXPECT_NE(d.status_text(0).toStdString(), connected_to(shared)) << "both copies opened one port";
    press_take_control(d);
    EXPECT_TRUE(d.wait_until([&] { return d.status_text(0).toStdString() == connected_to(shared); }, 60000))
        << "the second copy stays at \"" << d.status_text(0).toStdString() << "\"";
    EXPECT_TRUE(d.wait_until(
        [&] { return seen(d, "Control is back here - another Vodudoduz released the modem and the RHU"); }, 15000));
    EXPECT_TRUE(d.wait_until([&] { return d.device_ready(5); }, 60000)) << "beacon 5 of that modem is not read here";
  });
  EXPECT_EQ(rc, 0);
  const std::string output = first.close();
  EXPECT_EQ(output.find("connection=\"" + connected_to(first.sim().pty()) + "\""), std::string::npos)
      << "the first copy kept the modem it gave away: " << output;
}
