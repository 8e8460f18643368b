#include "map/window/keyboard_shortcuts.h"

#include <qnamespace.h>

namespace vz {

namespace {

// True once per press: the key is down now and was not at the previous poll.
bool edge(bool down, bool& latch) {
  const bool fired = down && !latch;
  latch = down;
  return fired;
}

}  // namespace

std::vector<shortcut> keyboard_shortcuts::poll(key_state_source& keys, const shortcut_context& c) {
  std::vector<shortcut> out;
  const auto down = [&](int key) { return keys.key_down(key); };
  // The oscilloscopes' freeze works while another program has the foreground, so that a
  // signal can be held while the operator looks elsewhere.
  if (edge(down(Qt::Key_F12), f12_latch_)) out.push_back(shortcut::oscilloscope_freeze);
  // A key held while the program lost the foreground stops acting at once.
  if (!c.foreground) return out;
  const bool ctrl = keys.ctrl(), shift = keys.shift(), alt = keys.alt();
  if (edge(shift && down(Qt::Key_Space), shift_space_latch_)) out.push_back(shortcut::accel_calibration_pause);

  if (c.player_mode) {
    // Down, Left, Right, Up: previous fix, previous frame, next frame, next fix; a held key
    // steps once, waits, then steps on every poll.
    static constexpr int kKeys[4] = {Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up};
    static constexpr shortcut kActs[4] = {shortcut::player_previous_fix, shortcut::player_previous_frame,
                                          shortcut::player_next_frame, shortcut::player_next_fix};
    for (size_t i = 0; i < 4; ++i) {
      if (!down(kKeys[i])) {
        player_down_[i] = false;
        continue;
      }
      if (!player_down_[i]) {
        player_down_[i] = true;
        player_time_[i] = c.now;
        out.push_back(kActs[i]);
      } else if (c.now - player_time_[i] > kPlayerRepeat) {
        out.push_back(kActs[i]);
      }
    }
  }
  // The chord is tested before the Ctrl shortcuts, so Ctrl+Z both toggles the player and
  // undoes.
  if (edge(ctrl && down(Qt::Key_Z), chord_latch_)) out.push_back(shortcut::toggle_player);
  if (down(Qt::Key_Escape)) out.push_back(shortcut::escape);
  if (shift && ctrl && down(Qt::Key_R)) out.push_back(shortcut::radio_statistics);
  if (shift && down(Qt::Key_P)) out.push_back(shortcut::continue_movement);
  if (shift) {
    if (down(Qt::Key_T)) out.push_back(shortcut::test_bench);
    static constexpr int kTestKeys[5] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6};
    static constexpr shortcut kTestActs[5] = {shortcut::test_modem, shortcut::test_robot, shortcut::test_lumetor,
                                              shortcut::test_gravik_lumetor, shortcut::test_gravik_rx};
    for (size_t i = 0; i < 5; ++i)
      if (down(kTestKeys[i])) out.push_back(kTestActs[i]);
  }
  if (shift && down(Qt::Key_B)) out.push_back(shortcut::selftest_window);
  if (shift && down(Qt::Key_A)) out.push_back(shortcut::battery_test_window);
  if (down(Qt::Key_M) && !ctrl && !shift && !alt && !down(Qt::Key_Meta)) out.push_back(shortcut::clear_map);

  if (!ctrl) {
    // The latches follow the keys even while Ctrl is up, so a press that began without Ctrl
    // does not fire when Ctrl comes down later.
    undo_latch_ = down(Qt::Key_Z);
    redo_latch_ = down(Qt::Key_Y);
    space_latch_ = down(Qt::Key_Space);
    rotate_idle_ = true;
    return out;
  }
  const size_t before = out.size();
  if (down(Qt::Key_M)) out.push_back(shortcut::clear_map);
  if (down(Qt::Key_N)) out.push_back(shortcut::reactivate_cluster);
  if (down(Qt::Key_S)) out.push_back(shortcut::stop_robot);
  if (down(Qt::Key_P)) out.push_back(shortcut::pause_movement);
  if (down(Qt::Key_T)) out.push_back(shortcut::dots_timeout_enter);
  if (down(Qt::Key_W)) out.push_back(shortcut::screenshot);
  if (edge(down(Qt::Key_Z), undo_latch_)) out.push_back(shortcut::undo);
  if (edge(down(Qt::Key_Y), redo_latch_)) out.push_back(shortcut::redo);
  if (c.submap_selected) {
    const bool up = down(Qt::Key_Up), dn = down(Qt::Key_Down);
    if (!up && !dn) {
      rotate_idle_ = true;
    } else {
      bool act = false;
      if (rotate_idle_) {
        rotate_idle_ = false;
        rotate_time_ = c.now;
        act = true;
      } else {
        act = c.now - rotate_time_ > kRotateRepeat;
      }
      if (act) out.push_back(up ? shortcut::rotate_submap_back : shortcut::rotate_submap_on);
    }
  }
  if (edge(down(Qt::Key_Space), space_latch_)) out.push_back(shortcut::full_map_switch);
  if (out.size() > before) out.push_back(shortcut::release_ctrl_emulation);
  return out;
}

}  // namespace vz
