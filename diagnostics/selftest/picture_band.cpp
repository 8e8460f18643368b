/*
 * Collects the band's texts with their positions and lays out its units column. put appends a text
 * and returns its right edge, and put_units_column uses those edges to place signal strengths and
 * CPU ids just right of the widest firmware text. It then continues below the taller of the two
 * blocks with the program version, the health of the subject and the date. Line numbers are
 * counted while the texts are put, so the order of the calls decides the layout.
 */
#include "diagnostics/selftest/picture_band.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/data_folders.h"
#include "base/util/text_format.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "diagnostics/selftest/selftest_pictures.h"

namespace vz {

// Nothing is replaced or checked for overlap: a second text at the same place is kept beside the
// first.
int32_t picture_band::put(int32_t x, int32_t line, const std::string& text, picture_look look) {
  texts_.push_back({x, line, text, look});
  return x + measure_.width(text);
}

std::string picture_band::line_text(int32_t line, int32_t from_x) const {
  std::vector<const picture_text*> on_line;
  for (const picture_text& t : texts_)
    if (t.line == line && t.x >= from_x) on_line.push_back(&t);
  // Texts may have been put in another order than they stand: "a" at 310 and then "b" at 160 read
  // "b|a". The stable sort keeps texts with the same x in the order they were put.
  std::stable_sort(on_line.begin(), on_line.end(), [](auto* a, auto* b) { return a->x < b->x; });
  std::string out;
  for (const picture_text* t : on_line) out += (out.empty() ? "" : "|") + t->text;
  return out;
}

void put_channel_item(picture_band& band, int32_t x, int32_t line, const std::string& name, bool enabled) {
  band.put(x, line, name + "= " + (enabled ? "Enabled" : "Disabled"),
           enabled ? picture_look::enabled : picture_look::plain);
}

// Without an RSSI row the text stays empty, which the caller takes as nothing to draw. A negative
// raw value means no reading and is bad whatever the judge says. The shown number is cut toward
// zero, so 71.9 reads 71, while the judge gets the uncut value.
picture_text strength_text(const trobot_vodudoduz_parameters& unit, const trobot_vodudoduz_parameters& judge) {
  picture_text t;
  if (!unit.rows.rssi) return t;
  const bool no_value = unit.raw_rssi < 0;
  const double value = unit.rows.rssi->value();
  t.text = unit.rows.rssi->caption() + "= " + (no_value ? std::string("n/d ") : std::to_string(int32_t(value)));
  t.look = no_value || judge.rssi_value_is_weak(value) ? picture_look::bad : picture_look::plain;
  return t;
}

void put_units_column(picture_band& band, const units_column& c) {
  const int32_t x0 = kUnitsColumn;
  // Measured on a sample label, so that the firmware texts start at one x whatever the length of
  // each unit's own label.
  const int32_t value_x = x0 + band.width("N000 (transmitter):  ");
  const trobot_vodudoduz_parameters* first = c.units.empty() ? nullptr : c.units.front().device;
  int32_t line = 0;
  int32_t widest = 0;
  for (const band_unit& u : c.units) {
    band.put(x0, line, u.label);
    // A unit without a device still takes its line, with the label alone.
    if (u.device)
      widest = std::max(widest, band.put(value_x, line, " " + pad_right(firmware_version_status_text(*u.device), 24)));
    ++line;
  }
  if (c.modem) {
    band.put(x0, line, device_button_caption(*c.modem) + ": ");
    if (c.modem_is_unit) {
      widest = std::max(widest, band.put(value_x, line, " n/a"));
    } else {
      const std::string modem_version = firmware_version_status_text(*c.modem);
      // With no first unit to compare with, the modem's version is not marked.
      const bool differs = first && modem_version != firmware_version_status_text(*first);
      widest = std::max(widest, band.put(value_x, line, " " + pad_right(modem_version, 24),
                                         differs ? picture_look::bad : picture_look::plain));
    }
    ++line;
  }

  // Signal strength and CPU id, beside the firmware lines.
  const int32_t sx = widest + 6;
  // Counts from the top again, apart from line, because this block stands beside the firmware
  // lines. Each entry takes two lines, strength above CPU id, and a null device leaves both blank.
  int32_t sline = 0;
  for (const band_unit& u : c.strengths) {
    if (u.device) {
      // The modem has no family of its own to judge its signal by: the unit under test's.
      const bool judge_by_subject = u.device == c.modem && c.subject;
      const picture_text s = strength_text(*u.device, judge_by_subject ? *c.subject : *u.device);
      if (!s.text.empty()) band.put(sx, sline, s.text, s.look);
      band.put(sx, sline + 1, "    CPU ID= " + uid_short_hex(u.device->cpu_id.data()) + u.tag);
    }
    sline += 2;
  }

  line = std::max(line, sline) + 1;
  const trobot_vodudoduz_parameters* d = c.subject;
  band.put(x0, line, "Vodudoduz:");
  band.put(value_x + 4, line, "v" + c.program_version);
  if (d) {
    const tradio_set_rows* radio = d->rows.radio_rows[0];
    const std::string mhz = radio && radio->fcarrier ? float_to_text(radio->fcarrier->value(), 3, false) : "n/a";
    const std::string profile = d->rows.radio_profile ? d->rows.radio_profile->value_text() : "n/a";
    band.put(x0, ++line, "Radio frequency= " + mhz + " MHz,  Profile= " + profile);
    // Moves the shared line counter on before it writes, so each call fills the next line.
    auto health = [&](const std::string& name, const std::string& value, bool bad) {
      band.put(x0, ++line, name);
      band.put(value_x + 40, line, value, bad ? picture_look::bad : picture_look::plain);
    };
    health("Accel./Magnetometerer: ", d->accel_magnetometer_missing() ? "not detected" : "OK",
           d->accel_magnetometer_missing());
    health("Gyroscope: ", d->gyroscope_missing() ? "not detected" : "OK", d->gyroscope_missing());
    health("Quartz: ", quartz_text(d->hardware_error_bits), d->hardware_error_bits & 3);
    // A missing voltage row counts as 0 V, which is below the allowed range of battery and CPU
    // supply alike, so its line is marked bad.
    const double battery = d->rows.supply_voltage ? d->rows.supply_voltage->value() : 0;
    const double cpu_supply = d->rows.power_voltage_3v3 ? d->rows.power_voltage_3v3->value() : 0;
    health("Battery voltage: ", float_to_text(battery, 3, false),
           battery_voltage_out_of_range(device_type_is_gravik_lumetor(d->type_code), battery, cpu_supply,
                                        c.wide_supply_max));
    health("CPU supply voltage: ", float_to_text(cpu_supply, 3, false), cpu_supply_out_of_range(cpu_supply));
  }
  band.put(x0, ++line, "Date/time: " + c.date_time);
}

// "a/b" becomes "a/b/", and a folder that already ends in a slash stays as it is. An empty result
// stays empty, since a slash added to it would name the root.
std::string picture_folder(const std::string& bench_folder) {
  std::string folder = bench_folder.empty() ? oscilloscope_folder() : bench_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace vz
