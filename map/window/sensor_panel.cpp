/*
 * Turns a press at map coordinates into a changed copy of the device's switches, plus flags
 * telling the caller what to carry out. sensor_panel_press tests the hide cell first, then the
 * other label cells, the channel switches, the receiver-mode cell and last the role cell; a cell
 * that takes the press keeps it from the later ones. Decisions read the device as passed in, while
 * edits go to the result's after copy. Hit cells come from panel_geometry, so its width and
 * channel count must match what is on screen.
 */
#include "map/window/sensor_panel.h"

namespace vz {

bool works_as_receiver(const sensor_device& d) { return d.new_gen && (!d.role_switchable || d.role == 1); }

int sensor_channels(const sensor_device& d) { return d.five_channels && !works_as_receiver(d) ? 5 : 4; }

// Without Ctrl the steps from 0 are 5, 7, 4 and back to 0. A device already in 1, 2 or 3 still
// finds its place in the cycle and moves on from there, so 2 goes to 4.
int next_rx_mode(int mode, bool ctrl) {
  static constexpr int kCycle[] = {0, 1, 5, 7, 2, 3, 4};
  int i = 0;
  while (i < 7 && kCycle[i] != mode) ++i;
  if (i == 7) return 0;  // 6 and anything unknown go to 0
  // Ends in every case, because 0, 4, 5 and 7 are accepted with or without Ctrl.
  for (;;) {
    i = (i + 1) % 7;
    const int m = kCycle[i];
    if (ctrl || (m != 1 && m != 2 && m != 3)) return m;
  }
}

// Columns count from the panel's left edge, which sits 10 pixels plus the panel width in from the
// right. With width 1000 and 4 channels, column 0 starts at 810 and the label column, numbered
// channels and twice as wide, covers 930 to 990.
cell_rect panel_geometry::cell(int column, int row) const {
  cell_rect r;
  r.left = column * 30 + width - panel_width() - 10;
  r.top = row * 20 + 10;
  r.right = r.left + (column == channels ? 60 : 30);
  r.bottom = r.top + 20;
  return r;
}

cell_rect panel_geometry::mode_cell() const {
  cell_rect r = cell(0, 2);
  r.right = r.left + 120;
  return r;
}

std::string tx_sensors_text(const sensor_device& d, int channels) {
  std::string t;
  for (int c = 0; c < channels; ++c) t += d.normal[size_t(c)] ? '1' : '0';
  t += '-';
  for (int c = 0; c < channels; ++c) t += d.frozen[size_t(c)] ? '1' : '0';
  return t;
}

std::string mic_sensors_text(const sensor_device& d) {
  std::string t;
  for (bool on : d.rx_channel) t += on ? '1' : '0';
  return t + "(" + std::to_string(d.rx_mode) + ")";
}

namespace {

void one_hot(sensor_device& d, int c) {
  for (int i = 0; i < 4; ++i) d.rx_channel[size_t(i)] = i == c;
}

// The channel column under the point in one of the rows; none outside.
std::optional<int> channel_at(const panel_geometry& g, int channels, int row, int x, int y) {
  for (int c = 0; c < channels; ++c)
    if (g.cell(c, row).holds(x, y)) return c;
  return std::nullopt;
}

// The press reads the header label as the hide switch even while the panel is hidden, so it can be
// opened again; the head cells need the full panel and an active, awake device.
sensor_press_result multi_head_press(const sensor_device& d, const panel_geometry& g, const sensor_press_input& in) {
  sensor_press_result r;
  r.after = d;
  if (g.cell(g.channels, 0).holds(in.x, in.y)) {
    r.toggle_hide_heads = true;
    return r;
  }
  if (!in.full_panel_drawn || in.hide_heads || !d.active || d.sleeping) return r;
  if (auto h = channel_at(g, 4, 1, in.x, in.y)) {
    // Flips one bit per head: mask 1 with a press on column 2 gives 5.
    r.after.head_mask = uint8_t(d.head_mask ^ (1u << *h));
    r.heads_changed = r.used = r.click_taken = true;
  }
  return r;
}

}  // namespace

sensor_press_result sensor_panel_press(const sensor_device& d, int map_width, const sensor_press_input& in) {
  sensor_press_result r;
  r.after = d;
  if (!d.exists) return r;
  const int k = sensor_channels(d);
  const panel_geometry g{map_width, k};
  if (d.multi_head) return multi_head_press(d, g, in);
  const int x = in.x, y = in.y;

  if (g.cell(k, 0).holds(x, y)) {
    r.toggle_hide_sensors = r.click_taken = true;
    return r;
  }
  // Placed after the hide cell, so that cell works even for a sleeping or unidentified device.
  if (!in.full_panel_drawn || in.hide_sensors || !d.identified || d.sleeping || d.tx_only) return r;
  // The label cells swallow the click but leave used false and change nothing.
  for (int row = 0; row < 3; ++row)
    if (g.cell(k, row).holds(x, y)) {
      r.click_taken = true;
      return r;
    }

  sensor_device& a = r.after;
  const auto changed = [&](int ticks) {
    r.changed = true;
    r.countdown_ticks = ticks;
  };
  if (!works_as_receiver(d)) {
    // In this mode the third row switches the toggle row instead of the frozen switches, and the
    // header row takes the press without changing anything.
    const bool toggle_mode = d.new_gen && d.toggle_row;
    std::optional<int> hit_row, hit_channel;
    for (int row = 0; row < 3 && !hit_row; ++row)
      if (auto c = channel_at(g, k, row, x, y)) hit_row = row, hit_channel = c;
    if (hit_row) {
      r.used = r.click_taken = true;
      const size_t c = size_t(*hit_channel);
      bool recorded = true;
      if (*hit_row == 0) {
        if (toggle_mode) {
          recorded = false;
        } else {
          a.normal[c] = !d.normal[c];
          // The header press sets both switches of the channel to the same new value: normal off
          // and frozen on becomes on and on.
          a.frozen[c] = a.normal[c];
        }
      } else if (*hit_row == 1) {
        a.normal[c] = !d.normal[c];
      } else if (toggle_mode || (d.new_gen && in.ctrl)) {
        a.toggle_row = !d.toggle_row;
        r.toggle_row_changed = true;
      } else {
        a.frozen[c] = !d.frozen[c];
      }
      if (recorded) {
        changed(10);
        r.log = sensor_press_result::logged::tx_sensors;
        r.log_text = tx_sensors_text(a, k);
      }
      return r;
    }
  } else {
    const int first_shortcut = d.basic_variant ? 2 : 1, second_shortcut = d.basic_variant ? 3 : 2;
    // Row 0 and row 1 address the same four channels; mode 6 and the Ctrl shortcuts look at row 1
    // only.
    std::optional<int> row0 = channel_at(g, 4, 0, x, y), row1 = channel_at(g, 4, 1, x, y);
    const bool in_channels = row0 || row1;
    if (in_channels) r.used = r.click_taken = true;
    bool record = false;
    // Mode 6 is left for mode 4 by a plain press on a row 1 channel; with Ctrl it stays in 6 and
    // the two shortcut columns choose among four one-hot options.
    if (d.rx_mode == 6 && row1) {
      if (!in.ctrl) {
        one_hot(a, *row1);
        a.rx_mode = 4;
        r.stamp_mode_change = true;
        changed(20);
        record = true;
      } else if (*row1 == first_shortcut || *row1 == second_shortcut) {
        // The first shortcut alternates between options 0 and 1, the second between 2 and 3. With
        // channel 0 on, the first gives 1; pressed again, it gives 0.
        const int option = *row1 == first_shortcut ? (d.rx_channel[0] ? 1 : 0) : (d.rx_channel[3] ? 2 : 3);
        one_hot(a, option);
        r.stamp_mode_change = true;
        changed(20);
        record = true;
      }
    } else if (d.rx_mode == 0 && in_channels) {
      const size_t c = size_t(row0 ? *row0 : *row1);
      a.rx_channel[c] = !d.rx_channel[c];
      changed(10);
      record = true;
    } else if (d.rx_mode == 4 && in_channels) {
      if (in.ctrl && row1 && (*row1 == first_shortcut || *row1 == second_shortcut)) {
        a.rx_mode = 6;
        one_hot(a, *row1 == first_shortcut ? 0 : 2);
        r.stamp_mode_change = true;
        changed(20);
      } else {
        // Mode 4 holds a single channel, so a press moves the selection rather than toggling it.
        one_hot(a, row0 ? *row0 : *row1);
        changed(10);
      }
      return r;
    }
    if (!in_channels && g.mode_cell().holds(x, y)) {
      r.used = r.click_taken = true;
      a.rx_mode = next_rx_mode(d.rx_mode, in.ctrl);
      if (a.rx_mode == 4) {
        // Entering mode 4 reduces the selection to its lowest channel that is on, or channel 0
        // when none is: 0110 becomes 0100.
        int keep = 0;
        for (int c = 0; c < 4; ++c)
          if (d.rx_channel[size_t(c)]) {
            keep = c;
            break;
          }
        one_hot(a, keep);
      }
      r.stamp_mode_change = r.refresh_rx_windows = true;
      changed(20);
      record = true;
    }
    if (record) {
      r.log = sensor_press_result::logged::mic_sensors;
      // Built from the edited copy, so the line shows the state after the press.
      r.log_text = mic_sensors_text(a);
    }
    if (r.used) return r;
  }

  if (in.interface_mode != 0 && g.role_cell().holds(x, y)) {
    r.used = r.click_taken = true;
    if (d.role_switchable) {
      a.role = d.role == 0 ? 1 : 0;
      r.role_changed = true;
    } else if (d.rx_only) {
      // The role is forced to receiver, but role_changed is raised only if it was something else;
      // the message appears either way.
      a.role = 1;
      r.role_changed = d.role != 1;
      r.message = "Beacon is RX only. Can't switch to TX";
    }
  }
  return r;
}

}  // namespace vz
