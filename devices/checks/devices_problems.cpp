/*
 * Finds beacons whose settings stand out from their group. For each of three device groups, the
 * awake and fully identified beacons are collected, the median of each compared setting is taken,
 * and rows too far from it are flagged and coloured. A device with such a row, or with a firmware
 * version unlike the group's median, gets a consistency mark; its button is updated only when that
 * mark changes. Collecting also refreshes the modem counts and address texts kept in the device
 * list.
 */
#include "devices/checks/devices_problems.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/strings/short_text.h"
#include "devices/checks/check_helpers.h"
#include "devices/records/robots_list.h"

namespace vz {

using namespace checks;

namespace {

constexpr color_t kMismatchColour = 0x0158DC;

// One compared row: how to find it in a record, the tolerated distance from the median.
struct compared_row {
  tvodudoduz_parameter* (*row)(trobot_vodudoduz_parameters&);
  double (*value)(trobot_vodudoduz_parameters&);
  double tolerance;
  // Rows marked always are compared in each group; the other two conditions let compare_group
  // leave a row out.
  enum { always, amplifier_test, newer_family_test } condition;
};

// Taking the member pointer as a template argument makes a separate plain function for each row,
// which is what the table's function pointers need.
template <auto Member>
tvodudoduz_parameter* row_of(trobot_vodudoduz_parameters& d) {
  return d.rows.*Member;
}
// A missing row reads as 0.0, so a value can be taken from each member without a null check.
template <auto Member>
double value_of(trobot_vodudoduz_parameters& d) {
  return d.rows.*Member ? double((d.rows.*Member)->value()) : 0.0;
}
template <auto Member>
constexpr compared_row compared(double tolerance, decltype(compared_row::condition) c = compared_row::always) {
  return {&row_of<Member>, &value_of<Member>, tolerance, c};
}

// The distance must exceed the tolerance to count. For whole numbers, 0.5 therefore allows no
// difference and 1.0 allows a difference of one.
constexpr compared_row kRows[] = {
    compared<&tdevice_rows::receiver_amplifier>(0.5, compared_row::amplifier_test),
    compared<&tdevice_rows::mode_of_work>(0.5),
    compared<&tdevice_rows::analog_power>(0.5),
    compared<&tdevice_rows::power_after_transmission>(0.5),
    compared<&tdevice_rows::duty>(1.0),
    compared<&tdevice_rows::number_of_periods>(1.0),
    compared<&tdevice_rows::signal_detection>(0.5, compared_row::newer_family_test),
};
constexpr size_t kRowCount = std::size(kRows);

// Keeps the mark as it was before the comparison clears it, so that a change can be noticed
// afterwards.
struct member {
  trobot_vodudoduz_parameters* device;
  int32_t state_before;
};

// The upper middle of the sorted values; kNoMedian for none.
double median_of(std::vector<double>& values) {
  if (values.empty()) return kNoMedian;
  for (size_t i = 1; i < values.size(); ++i)  // insertion sort: groups are small
    for (size_t j = i; j > 0 && values[j - 1] > values[j]; --j) std::swap(values[j - 1], values[j]);
  // Four values 1, 2, 3, 9 give index 2, so the median is 3. The caller's vector is left sorted.
  return values[values.size() / 2];
}

bool in_group(const trobot_vodudoduz_parameters& d, int kind) {
  switch (kind) {
    case 0: return !device_type_is_new_gen(d.type_code, d.variant);
    case 1: return device_type_is_rx_family(d.type_code);
    default: return device_type_is_lumetor_family(d.type_code, d.variant);
  }
}

// Addresses 5 and 7 give "n5, n7".
void add_to_list_text(std::string& text, int32_t address) {
  text = cut_text(text + (text.empty() ? "n" : ", n") + std::to_string(address));
}

std::vector<member> collect_group(trobots_list& list, int kind) {
  std::vector<member> group;
  // The counts and texts start from nothing on each call; without this, the three calls per check
  // would add up. They do not depend on kind, so each call arrives at them by the same rules.
  list.nia_modem_count = list.ia_modem_count = 0;
  list.ia_list_text.clear();
  list.nia_list_text.clear();
  trobot_vodudoduz_parameters* d0 = list.device0();
  if (d0) {
    if (d0->ia_flag) {
      ++list.ia_modem_count;
      list.modem_kind_text = "IA modem";
    } else {
      ++list.nia_modem_count;
      list.modem_kind_text = "NIA modem";
    }
  }
  // Address 0 was counted above, so the walk starts at 1.
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    trobot_vodudoduz_parameters* d = list.device_record(a);
    if (!d || !d->active || d->sleeping || is_ext_unit(d) || !d->init_confirmed()) continue;
    if (d->ia_flag) {
      ++list.ia_modem_count;
      add_to_list_text(list.ia_list_text, d->radio_address);
    } else {
      ++list.nia_modem_count;
      add_to_list_text(list.nia_list_text, d->radio_address);
    }
    // The modem counts take in devices that fail this test; only comparing needs two state answers
    // and finished identification reads.
    if (d->state_answer_count >= 2 && !d->identification_reads_pending() && is_beacon(*d) && in_group(*d, kind))
      group.push_back({d, d->consistency_mark});
  }
  return group;
}

void compare_group(trobots_list& list, std::vector<member>& group, mismatch_window& window) {
  bool amplifier_ok = true, newer_ok = true;
  for (const member& m : group) {
    if (device_type_is_new_gen(m.device->type_code, m.device->variant)) {
      amplifier_ok = newer_ok = false;
      break;
    }
    if (row_value(m.device->rows.amplification) != 0) {
      amplifier_ok = false;
      break;
    }
  }
  std::array<double, kRowCount> medians{};
  std::vector<double> values;
  values.reserve(group.size());
  for (size_t r = 0; r < kRowCount; ++r) {
    // kNoMedian stays for a row that is left out, and the marking loop below then passes over it.
    medians[r] = kNoMedian;
    if ((kRows[r].condition == compared_row::amplifier_test && !amplifier_ok) ||
        (kRows[r].condition == compared_row::newer_family_test && !newer_ok))
      continue;
    values.clear();
    for (const member& m : group) values.push_back(kRows[r].value(*m.device));
    medians[r] = median_of(values);
  }
  values.clear();
  for (const member& m : group) values.push_back(m.device->firmware_version_number());
  const double version_median = median_of(values);

  for (member& m : group) {
    trobot_vodudoduz_parameters& d = *m.device;
    d.consistency_mark = 0;
    for (size_t r = 0; r < kRowCount; ++r) {
      if (medians[r] == kNoMedian) continue;
      tvodudoduz_parameter* row = kRows[r].row(d);
      if (!row) continue;
      // A row that does not apply loses its flag and colour, so a mark from an earlier check does
      // not linger.
      if (row->not_applicable) {
        row->mismatch = false;
        row->custom_colour = 0;
        continue;
      }
      // With a median of 50 and a tolerance of 1.0, 51 passes and 52 is marked.
      row->mismatch = std::fabs(kRows[r].value(d) - medians[r]) > kRows[r].tolerance;
      row->custom_colour = row->mismatch ? kMismatchColour : 0;
      if (row->mismatch) d.consistency_mark = 1;
    }
    if (version_median != kNoMedian) {
      // Versions must match exactly; rounding turns the median from a double back into a whole
      // number.
      const bool differs = d.firmware_version_number() != std::lround(version_median);
      if (d.rows.firmware_version) d.rows.firmware_version->mismatch = differs;
      if (differs) d.consistency_mark = 1;
    }
    // The window is told only if the changed device is the selected one.
    if (d.consistency_mark != m.state_before) {
      d.update_button();
      if (list.selected_device() == &d) window.report_parameter_mismatch();
    }
  }
}

}  // namespace

void check_devices_problems(trobots_list& list, mismatch_window& window) {
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<member> group = collect_group(list, kind);
    compare_group(list, group, window);
  }
}

// Returns the pointer itself by reference, so a caller can direct it to another window; until then
// it points to a shared default object and is not null.
mismatch_window*& mismatch_window_link() {
  static mismatch_window* link = &shared_stand_in<mismatch_window_stand_in>();
  return link;
}

}  // namespace vz
