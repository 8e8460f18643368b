// The text lines beside a device icon: name, coordinates, radio level and supply voltage
// with the age of the last report, markers, the heading angle, and the number on the icon.
#include <cmath>
#include <string>

#include "base/settings/global_params.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "map/view/device_item.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr int32_t kImuSensorCode = 47;
// A signal level below this, and a supply voltage at or below the other, is bad.
constexpr int32_t kRssiBadBelow = -84;
constexpr int32_t kVccBadAtMost = 3500;
// A report older than this gets its age written.
constexpr int64_t kReportAgeShownAfter = 60;
constexpr int kLineStep = 10;

enum beacons_view : int32_t {
  kViewNormal = 0,
  kViewTelemetry = 1,
  kViewExtended = 2,
  kViewNoImu = 3,
  kViewNoLocation = 4,
  kViewSmall = 5,
};

// A bad value blinks: red for 1 s, black for 0.5 s.
color_t blink_colour(bool bad) {
  if (!bad) return kColourBlack;
  // The clock is counted in half-second ticks, taken modulo 3. At 10.5 s and 11 s the ticks are 21
  // and 22, phases 0 and 1, so red; at 10 s tick 20 gives phase 2, black. The phase comes from the
  // clock alone, so bad values blink in step.
  const int64_t phase = int64_t(std::llround(mono_now() * 2)) % 3;
  return phase == 0 || phase == 1 ? kColourRed : kColourBlack;
}

}  // namespace

// Stamps the values with the current time. draw_labels reads a telemetry_time of 0 as no report
// yet and writes both values as unknown.
void tdrawitem_ultrasound_beacon_calc::set_telemetry(uint16_t vcc_mv, int8_t rssi_dbm) {
  telemetry_vcc_mv = vcc_mv;
  telemetry_rssi = rssi_dbm;
  telemetry_time = mono_now();
}

void tdrawitem_ultrasound_beacon_calc::label_line_text(map_canvas& canvas, int draw_mode, int x, int y, int dx,
                                                       int dy, const std::string& text, color_t colour) {
  // Other draw modes paint nothing, but draw_labels still advances label_line, so the line
  // positions do not depend on the mode.
  if (draw_mode != 0) return;
  if (label_dim_factor > 0 && owner())
    colour = color_blend(owner()->links().window->background_colour(), colour, label_dim_factor);
  canvas.buf.text_out(x + dx, y + dy, text, colour, kTextCentred, true, true, false, false);
}

// Differs from label_line_text in the last two text_out arguments. The dimming against the window
// background is the same in both, so change them together.
void tdrawitem_ultrasound_beacon_calc::label_bold_text(map_canvas& canvas, int draw_mode, int x, int y, int dx,
                                                       int dy, const std::string& text, color_t colour) {
  if (draw_mode != 0) return;
  if (label_dim_factor > 0 && owner())
    colour = color_blend(owner()->links().window->background_colour(), colour, label_dim_factor);
  canvas.buf.text_out(x + dx, y + dy, text, colour, kTextCentred, true, true, true, true);
}

// An early return here leaves label_line at its previous value and also skips the number on the
// icon, which is drawn by the last call.
void tdrawitem_ultrasound_beacon_calc::draw_labels(map_canvas& canvas, int draw_mode, const map_device_state& dev) {
  if (!owner() || dev.type_code == kImuSensorCode || dev.imu_drawing) return;
  map_view_links& links = owner()->links();
  const int32_t view = gparams().beacons_view_mode;
  const pixel_point px = canvas.world_to_pixel(get_position());
  // The stack restarts on each pass: 25 pixels from the item's position, or 15 in the small view,
  // where the icon is halved. Three lines at 25, 35 and 45 leave label_line at 55, and
  // draw_admin_telemetry continues from there.
  label_line = view > kViewNoLocation ? 15 : 25;
  auto line = [&](const std::string& text, color_t colour) {
    label_line_text(canvas, draw_mode, px.x, px.y, 0, label_line, text, colour);
    label_line += kLineStep;
  };
  if (dev.rovik && !dev.name.empty()) line(dev.name, kColourBlack);
  if (view < kViewNoLocation) {
    if (view != kViewTelemetry) {
      const int decimals = links.draw_rules->highres_mode() ? 3 : 2;
      const color_t colour = dev.rovik && dev.coordinates_blue ? kColourBlue : kColourBlack;
      const tvector_3d p = get_position();
      line("X=" + float_to_text(p.x, decimals, false), colour);
      line("Y=" + float_to_text(p.y, decimals, false), colour);
      line("Z=" + float_to_text(p.z, decimals, false), colour);
    }
    if (view == kViewTelemetry || view == kViewExtended) {
      // Here the values are the ones set_telemetry stored in this item. The other branch takes
      // them from the device record, which has a separate known flag for the level and for the
      // voltage.
      if (links.draw_rules->tarnex_system()) {
        if (telemetry_time != 0) {
          line("RSSI=" + std::to_string(telemetry_rssi) + " dBm", blink_colour(telemetry_rssi < kRssiBadBelow));
          line("VCC=" + float_to_text(telemetry_vcc_mv / 1000.0, 3, false) + " V",
               blink_colour(telemetry_vcc_mv <= kVccBadAtMost));
          // Rounded to whole seconds before the test: 60.4 s becomes 60 and writes nothing, 60.5 s
          // becomes 61 and is written. Both times must come from the same clock.
          const int64_t age = std::llround(owner()->frame_time - telemetry_time);
          if (age > kReportAgeShownAfter) line("From upd:" + std::to_string(age) + " s", kColourBlack);
        } else {
          line("RSSI=unknown", kColourBlack);
          line("VCC=unknown", kColourBlack);
        }
      } else {
        if (dev.rssi_known)
          line("RSSI=" + std::to_string(dev.rssi_dbm) + " dBm", blink_colour(dev.rssi_dbm < kRssiBadBelow));
        else
          line("RSSI=unknown", kColourBlack);
        // The record holds volts while the limit is in millivolts. Rounding first keeps float
        // noise from deciding: 3.5004 V gives 3500 and counts as bad, 3.501 V does not.
        if (dev.vcc_known)
          line("VCC=" + float_to_text(dev.vcc_v, 3, false) + " V",
               blink_colour(std::lround(dev.vcc_v * 1000) <= kVccBadAtMost));
        else
          line("VCC=unknown", kColourBlack);
        if (dev.time_row_age_s > kReportAgeShownAfter)
          line("From upd:" + std::to_string(dev.time_row_age_s) + " s", kColourBlack);
      }
    }
  }
  // The two view tests leave the normal and extended views.
  if (view < kViewNoImu && view != kViewTelemetry && dev.rovik && dev.imu_state_ok &&
      !links.draw_rules->serial_stream_active())
    line("IMU", kColourBlack);
  // No view test here, so the angle is written even in the small view, where the coordinates are
  // left out.
  if (dev.rovik && (dev.location_mode == 1 || heading_state() >= 2) && gparams().paired_beacon_angle_visible2)
    line("Ang=" + float_to_text(heading, 1, false), kColourBlack);
  if (view < kViewNoImu && !dev.rovik && dev.role_flag && dev.tdma_slots > 1)
    line("TDMA=" + std::to_string(dev.tdma_slot) + "/" + std::to_string(dev.tdma_slots), kColourBlack);
  if (view < kViewNoImu && !dev.rovik && is_helper_beacon) line("Helper", kColourBlack);
  draw_device_number(canvas, draw_mode, px.x, px.y, dev);
}

void tdrawitem_ultrasound_beacon_calc::draw_device_number(map_canvas& canvas, int draw_mode, int x, int y,
                                                          const map_device_state& dev) {
  if (gparams().beacons_view_mode >= kViewSmall) return;
  std::string text = std::to_string(address());
  // With several channels the key becomes a letter counted from 'a': address 7 with key 1 reads
  // "7b".
  if (dev.channel_count > 1) text += char('a' + key());
  color_t colour = kColourBlack;
  if (!dev.sleeping) {
    // This is the colour left by the last icon painted, whichever device it belonged to, so this
    // device's icon must be painted just before its labels. A channel sum up to 255 counts as
    // dark: 0xFF0000 gives 255 and gets light text, 0xFF9000 gives 399 and gets dark text.
    const color_t body = device_painters().state.last_icon_colour;
    const bool dark = int(red_of(body)) + green_of(body) + blue_of(body) <= 255;
    colour = dark ? (dev.selected ? 0xFFFFFF : 0xFFD0D0) : (dev.selected ? 0x002020 : kColourBlack);
  }
  label_bold_text(canvas, draw_mode, x, y, 0, 0, text, colour);
}

// Must follow draw_labels for the same item, because it starts at the label_line left there. It
// does not advance label_line itself, so calling it again writes over the same four rows.
void tdrawitem_ultrasound_beacon_calc::draw_admin_telemetry(map_canvas& canvas, int draw_mode,
                                                            const map_device_state& dev) {
  if (pair_position_set || !dev.rovik || dev.type_code == kImuSensorCode || awaiting_first_poll) return;
  const pixel_point px = canvas.world_to_pixel(get_position());
  const std::string lines[4] = {"Q=" + std::to_string(quality), "AMP=" + std::to_string(dev.rx_amplitude),
                                "TH=" + std::to_string(dev.rx_threshold), "ZERO=" + std::to_string(dev.rx_zero)};
  for (int i = 0; i < 4; ++i)
    label_line_text(canvas, draw_mode, px.x, px.y, 0, label_line + 10 * i, lines[i], kColourBlack);
}

}  // namespace vz
