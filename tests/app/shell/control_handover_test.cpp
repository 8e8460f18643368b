/*
 * Checks how control of the modem's ports passes between this program, a 3D viewer process and a
 * second copy of the program. The fixture plays the map window and the firmware update, records
 * what the hand-over object reports through its links, and steps its clock by hand; some tests run
 * a real viewer process beside it. A test calls startup_arbitration() first, then presses the
 * button or ticks, and a change made outside the object shows after the next tick. The
 * handover_objects tests cover the named event and the named mutex by themselves, without the
 * fixture.
 */
#include "app/shell/control_handover.h"

#include <gtest/gtest.h>

#include <memory>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/settings/global_params.h"
#include "app/shell/instance_slots.h"
#include "base/util/program_folder.h"
#include "support/temp_folder.h"

// Passed to posix_spawn, so the viewer inherits the variables that setenv put into this process
// before the spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kWithViewer =
    "Control is with Diduvizoz 3O - see tracking there. Press Take control to bring it back here";

// Tests the condition before it looks at the deadline, so the condition runs at least once even
// with a time-out of 0. It may have side effects, such as a tick, and then repeats them about
// every 5 ms. The deadline runs on the real steady clock, not on the fixture's clock_ms, because
// it waits for real processes.
bool eventually(const std::function<bool()>& condition, int timeout_ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The map window and the firmware update as the hand-over sees them: the notices it posts
// and an update that runs when the test says so.
class handover : public ::testing::Test, public vz::handover_map_window, public vz::handover_firmware {
 protected:
  bool exists() override { return true; }
  // Text and colour are pushed together, so colours.back() belongs to notices.back().
  void notice(const std::string& text, double, uint32_t colour) override {
    notices.push_back(text);
    colours.push_back(colour);
  }
  void hide_hint() override {}
  bool update_running() override { return firmware_running; }

  // XDG_RUNTIME_DIR must be set before the runtime folder is asked for, so that a folder derived
  // from it lies in this test's own temporary folder. The viewer variables go into the environment
  // here too, because the program may start the viewer itself, without spawn_viewer().
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    folder = vz::user_runtime_folder();
    ready_file = runtime.file("viewer_ready");
    setenv("VZ_FAKE_VIEWER_READY", ready_file.c_str(), 1);
    setenv("VZ_FAKE_VIEWER_MODE", "answer", 1);
    vz::set_global_params_defaults();
    auto& l = control.links;
    // Records each hold (nonzero) and each release (0) in order. The 0 returned for a hold is the
    // number that the log line "ports still open: 0" ends with in the firmware update test.
    l.ports_hold = [this](int32_t hold) {
      holds.push_back(hold);
      return hold ? 0 : 2;
    };
    l.map = this;
    l.firmware = this;
    // Time-outs are measured on this hand-stepped clock, so 8 or 30 seconds pass at once, and none
    // runs out while a test waits for a real process.
    l.tick_ms = [this] { return clock_ms; };
    l.log = [this](const std::string& text) { log.push_back(text); };
  }
  // The object is closed before the viewers are ended. Named events are semaphores that outlive
  // their handles and processes, so their names are unlinked at the end; otherwise an event left
  // set could reach a later run. The global settings are shared by the whole test program and go
  // back to their defaults.
  void TearDown() override {
    control.close();
    for (pid_t pid : children) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    // A viewer from spawn_viewer() may still have its ready file here, but its pid is still in
    // children, so this call returns without signalling a process that was already waited for.
    stop_detached_viewer();
    for (const char* name : {vz::kHandoverPortsRequest, vz::kHandoverOfferTo3d, vz::kHandoverOfferTo2d})
      vz::named_event::unlink(folder, name);
    vz::set_global_params_defaults();
  }

  // The ready file holds the viewer's pid as text. Its presence tells that the viewer has come up,
  // not that it is still alive: a killed viewer can leave it behind, which is why both stop
  // functions remove it.
  bool viewer_ready() { return fs::exists(ready_file); }
  // Asks the lock-like marker instead of the ready file, so it also works for a viewer that is not
  // a child of this process.
  bool viewer_running() { return vz::running_marker::is_held(folder, vz::kHandover3dRunning); }

  // A viewer that this test starts itself, before the program looks for one.
  pid_t spawn_viewer(const char* mode) {
    // The mode must be in the environment before the spawn, as the child gets its copy then. A
    // ready file left by an earlier viewer would end the wait below at once.
    setenv("VZ_FAKE_VIEWER_MODE", mode, 1);
    pid_t pid = -1;
    char* const argv[] = {const_cast<char*>(VZ_FAKE_VIEWER), nullptr};
    EXPECT_EQ(posix_spawn(&pid, VZ_FAKE_VIEWER, nullptr, nullptr, argv, environ), 0);
    children.push_back(pid);
    EXPECT_TRUE(eventually([this] { return viewer_ready(); })) << "the viewer never took the ports";
    return pid;
  }
  // The pid must come from spawn_viewer(), since the erase needs it to be in children. waitpid
  // returns once the process is gone, so the next tick already meets a dead viewer. Taking the pid
  // off the list keeps TearDown from signalling a number that the system may have given to another
  // process.
  void end_viewer(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    children.erase(std::find(children.begin(), children.end(), pid));
    fs::remove(ready_file);
  }
  // A viewer the program started is not this test's child: it is ended by its pid.
  void stop_detached_viewer() {
    if (!viewer_ready()) return;
    const pid_t pid = std::stoi(testsupport::read_file(ready_file));
    if (std::find(children.begin(), children.end(), pid) != children.end()) return;
    kill(pid, SIGTERM);
    // waitpid works for children alone, so the end of this viewer is seen by its running marker
    // being let go.
    eventually([this] { return !viewer_running(); });
    fs::remove(ready_file);
  }
  // The viewer program beside the program folder, reached through the setting.
  void install_viewer() {
    fs::create_directories(vz::exe_folder() + "viewer3d");
    const std::string link = vz::exe_folder() + "viewer3d/fake_viewer";
    // create_symlink fails when the path exists, so a link left by an earlier run goes first.
    fs::remove(link);
    fs::create_symlink(VZ_FAKE_VIEWER, link);
    // The path is relative to the program folder and takes a detour through "..", so the viewer is
    // found only if such a path still leads to the link.
    vz::gparams().ctl_3d_exe = "viewer3d/../viewer3d/fake_viewer";
  }
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  testsupport::temp_folder runtime;
  std::string folder, ready_file;
  vz::tcontrol_handover control;
  std::vector<int32_t> holds;
  std::vector<std::string> notices, log;
  std::vector<uint32_t> colours;
  std::vector<pid_t> children;
  bool firmware_running = false;
  int64_t clock_ms = 1000000;
};

}  // namespace

// Follows a start that finds the ports taken: one hold at start, no release while the viewer
// lives, and the release on the first tick after it has ended, without a button press.
TEST_F(handover, a_viewer_holding_the_ports_at_start_keeps_them_closed_here_until_it_exits) {
  const pid_t viewer = spawn_viewer("answer");
  control.startup_arbitration();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);
  EXPECT_TRUE(control.viewer_in_control());
  EXPECT_EQ(holds, std::vector<int32_t>{1});  // no port opened here
  EXPECT_TRUE(logged("Diduvizoz 3O has control at start - no port opened here"));
  EXPECT_EQ(control.button_caption(), "Take control");
  EXPECT_EQ(control.button_look(), 2);

  control.tick();
  EXPECT_EQ(control.last_message(),
            "No tracking here: Diduvizoz 3O has control - press Take control or close Diduvizoz 3O");
  control.tick();  // the viewer still holds the ports
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);

  end_viewer(viewer);
  control.tick();  // one 100 ms tick after it is gone
  EXPECT_EQ(control.state(), vz::tcontrol_handover::here);
  EXPECT_EQ(control.last_message(), "Diduvizoz 3O was closed - tracking is back here");
  EXPECT_EQ(holds.back(), 0);  // ports may open again
  EXPECT_EQ(control.control_returns_count(), 1);
}

// Walks the whole round: here, with_3d, taking, here. The same button starts the viewer in the
// first state and asks for the ports back in the second.
TEST_F(handover, switch_to_3d_starts_the_viewer_and_take_control_brings_the_ports_back) {
  install_viewer();
  control.startup_arbitration();
  ASSERT_EQ(control.state(), vz::tcontrol_handover::here);
  EXPECT_EQ(control.button_caption(), "Switch to 3D");

  control.button_press();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);
  EXPECT_EQ(control.last_message(),
            "Starting Diduvizoz 3O - control passes to it, tracking will be there. Press Take control to bring it "
            "back here");
  EXPECT_TRUE(logged("Diduvizoz 3O started: " + vz::tcontrol_handover::viewer_path()));
  ASSERT_TRUE(eventually([this] { return viewer_ready(); })) << "the program did not start the viewer";
  control.tick();
  EXPECT_EQ(control.last_message(), kWithViewer);
  EXPECT_EQ(control.button_caption(), "Take control");

  control.button_press();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::taking);
  EXPECT_EQ(control.button_caption(), "Taking...");
  // The tick is part of the condition because the object notices the viewer's answer in tick().
  // clock_ms stands still meanwhile, so a slow viewer cannot run into the take time-out.
  ASSERT_TRUE(eventually([this] {
    control.tick();
    return control.state() == vz::tcontrol_handover::here;
  }));
  EXPECT_EQ(control.last_message(), "Control is back here - Diduvizoz 3O released the modem and the RHU");
  EXPECT_EQ(holds.back(), 0);
  // Holding the ports and running are separate facts: the viewer gives up the first and keeps its
  // running marker.
  EXPECT_TRUE(viewer_running());  // it gave the ports back and runs on
}

// A failed switch must leave nothing behind: the ports are let go for the viewer, and when its
// program is not found they are allowed again, which gives the holds 1 and then 0.
TEST_F(handover, a_missing_viewer_program_leaves_control_here_and_says_so) {
  vz::gparams().ctl_3d_exe = "nowhere/viewer";
  control.startup_arbitration();
  control.button_press();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::here);
  EXPECT_EQ(control.last_message(), "Diduvizoz 3O was not found next to this Vodudoduz - control stays here");
  EXPECT_TRUE(logged("Diduvizoz 3O not found: " + vz::exe_folder() + "nowhere/viewer"));
  EXPECT_EQ(holds, (std::vector<int32_t>{1, 0}));
}

// Covers the take time-out and what follows it. The state falls back to with_3d and not to here,
// because the viewer still has the ports; they come back once its process has ended.
TEST_F(handover, a_viewer_that_does_not_answer_keeps_control_until_it_is_closed) {
  const pid_t viewer = spawn_viewer("deaf");
  control.startup_arbitration();
  control.button_press();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::taking);
  EXPECT_EQ(control.last_message(), "Taking control from Diduvizoz 3O...");
  // The press came at 1000000. At 1008000 exactly 8000 ms have passed and the object still waits;
  // one more millisecond, 1008001, is past the limit.
  clock_ms += 8000;
  control.tick();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::taking);  // not yet past the time-out
  clock_ms += 1;
  control.tick();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);
  EXPECT_EQ(control.last_message(), "Diduvizoz 3O does not answer - close it to take control here");
  EXPECT_EQ(colours.back(), vz::kControlWarningColour);

  end_viewer(viewer);
  control.tick();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::here);
}

TEST_F(handover, a_request_of_the_viewer_waits_for_a_firmware_update_to_end) {
  control.startup_arbitration();
  // The test plays the viewer's side of the request: it opens the event under the shared name and
  // sets it. No viewer process runs, so the request alone must bring the change of control.
  vz::named_event request;
  ASSERT_TRUE(request.create(folder, vz::kHandoverPortsRequest));
  request.set();
  firmware_running = true;
  control.tick();
  // The second tick shows that the request stays pending while the notice is posted once, not on
  // every tick.
  control.tick();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::here);
  EXPECT_EQ(std::count(notices.begin(), notices.end(),
                       "Firmware update in progress - control passes to Diduvizoz 3O when it ends"),
            1);
  firmware_running = false;
  control.tick();
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);
  EXPECT_EQ(control.last_message(), kWithViewer);
  EXPECT_TRUE(logged("ports released (asked by Diduvizoz 3O), ports still open: 0"));
}

// Runs the wake-up that comes before a switch: its progress messages, its end after 30 seconds,
// and the two ways a further press gets past it, after it gave up and while it still runs.
TEST_F(handover, a_sleeping_system_is_woken_first_and_a_second_press_switches_at_once) {
  vz::gparams().ctl_3d_exe = VZ_FAKE_VIEWER;
  int started = 0;
  // A sleeping system whose beacon 3 wakes when the test says so.
  struct sleeping_devices : vz::handover_device_list {
    std::vector<vz::handover_device> list;
    bool beacon_3_ready = false;
    std::vector<vz::handover_device> devices() override { return list; }
    bool send_system_wake() override { return true; }
    // Beacon 3 alone can become ready. Beacon 4 keeps the first wake-up from completing, and
    // beacon 5 the one of the second object below.
    bool device_ready(int32_t address, int64_t) override { return address == 3 && beacon_3_ready; }
    std::string display_name(int32_t address) override { return "beacon " + std::to_string(address); }
    void set_control_returned() override {}
  } devices;
  devices.list = {{3, false, false}, {4, false, false}};
  bool& beacon_3_ready = devices.beacon_3_ready;
  auto& l = control.links;
  // The comma expression counts the start and reports success, so a switch can be checked without
  // a real process.
  l.start_process = [&](const std::string&, int&) { return ++started, true; };
  l.devices = &devices;
  control.startup_arbitration();

  control.button_press();
  EXPECT_TRUE(control.waking());
  EXPECT_EQ(control.button_caption(), "Waking...");
  EXPECT_EQ(control.button_look(), 1);
  EXPECT_EQ(control.last_message(), "The system is asleep - waking it up before switching to Diduvizoz 3O: 0 of 2 ready");
  beacon_3_ready = true;
  control.tick();
  EXPECT_EQ(control.last_message(),
            "Waking the system before switching to Diduvizoz 3O: 1 of 2 ready, waiting for beacon 4");

  // Just past 30 seconds after the press. The wake-up gives up, names the beacon still missing,
  // and starts no viewer.
  clock_ms += 30001;
  control.tick();
  EXPECT_FALSE(control.waking());
  EXPECT_EQ(control.last_message(),
            "Not awake after 30 s: beacon 4. Control stays here - press Switch to 3D again to switch anyway");
  EXPECT_EQ(started, 0);

  // The clock has not moved since the wake-up gave up, so this press falls well inside the two
  // minutes.
  control.button_press();  // within two minutes of giving up: no second wake-up
  EXPECT_EQ(started, 1);
  EXPECT_EQ(control.state(), vz::tcontrol_handover::with_3d);

  // Pressed twice while waking: switches at once.
  vz::tcontrol_handover second;
  sleeping_devices other_devices;
  other_devices.list = {{5, false, false}};
  // The copied links write to the same log and counter and read the same clock; the device list
  // alone is replaced.
  second.links = l;
  second.links.devices = &other_devices;
  // Closed before the second object starts, which would otherwise find another copy in control and
  // start beside it.
  control.close();
  second.startup_arbitration();
  second.button_press();
  ASSERT_TRUE(second.waking());
  second.button_press();
  EXPECT_FALSE(second.waking());
  EXPECT_EQ(second.state(), vz::tcontrol_handover::with_3d);
  EXPECT_TRUE(logged("Switch to 3D pressed again while waking - switching now"));
  second.close();
}

// With the setting off, a start, a press and a tick must all pass without effect. The missing lock
// file shows that not even the ports' owner mutex was created.
TEST_F(handover, switched_off_it_creates_nothing_and_holds_no_port) {
  vz::gparams().ctl_handover_enabled = false;
  control.startup_arbitration();
  control.button_press();
  control.tick();
  EXPECT_FALSE(control.active());
  EXPECT_TRUE(holds.empty());
  EXPECT_FALSE(fs::exists(folder + vz::kHandoverPortsOwner + ".lock"));
}

TEST(handover_objects, an_event_is_set_or_clear_and_each_set_is_taken_once) {
  testsupport::temp_folder runtime;
  vz::named_event a, b;
  ASSERT_TRUE(a.create(runtime.path(), "test_event"));
  ASSERT_TRUE(b.create(runtime.path(), "test_event"));  // the other program's handle
  EXPECT_FALSE(b.take());
  a.set();
  // Two sets before a take still give one take: the event is a state and does not count, although
  // a semaphore lies beneath it.
  a.set();
  EXPECT_TRUE(b.take());
  EXPECT_FALSE(b.take());
  a.set();
  // Either handle may clear the event, and the one that set it then finds nothing to take.
  b.clear();
  EXPECT_FALSE(a.take());
  vz::named_event::unlink(runtime.path(), "test_event");
}

TEST(handover_objects, an_event_another_user_made_under_the_name_is_refused) {
  // Giving a file to another user takes root rights, so the test is skipped for other users.
  if (geteuid() != 0) GTEST_SKIP() << "needs to hand the semaphore to another user";
  testsupport::temp_folder runtime;
  const std::string name = vz::named_event::semaphore_name(runtime.path(), "planted");
  sem_t* planted = sem_open(name.c_str(), O_CREAT, 0666, 0);
  ASSERT_NE(planted, SEM_FAILED);
  // On Linux a named semaphore is a file in /dev/shm called "sem." plus its name without the
  // leading slash, which substr(1) drops. Changing that file's owner makes the semaphore another
  // user's.
  ASSERT_EQ(chown(("/dev/shm/sem." + name.substr(1)).c_str(), 65534, 65534), 0);
  vz::named_event e;
  // Root is not kept out by file modes, so the refusal has to come from looking at the owner.
  EXPECT_FALSE(e.create(runtime.path(), "planted"));
  sem_close(planted);
  vz::named_event::unlink(runtime.path(), "planted");
}

// Both handles live in one process and still exclude each other, so the lock belongs to the
// handle, not to the process.
TEST(handover_objects, a_mutex_is_held_by_one_taker_and_freed_with_it) {
  testsupport::temp_folder runtime;
  vz::named_mutex mine, theirs;
  ASSERT_TRUE(mine.create(runtime.path(), "m"));
  ASSERT_TRUE(theirs.create(runtime.path(), "m"));
  EXPECT_TRUE(mine.try_take());
  EXPECT_FALSE(theirs.try_take());
  mine.release();
  EXPECT_TRUE(theirs.try_take());
}

// An ask replaced by another copy's before the copy with the modem looked again, with
// the same length and within the same moment, is read anew: the port now asked for is
// given up, and the one asked before is not.
TEST_F(handover, an_ask_replaced_by_another_of_the_same_length_is_read_anew) {
  std::string first_port = "pts/1", released;
  control.links.modem_port = [&] { return first_port; };
  control.links.release_port = [&](const std::string& port) {
    released = port;
    first_port.clear();
  };
  control.startup_arbitration();
  ASSERT_EQ(control.state(), vz::tcontrol_handover::here);
  // The order matters: "pts/9" is a port the first copy lacks, "pts/1" the one it has, and both
  // are five characters long. A reader that took the second ask for the first would keep "pts/1".
  const std::string asked[] = {"pts/9", "pts/1"};
  // The asking copies stay alive and open until the end, so the first ask is replaced by the
  // second and not withdrawn by a close.
  std::vector<std::unique_ptr<vz::tcontrol_handover>> copies;
  for (const std::string& port : asked) {
    SCOPED_TRACE(port);
    auto& copy = *copies.emplace_back(std::make_unique<vz::tcontrol_handover>());
    copy.links = control.links;
    copy.links.ports_hold = [](int32_t) { return 0; };
    // No modem of its own and a chosen port elsewhere: this is what makes the button offer "Take
    // control".
    copy.links.modem_port = [] { return std::string{}; };
    copy.links.chosen_port = [port] { return port; };
    copy.links.release_port = [](const std::string& p) { ADD_FAILURE() << "an asking copy gave up " << p; };
    copy.links.take_port_back = [](const std::string&) {};
    copy.startup_arbitration();
    ASSERT_EQ(copy.button_caption(), "Take control");
    copy.button_press();
    ASSERT_EQ(copy.button_caption(), "Taking...");
    control.tick();
    // After the first round nothing may have been released; after the second, "pts/1". One tick
    // per ask has to be enough.
    EXPECT_EQ(released, port == "pts/1" ? "pts/1" : "") << "the ask read was not the one in the file";
  }
  for (auto& copy : copies) copy->close();
}

// Two copies of the program for one user, each with its own modem: the second starts beside
// the first instead of waiting for it, and a Take control asks the other copy for one port,
// which only the copy that has it gives up.
TEST_F(handover, a_second_copy_works_on_its_own_port_and_takes_only_the_port_it_asks_for) {
  std::string first_port = "pts/1", second_port, second_choice, released;
  std::vector<std::string> taken_back;
  control.links.modem_port = [&] { return first_port; };
  control.links.release_port = [&](const std::string& port) {
    released = port;
    first_port.clear();
  };
  control.startup_arbitration();
  ASSERT_EQ(control.state(), vz::tcontrol_handover::here);

  vz::tcontrol_handover second;
  second.links = control.links;
  // Holding all ports is for dealing with the viewer. A copy that runs beside another trades
  // single ports, so a call here fails the test.
  second.links.ports_hold = [&](int32_t hold) {
    ADD_FAILURE() << "the second copy held its ports (" << hold << ")";
    return 0;
  };
  second.links.modem_port = [&] { return second_port; };
  second.links.chosen_port = [&] { return second_choice; };
  second.links.release_port = [&](const std::string& port) { ADD_FAILURE() << "the second copy gave up " << port; };
  second.links.take_port_back = [&](const std::string& port) { taken_back.push_back(port); };
  second.startup_arbitration();
  EXPECT_EQ(second.state(), vz::tcontrol_handover::here);
  EXPECT_TRUE(second.beside_another_copy());
  EXPECT_FALSE(second.viewer_in_control());
  EXPECT_TRUE(logged("another Vodudoduz has control at start - the ports it does not hold are used here"));

  // Each on its own modem: nothing to take, and a request of the viewer is for the first.
  second_port = "pts/2";
  // The links are read anew on each call, so changing second_port or second_choice is enough to
  // change the caption.
  EXPECT_EQ(second.button_caption(), "Switch to 3D");
  second.tick();
  EXPECT_TRUE(released.empty());

  // The second copy without a modem, its port chosen elsewhere: the first keeps its own.
  second_port.clear();
  second_choice = "pts/9";
  EXPECT_EQ(second.button_caption(), "Take control");
  EXPECT_NE(second.button_hint().find("Now: Another Vodudoduz has control"), std::string::npos)
      << second.button_hint();
  second.button_press();
  EXPECT_EQ(second.button_caption(), "Taking...");
  EXPECT_EQ(second.last_message(), "Taking control from another Vodudoduz...");
  // The first copy does not have "pts/9" and leaves the ask unanswered. The asking copy learns
  // this by its time-out alone, which is one millisecond past its limit below.
  for (int i = 0; i < 3; ++i) control.tick();
  EXPECT_TRUE(released.empty()) << "the first copy gave up " << released << " for another port";
  EXPECT_EQ(first_port, "pts/1");
  clock_ms += vz::gparams().ctl_take_timeout_ms + 1;
  second.tick();
  EXPECT_EQ(second.last_message(), "Another Vodudoduz does not answer - close it to take control here");
  EXPECT_EQ(second.button_caption(), "Take control");

  // Asked for the first copy's port: that port alone changes hands.
  second_choice = "pts/1";
  second.button_press();
  // Checked before the first copy ticks: take_port_back is called at the press, not once the port
  // has been released.
  EXPECT_EQ(taken_back, (std::vector<std::string>{"pts/9", "pts/1"}));
  control.tick();
  EXPECT_EQ(released, "pts/1");
  // The first copy lost one port, not its role: its state stays here, while the missing modem
  // turns its caption to "Take control".
  EXPECT_EQ(control.state(), vz::tcontrol_handover::here);
  EXPECT_EQ(control.last_message(),
            "Control is with another Vodudoduz - see tracking there. Press Take control to bring it back here");
  EXPECT_EQ(control.button_caption(), "Take control");
  second_port = "pts/1";  // the second copy's search opened it
  second.tick();
  EXPECT_EQ(second.last_message(), "Control is back here - another Vodudoduz released the modem and the RHU");
  EXPECT_EQ(second.button_caption(), "Switch to 3D");
  EXPECT_EQ(holds, std::vector<int32_t>{}) << "a copy held all its ports for the other";

  // The first copy closes: the second becomes the one the viewer deals with (and lets its
  // ports go at its own close).
  second.links.ports_hold = [](int32_t) { return 0; };
  control.close();
  second.tick();
  // One tick after the first copy has closed, the second has moved into its place.
  EXPECT_FALSE(second.beside_another_copy());
  second.close();
}
