// The shortcut poll: which actions each poll runs for the keys held and the time, with
// the once-per-press keys, the repeating keys and the keys that act while held.
#include "map/window/keyboard_shortcuts.h"

#include <gtest/gtest.h>

#include <qnamespace.h>

#include <set>

namespace vz {
namespace {

// Plays scripted key states to the shortcut poll and compares the whole list of actions that each
// poll returns, order included. A script is a list of poll_step entries; run copies each one into
// a held_keys source and polls one keyboard_shortcuts object with the step's time. What that
// object remembers from earlier polls tells a new press from a held key, so the steps of a script
// depend on each other and must stay in order. Each run starts with a new object, so scripts do
// not affect one another. The background test polls directly, because run leaves the program in
// front.
struct held_keys : key_state_source {
  std::set<int> down;
  // The modifiers are answered from these flags and not from the set, so a script never lists them
  // among its keys. Alt stays up in all the scripts.
  bool ctrl_down = false, shift_down = false, alt_down = false, front = true;
  bool key_down(int k) override { return down.count(k) > 0; }
  bool ctrl() override { return ctrl_down; }
  bool shift() override { return shift_down; }
  bool alt() override { return alt_down; }
  bool foreground() override { return front; }
};

using S = shortcut;
using actions = std::vector<shortcut>;

struct poll_step {
  // Seconds, rising within a script. Repeat delays are judged from these values alone, so nothing
  // waits in real time.
  double at;
  std::set<int> keys;
  bool ctrl, shift;
  // The complete answer in the order the poll gives it. The keys are a set, so their order in a
  // step means nothing; an empty list demands that the poll does nothing.
  actions expected;
};

void run(const char* name, const std::vector<poll_step>& steps, bool player_mode = false, bool submap = false) {
  // One object for the whole script: a new one for each step would take every held key for a new
  // press.
  keyboard_shortcuts k;
  held_keys keys;
  for (const poll_step& s : steps) {
    keys.down = s.keys;
    keys.ctrl_down = s.ctrl;
    keys.shift_down = s.shift;
    // The mode is fixed for the script. A returned toggle_player is only compared and never
    // carried out, so later steps still run in the mode given at the start.
    const shortcut_context c{.player_mode = player_mode, .submap_selected = submap, .now = s.at};
    EXPECT_EQ(k.poll(keys, c), s.expected) << name << " @" << s.at;
  }
}

TEST(KeyboardShortcuts, HeldKeysActOnEveryPollAndEdgesOncePerPress) {
  run("M alone clears on every poll; with Shift it does not",
      {{0, {Qt::Key_M}, false, false, {S::clear_map}},
       {0.1, {Qt::Key_M}, false, false, {S::clear_map}},
       {0.2, {Qt::Key_M}, false, true, {}}});
  // The poll at 0.2 has Z up with Ctrl still down, and that is enough to arm the next press. The
  // request to release Ctrl comes with the undo and not with every poll that sees Ctrl held.
  run("Ctrl+Z toggles the player and undoes once per press",
      {{0, {Qt::Key_Z}, true, false, {S::toggle_player, S::undo, S::release_ctrl_emulation}},
       {0.1, {Qt::Key_Z}, true, false, {}},
       {0.2, {}, true, false, {}},
       {0.3, {Qt::Key_Z}, true, false, {S::toggle_player, S::undo, S::release_ctrl_emulation}}});
  // The two actions watch different edges. Undo needs Z itself to go down under Ctrl, and Z was
  // already down at 0; the player toggles when the pair becomes complete, at 0.1.
  run("Z held before Ctrl comes down does not undo",
      {{0, {Qt::Key_Z}, false, false, {}}, {0.1, {Qt::Key_Z}, true, false, {S::toggle_player}}});
  run("Ctrl+Y redoes once per press",
      {{0, {Qt::Key_Y}, true, false, {S::redo, S::release_ctrl_emulation}}, {0.1, {Qt::Key_Y}, true, false, {}}});
  run("Escape acts while held",
      {{0, {Qt::Key_Escape}, false, false, {S::escape}}, {0.1, {Qt::Key_Escape}, false, false, {S::escape}}});
  // Several letters held together all act in one poll, and the release of Ctrl is asked for once,
  // at the end. M still clears with Ctrl down; of the two modifiers only Shift holds it back.
  run("Ctrl letters act while held",
      {{0, {Qt::Key_S, Qt::Key_W}, true, false, {S::stop_robot, S::screenshot, S::release_ctrl_emulation}},
       {0.1, {Qt::Key_P, Qt::Key_T, Qt::Key_M}, true, false,
        {S::clear_map, S::pause_movement, S::dots_timeout_enter, S::release_ctrl_emulation}}});
  run("Shift+P continues the robot", {{0, {Qt::Key_P}, false, true, {S::continue_movement}}});
  run("Ctrl+Shift+R opens the radio statistics while held, neither half alone",
      {{0, {Qt::Key_R}, true, true, {S::radio_statistics}},
       {0.1, {Qt::Key_R}, true, true, {S::radio_statistics}},
       {0.2, {Qt::Key_R}, false, true, {}},
       {0.3, {Qt::Key_R}, true, false, {}}});
  // The last press has Ctrl down and still freezes, with no request to release Ctrl.
  run("F12 freezes the oscilloscopes once per press",
      {{0, {Qt::Key_F12}, false, false, {S::oscilloscope_freeze}},
       {0.1, {Qt::Key_F12}, false, false, {}},
       {0.2, {}, false, false, {}},
       {0.3, {Qt::Key_F12}, true, false, {S::oscilloscope_freeze}}});
  run("Shift+B opens the self-test window, Ctrl+N restarts the assistant's cluster, both while held",
      {{0, {Qt::Key_B}, false, true, {S::selftest_window}},
       {0.1, {Qt::Key_B}, false, true, {S::selftest_window}},
       {0.2, {Qt::Key_B}, false, false, {}},
       {0.3, {Qt::Key_N}, true, false, {S::reactivate_cluster, S::release_ctrl_emulation}},
       {0.4, {Qt::Key_N}, false, false, {}}});
  // F4 and F6 held together at 0.5 give both units in one poll, so one key does not shut out
  // another.
  run("Shift+T and Shift+F2..F6 put a unit on the test bench on every poll while held, never without Shift",
      {{0, {Qt::Key_T}, false, true, {S::test_bench}},
       {0.1, {Qt::Key_T}, false, true, {S::test_bench}},
       {0.2, {Qt::Key_F2}, false, true, {S::test_modem}},
       {0.3, {Qt::Key_F3}, false, true, {S::test_robot}},
       {0.4, {Qt::Key_F3}, false, true, {S::test_robot}},
       {0.5, {Qt::Key_F4, Qt::Key_F6}, false, true, {S::test_lumetor, S::test_gravik_rx}},
       {0.6, {Qt::Key_F5}, false, true, {S::test_gravik_lumetor}},
       {0.7, {Qt::Key_F3, Qt::Key_T}, false, false, {}}});
  run("Ctrl+Space switches once per press",
      {{0, {Qt::Key_Space}, true, false, {S::full_map_switch, S::release_ctrl_emulation}},
       {0.1, {Qt::Key_Space}, true, false, {}},
       {0.2, {}, true, false, {}},
       {0.3, {Qt::Key_Space}, true, false, {S::full_map_switch, S::release_ctrl_emulation}}});
}

TEST(KeyboardShortcuts, PlayerArrowsStepThenRepeatAfterTheirDelay) {
  // Nothing at 0.2, a step at 0.41 once the delay is over, and another at 0.5, only 0.09 later:
  // after the delay the held key no longer waits it out again. The new presses at 0.7 act at once.
  run("Right held in player mode",
      {{0, {Qt::Key_Right}, false, false, {S::player_next_frame}},
       {0.2, {Qt::Key_Right}, false, false, {}},
       {0.41, {Qt::Key_Right}, false, false, {S::player_next_frame}},
       {0.5, {Qt::Key_Right}, false, false, {S::player_next_frame}},
       {0.6, {}, false, false, {}},
       {0.7, {Qt::Key_Down, Qt::Key_Up}, false, false, {S::player_previous_fix, S::player_next_fix}}},
      true);
  run("the arrows do nothing outside player mode", {{0, {Qt::Key_Left, Qt::Key_Right}, false, false, {}}});
}

TEST(KeyboardShortcuts, CtrlArrowsTurnTheSelectedSubmapAndRepeatAfterHalfASecond) {
  // 0.3 is short of the half second and 0.51 is past it. Down at 0.7 comes only 0.19 after the
  // last turn by Up and still acts at once, so a new key does not wait for the other's delay.
  const std::vector<poll_step> steps{
      {0, {Qt::Key_Up}, true, false, {S::rotate_submap_back, S::release_ctrl_emulation}},
      {0.3, {Qt::Key_Up}, true, false, {}},
      {0.51, {Qt::Key_Up}, true, false, {S::rotate_submap_back, S::release_ctrl_emulation}},
      {0.6, {}, true, false, {}},
      {0.7, {Qt::Key_Down}, true, false, {S::rotate_submap_on, S::release_ctrl_emulation}},
      {0.8, {Qt::Key_Down}, true, false, {}},
  };
  run("with a submap selected", steps, false, true);
  // With no submap to turn, the release of Ctrl is not asked for either.
  run("without a selected submap", {{0, {Qt::Key_Up}, true, false, {}}, {0.6, {Qt::Key_Down}, true, false, {}}});
}

TEST(KeyboardShortcuts, NothingWhileTheProgramIsInTheBackground) {
  keyboard_shortcuts k;
  held_keys keys;
  keys.front = false;
  keys.ctrl_down = true;
  keys.down = {Qt::Key_M, Qt::Key_Z, Qt::Key_Escape};
  // With Ctrl down each of these three keys would act in front, so an empty answer shows that the
  // background stops them and not a missing key.
  EXPECT_TRUE(k.poll(keys, {.foreground = false}).empty());
  // The oscilloscopes' freeze alone works in the background.
  keys.down.insert(Qt::Key_F12);
  // The same object is polled again with the earlier keys still down. F12 was up in the first
  // poll, so this counts as its press.
  EXPECT_EQ(k.poll(keys, {.foreground = false}), std::vector<shortcut>{shortcut::oscilloscope_freeze});
}

TEST(KeyboardShortcuts, ShiftAShowsTheBatteryTestWhileHeldAndShiftSpacePausesTheCalibrationOncePerPress) {
  run("Shift+A while held, A alone nothing",
      {{0, {Qt::Key_A}, false, true, {S::battery_test_window}},
       {0.1, {Qt::Key_A}, false, true, {S::battery_test_window}},
       {0.2, {Qt::Key_A}, false, false, {}}});
  // The edge belongs to the pair and not to Space: at 0.1 Space is already down and Shift
  // completes the press. Letting go of Shift alone at 0.5 arms it again, so 0.6 pauses although
  // Space never came up after 0.4.
  run("Space alone never pauses; a held Shift+Space pauses once; the next press again",
      {{0, {Qt::Key_Space}, false, false, {}},
       {0.1, {Qt::Key_Space}, false, true, {S::accel_calibration_pause}},
       {0.2, {Qt::Key_Space}, false, true, {}},
       {0.3, {}, false, true, {}},
       {0.4, {Qt::Key_Space}, false, true, {S::accel_calibration_pause}},
       {0.5, {Qt::Key_Space}, false, false, {}},
       {0.6, {Qt::Key_Space}, false, true, {S::accel_calibration_pause}}});
}

}  // namespace
}  // namespace vz
