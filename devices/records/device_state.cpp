/*
 * Decides what state a device record is in and carries that decision through to the texts, colours
 * and caption of its button. state_code() ranks the states for callers that need one number, while
 * update_button() works the state out again in successive passes, where a later pass overrides an
 * earlier one. update_button() stores the result in the button and in the record's text_colour;
 * device_button_paint() then starts from those values, so it depends on update_button() having
 * run. Selection, Ctrl and the wake-up blink are added only at paint time and are not written
 * back.
 */
#include "devices/records/device_state.h"

#include <algorithm>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/switches.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// The local times here are counted in days, so a difference times kDay gives seconds, and 3.0 /
// kDay is three seconds.
constexpr double kDay = 86400.0;
constexpr const char* kLineBreak = "\r\n";

std::string fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string block_wait_part(const trobot_vodudoduz_parameters* d) {
  const int32_t n = d ? d->radio_block_wait_seconds() : 0;
  return n > 0 ? " for " + std::to_string(n) + " s" : std::string();
}

// Text and face of a state, by the blink phase; states 6..12 also ask for attention.
struct state_colours {
  bool set_text = false;
  color_t text = 0;
  bool set_face = false;
  color_t face = 0;
  bool untint = false;
};

// A field counts only when its set_ flag is true, so states without a case leave the button's
// colours alone. Red is the low byte of a colour, as in kRedMarker, which makes 0x00FFFF yellow.
state_colours state_palette(int32_t state, int phase) {
  state_colours c;
  switch (state) {
    case kStateSleeping:
      c.set_text = true, c.text = 0, c.untint = true;
      break;
    case kStateWritingSettings:
    case kStateRadioUpdate:
      // The marker is not the colour finally drawn: update_button() swaps it for dark orange text
      // on a pale face at its end.
      c.set_text = true, c.text = kOrangeMarker;
      break;
    case kStateReadingSettings:
    case kStateConnecting:
    case kStateReadPaused:
      c.set_face = true, c.face = phase == 0 ? 0x00FFFF : 0xF0FFFF;
      c.set_text = true, c.text = text_colour_for(0x00FFFF);
      break;
    case kStateNoAnswer:
      c.set_text = true, c.text = phase == 0 ? 0 : 0xFFFFFF;
      c.set_face = true, c.face = phase == 0 ? 0xC8C8C8 : 0x2020D0;
      c.untint = true;
      break;
    case kStateRhuHearsNothing:
      // The text colour is set but left at its default 0, so the text is black in both phases.
      c.set_text = true, c.set_face = true, c.face = phase == 0 ? 0x00FFFF : 0x00A0FF;
      break;
    case kStateRhuPaused:
      c.set_text = true, c.set_face = true, c.face = 0xF0D8A0;
      break;
    case kStateRhuStandingBy:
      c.set_text = true, c.set_face = true, c.face = 0xFAD6E8;
      break;
    default:
      break;
  }
  return c;
}

}  // namespace

// ---- State code and texts ----

bool trobot_vodudoduz_parameters::is_lost() const {
  const int32_t c = const_cast<tdevice_fail_status&>(communication_status).status();
  return c == kFailTimedOut || c == kFailLost;
}

// Silence is expected from an inactive, sleeping or streaming device, so none of these is ever
// overdue.
bool trobot_vodudoduz_parameters::is_answer_overdue() const {
  if (!active || sleeping || stream_playback_or_update_active()) return false;
  const double reconnect = owner ? owner->reconnect_time : 0;
  if (gparams().startup_read_first) {
    // With no reconnect time there is nothing to measure from, so only the modem's own report
    // counts.
    if (reconnect == 0) return modem_lost_mark;
    // After a reconnect the read-first mode gives each read a grace time: 5 s for identification
    // and 2 s for the radio settings. At 3 s an overdue radio answer counts, but an overdue
    // identification does not yet.
    const double since = (now_local_days() - reconnect) * kDay;
    if (identification_overdue() && since > 5.0) return true;
    if (radio_answer_overdue() && since > 2.0) return true;
    return modem_lost_mark;
  }
  return identification_overdue() || radio_answer_overdue() || modem_lost_mark;
}

bool trobot_vodudoduz_parameters::unreachable_behind_silent_modem() const {
  return owner && owner->main_unit_silent && active && !is_ext_unit(this);
}

// The first match wins, so the order is the priority. A sleeping device behind a silent modem
// gives kStateNoAnswer, not kStateSleeping. A lost record skips the last three tests, since a
// transfer that gets no answers is not progress.
int32_t trobot_vodudoduz_parameters::state_code() const {
  if (unreachable_behind_silent_modem()) return kStateNoAnswer;
  if (sleeping) return kStateSleeping;
  if (is_in_bootloader() && active) return kStateBootloader;
  if (firmware_major == 0 && wake_countdown > 0) return kStateWakingUp;
  if (radio_read_paused()) return kStateReadPaused;
  if (is_answer_overdue()) return kStateNoAnswer;
  if (block_write_pending() && !is_lost()) return kStateWritingSettings;
  if (identification_reads_pending() && !is_lost()) return kStateReadingSettings;
  if (!init_confirmed() && !is_lost()) return kStateConnecting;
  return kStateNormal;
}

std::string device_state_suffix(int32_t code) {
  switch (code) {
    case kStateSleeping: return "s";
    case kStateWakingUp: return "-up";
    case kStateBootloader: return "-bl";
    case kStateWritingSettings: return "-wr";
    case kStateRadioUpdate: return "-ru";
    default: return {};
  }
}

// The record may be null; the text then leaves out the wait time and the reason.
std::string device_state_text(int32_t code, const trobot_vodudoduz_parameters* d) {
  switch (code) {
    case kStateSleeping: return "state: sleeping";
    case kStateWakingUp: return "state: waking up";
    case kStateBootloader: return "state: BOOTLOADER - the application is not running";
    case kStateWritingSettings: return "state: writing settings to the device";
    case kStateRadioUpdate: return "state: radio settings update in progress";
    case kStateReadingSettings: return "state: reading the device settings" + block_wait_part(d);
    case kStateConnecting: return "state: connecting - no confirmed init from the device yet";
    case kStateReadPaused:
      return "state: settings read PAUSED - the device is fine, held by the firmware update / data stream, "
             "resumes by itself.";
    case kStateNoAnswer: {
      // The causes go from the widest to the narrowest: the modem's port, the modem's report on
      // this unit, then the stalled reads.
      if (d && d->unreachable_behind_silent_modem())
        return "state: NO ANSWER - the modem does not answer on its port; no device can be reached until it answers";
      if (d && d->modem_lost_mark)
        return "state: LOST - the modem itself reports no answer from this unit on the radio; " + d->modem_mark_text();
      const std::string reason = d ? " - " + d->radio_block_pending_reason() : std::string();
      if (d && d->identification_overdue())
        return "state: NO ANSWER - settings read stalled for " + std::to_string(d->seconds_since_activation()) +
               " s (deadline " + fixed1(5.0) + " s)" + reason;
      return "state: NO ANSWER - radio settings not read" + block_wait_part(d) + " (deadline " + fixed1(2.0) +
             " s)" + reason;
    }
    case kStateRhuPaused:
      return "state: RHU stream PAUSED by the Vodudoduz - the oscilloscope is open (the rovik fusion stream is off "
             "until it closes)";
    case kStateRhuStandingBy:
      return "state: RHU ready - it answers, but hears no rovik stream (no modem in the system / no rovik streaming)";
    default: return {};
  }
}

// ---- Settings-default state ----

bool trobot_vodudoduz_parameters::set_settings_default_state(int32_t code) {
  // Code 0 means unknown, 1 default, and any other value not default.
  const bool known = code != 0;
  const bool is_default = code == 1;
  // The default flag is compared only while the new state is known, so unknown followed by unknown
  // is no change, but 1 followed by 2 is.
  const bool changed = known != settings_known || (known && is_default != settings_default);
  settings_known = known;
  settings_default = is_default;
  // The redraw reads both fields through settings_default_marker(), so they must be stored first.
  if (changed && active) update_button();
  return changed;
}

// Sleep or inactivity only hides the stored answer; it shows again once the device is active and
// awake.
int32_t trobot_vodudoduz_parameters::settings_default_state() const {
  if (!active || sleeping || !settings_known) return 0;
  return settings_default ? 1 : 2;
}

// Bit 7 says that the low four bits are valid, and bits 4 to 6 are ignored: 0x80 gives 1, 0x83
// gives 2 and 0x03 gives 0.
int32_t settings_default_code_from_status(uint8_t status) {
  if (!(status & 0x80)) return 0;
  return (status & 0x0F) ? 2 : 1;
}

std::string settings_default_marker(const trobot_vodudoduz_parameters* d) {
  const int32_t s = d ? d->settings_default_state() : 0;
  if (s == 1) return "-d";
  if (s == 2) return {};
  // The question mark is for a device that could still answer; a sleeping or overdue one gets no
  // marker.
  return d && d->is_awake() && !d->is_answer_overdue() ? "-?" : "";
}

std::string settings_default_text(const trobot_vodudoduz_parameters* d) {
  switch (d ? d->settings_default_state() : 0) {
    case 1: return "settings: default";
    case 2: return "settings: NOT default";
    default: return "settings: unknown - not read yet";
  }
}

bool trobot_vodudoduz_parameters::radio_change_pending() const {
  const bool waits = rows.radio_profile && rows.radio_profile->pending_write();
  if (!waits) return false;
  // A profile write still waiting within 5 s of a restart is not yet reported as a radio change; a
  // time of 0 means that no restart is recorded.
  return last_restart_time == 0 || (now_local_days() - last_restart_time) * kDay > 5.0;
}

// ---- Colours ----

color_t text_colour_for(color_t face) {
  // The weights add up to 1000, so the brightness stays within 0..255. Yellow 0x00FFFF gives 225
  // and takes black text, while blue 0xFF0000 gives 29 and takes white.
  const int32_t y = (299 * red_of(face) + 587 * green_of(face) + 114 * blue_of(face)) / 1000;
  return y < 150 ? 0xFFFFFF : 0;
}

color_t selection_frame_colour() {
  switch (gparams().sel_frame_color) {
    case 1: return 0xDC00FF;
    case 2: return 0xFF850A;
    case 3: return 0;
    default: return 0x0080FF;
  }
}

color_t button_face_tint(const trobot_vodudoduz_parameters* d, bool rovik_kind, bool other_kind, bool strong) {
  color_t base = 0x008000;
  // This test comes first because the ones after it use the record, which may be null.
  if (!d || other_kind) base = kButtonPlainFace;
  else if (device_is_rhu(d)) base = 0xF0A8D0;
  else if (device_type_is_modem_or_tarnex(d->type_code)) base = 0x80A030;
  else if (rovik_kind) base = 0xFF0000;
  hsl c = color_to_hsl(base);
  if (c.s < 0.08) {
    c.h = c.s = 0;
  } else {
    // Only the plain tint has an upper limit: a fully saturated base drops to 0.85 there but stays
    // at 1.0 when strong.
    c.s = strong ? std::max(c.s, 0.55) : std::clamp(c.s, 0.55, 0.85);
  }
  if (!strong) return hsl_to_color(c.h, c.s, 0.62);
  // The strong tint is dark, so its contrast is set against white text.
  return color_ensure_contrast(hsl_to_color(c.h, c.s, 0.30), 0xFFFFFF, 4.5);
}

color_t selected_button_colour(color_t colour) {
  const double r = red_of(colour) / 255.0, g = green_of(colour) / 255.0, b = blue_of(colour) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // A grey has no hue, and going on would divide by zero.
  if (mx == mn) return 0xD7D7D7;
  double h;
  // The hue comes in sixths of the circle, offset by the strongest channel: pure green gives 0 +
  // 2, which is 120 degrees after the scaling.
  if (mx == r) h = (g - b) / (mx - mn);
  else if (mx == b) h = (r - g) / (mx - mn) + 4;
  else h = (b - r) / (mx - mn) + 2;
  h *= 60;
  if (h < 0) h += 360;
  // Blues are moved to a cyan hue, so a face at 240 degrees becomes 195.
  if (h >= 200 && h <= 260) h = 195;
  color_t result = 0;
  // Lightness climbs from 0.5 in steps of 0.012 until the brightness reaches 150, the limit from
  // which text_colour_for() picks black. At the last step, 0.86, each channel is at least 0.72 or
  // about 183, so the limit is always reached.
  for (int i = 0; i <= 30; ++i) {
    result = hsl_to_color(h / 360.0, 1.0, 0.5 + 0.012 * i);
    if ((299 * red_of(result) + 587 * green_of(result) + 114 * blue_of(result)) / 1000 >= 150) break;
  }
  return result;
}

// ---- The button ----

void trobot_vodudoduz_parameters::update_button() {
  // Without a button or an owner nothing changes, not even the display name or the attention flag.
  if (!button || !owner) return;
  trobots_list& list = *owner;
  color_t face = kButtonPlainFace, text = 0x606060;
  bool tinted = false;
  int32_t state = kStateNormal;
  std::string extra;

  const device_caption dc = device_caption_and_kind(*this);
  const bool rovik_kind = dc.kind == device_caption_kind::rovik;
  const bool other_kind = dc.kind == device_caption_kind::other;
  if (other_kind) state_answer_count = 0;
  const bool modem_kind = device_type_is_modem_or_tarnex(type_code);
  const int32_t n = address_row_value();

  std::string name = device_display_name(this);
  display_name = name;
  if (!modem_kind && !device_is_rhu(this) && (is_device0() || is_ext_usb_unit(this))) name += "U";
  name += settings_default_marker(this);
  if (rovik_kind && network_flag_c) name += "*";

  std::string caption = name;
  std::string hint = name;
  if (rovik_kind) hint = "Mobile beacon n" + std::to_string(n);
  else if (device_type_is_beacon(type_code)) hint = "Stationary beacon n" + std::to_string(n);

  if (rows.pairing_mode && rows.pairing_mode->value() == 1 && rows.address_of_paired_rovik && active) {
    const int32_t p = int32_t(rows.address_of_paired_rovik->value());
    // For address 5 paired with 6 the caption gains "P6" and the hint "Pair 5/6".
    caption += "P" + std::to_string(p);
    hint += std::string(kLineBreak) + " | Pair " + std::to_string(n) + "/" + std::to_string(p);
  }

  const int32_t c = communication_status.status();
  // Only a monitored device blinks for a failed status. The passes below clear this when a
  // transfer or a wake-up already explains the silence.
  bool monitored = active && !sleeping && n != 0 && !device_events().receive_windows_shown.any_of() && c != 0;
  const int phase = list.blink_counter & 1;
  // The latest call decides the state, but colours from an earlier pass remain wherever the new
  // palette sets none.
  auto assign = [&](int32_t s) {
    state = s;
    const state_colours p = state_palette(s, phase);
    if (p.set_text) text = p.text;
    if (p.set_face) face = p.face;
    if (p.untint) tinted = false;
    if (s >= kStateReadingSettings) attention = true;
  };

  const trobot_vodudoduz_parameters* d0 = list.device0();
  const bool d0_modem = d0 && device_type_is_modem(d0->type_code);
  if (firmware_major != 0) {
    hint += " " + firmware_version_status_text(*this);
    if (modem_kind || device_type_is_beacon_or_rovik(type_code)) {
      const std::string model = model_text(*this);
      if (!model.empty()) hint += model;
    }
    if (sleeping) {
      assign(kStateSleeping);
      hint += " " + ml_string(s_mf_sleep);
      state_answer_count = 0;
    } else {
      text = 0;
      tinted = true;
      // The strong tint serves to tell devices apart, so a single active device keeps the plain
      // one.
      const bool strong = list.selected_device() == this && list.active_device_count() > 1;
      face = button_face_tint(this, rovik_kind, other_kind, strong);
      if (d0_modem) {
        // These markers go in before the transfer states, whose palette replaces the text colour
        // when one applies.
        if (consistency_mark == 2) text = kRedMarker;
        else if (consistency_mark == 1) text = kOrangeMarker;
        if (!modem_kind) {
          if (block_write_pending() && !is_lost()) {
            assign(radio_change_pending() ? kStateRadioUpdate : kStateWritingSettings);
            monitored = false;
          } else if (identification_reads_pending() && !is_lost()) {
            assign(is_answer_overdue() ? kStateNoAnswer : kStateReadingSettings);
            monitored = false;
          }
        }
      }
    }
  }

  bool hold = false;
  if (!device_links().live->stream_or_playback_active() && button->enabled && is_awake() && !init_confirmed() &&
      !is_lost() && d0_modem) {
    assign(is_answer_overdue() ? kStateNoAnswer : kStateConnecting);
    // Renewed on each pass, so the highlight can run on for up to 3 s after the init is confirmed;
    // hold keeps it from covering the state's colours until then.
    highlight_until = now_local_days() + 3.0 / kDay;
    monitored = false;
    hold = true;
  }
  if (!button->enabled && firmware_major == 0 && wake_countdown > 0) {
    assign(kStateWakingUp);
    // The countdown is shown in whole tens: 47 appears as "4" after the "-up" suffix.
    extra = std::to_string(wake_countdown / 10);
    state_answer_count = 0;
    monitored = false;
  }

  const bool alert = monitored && c == kFailLost;
  attention = is_awake() && (selfcal_flag_set() || alert || network_mark_a);
  if (attention) highlight_until = now_local_days() + 3.0 / kDay;
  // Odd half-seconds show the plain face and even ones the blink face, which makes the blinking.
  // The even side stays quiet for 30 s after a restart and while identification reads are pending.
  if (half_seconds_since_start() & 1) {
    if ((monitored && c == kFailTimedOut) || (attention && n != 0)) {
      highlight_until = now_local_days() + 3.0 / kDay;
      face = kButtonPlainFace, text = 0, tinted = false;
      attention = true;
    }
  } else if (now_local_days() < highlight_until &&
             (last_restart_time == 0 || (now_local_days() - last_restart_time) * kDay > 30) &&
             !identification_reads_pending() && !hold) {
    face = kBlinkFace, text = 0;
    attention = true;
  }

  if (is_in_bootloader() && active) {
    assign(kStateBootloader);
    hint += " " + firmware_version_status_text(*this);
  }
  // Whatever the device answered last, it cannot be reached now: never in its own colour.
  if (unreachable_behind_silent_modem()) assign(kStateNoAnswer);

  const std::string suffix = device_state_suffix(state);
  if (!suffix.empty()) {
    // The state suffix takes the place of a trailing settings marker, so a name ending in "-?"
    // ends in "-wr" during a write.
    if (caption.size() >= 2 && (caption.ends_with("-d") || caption.ends_with("-?"))) caption.resize(caption.size() - 2);
    caption += suffix;
    if (state == kStateWakingUp && !extra.empty()) caption += " " + extra;
  }
  hint += std::string(kLineBreak) + " | " + settings_default_text(this);
  if (state != kStateNormal) hint += std::string(kLineBreak) + " | " + device_state_text(state, this);
  // Left out for kStateNoAnswer, because that state's own text includes the modem's mark when the
  // unit is marked lost.
  if (state != kStateNoAnswer && !modem_mark_text().empty())
    hint += std::string(kLineBreak) + " | " + modem_mark_text();

  if (text == kRedMarker) {
    // This pair skips the contrast step below, so the text stays exactly 0x0000C0, a value
    // device_button_paint() looks for to draw the red frames.
    face = 0xE0E0FF, text = 0x0000C0;
  } else {
    if (text == kOrangeMarker) face = 0xC8F0FF, text = 0x00468C;
    text = color_or_black_white(text, face, 4.5);
  }

  button->caption = caption;
  text_colour = text;
  button->font_colour = text;
  button->bold = active && (n == 0 || tinted);
  button->face = face;
  face_colour = face;
  button->hint = hint;
  ++list.button_updates;
}

bool is_ctrl_target(const trobot_vodudoduz_parameters& d) {
  const trobots_list* list = d.owner;
  if (!list || !switches_links().shell->ctrl_pressed() || !d.active) return false;
  const trobot_vodudoduz_parameters* s = list->selected_device();
  // With nothing selected, or device 0 selected, the click reaches every active device.
  if (!s || s == list->device0()) return true;
  // This stands before the test for the selected device, so an external unit is excluded here even
  // when it is the selected one.
  if (is_ext_unit(&d)) return false;
  if (s == &d) return true;
  return (device_type_is_beacon(s->type_code) && device_type_is_beacon(d.type_code)) ||
         (device_type_is_rovik(s->type_code) && device_type_is_rovik(d.type_code));
}

device_button_look device_button_paint(const trobot_vodudoduz_parameters& d, tbar_button& button,
                                       text_measure text_width) {
  device_button_look look;
  // The new width of 66 no longer matches this test, so the next call goes on to paint.
  if (button.width == 70) {
    button.left += 2, button.top += 2;
    button.width = 66, button.height = 18;
    look.resized_only = true;
    return look;
  }
  color_t face = button.face;
  color_t text = d.text_colour;
  const trobots_list* list = d.owner;
  if (list && list->selected_device() == &d) {
    face = d.sleeping ? 0xD7D7D7 : selected_button_colour(face);
    text = 0;
  }
  std::string caption = button.caption;
  // Placed after the selection step so that an inactive device loses the selected face.
  if (!d.active) {
    if (d.is_device0()) {
      if (caption.find_first_not_of(' ') == std::string::npos) caption = "Device";
      face = 0x808080, text = 0xFFFFFF;
    } else {
      face = color_to_rgb(kSysColourBtnFace);
    }
  }
  // The face flashes while the tens of the countdown are odd: 35 shows the frame colour, 47 does
  // not.
  if (!button.enabled && d.wake_countdown > 0 && (d.wake_countdown / 10) % 2 == 1) {
    face = selection_frame_colour();
    text = 0;
  }
  face = color_ensure_contrast(face, text, 4.5);
  text = color_or_black_white(text, face, 4.5);
  // Plain black or white is chosen again because the face may have just changed; a coloured text
  // is kept.
  if (text == 0 || text == 0xFFFFFF) text = text_colour_for(face);
  // Without a measuring function the width counts as 0, so the caption is never shortened.
  const int32_t w = text_width ? text_width(caption) : 0;
  if (w > button.width - 8) {
    for (auto [from, to] : {std::pair{"Beacon", "Bcn"}, {"Rovik", "Rvk"}, {"Device", "Dev"}}) {
      const size_t at = caption.find(from);
      if (at != std::string::npos) caption.replace(at, std::string(from).size(), to);
    }
  }
  look.face = face;
  look.text_colour = text;
  look.text = caption;
  look.bold = is_ctrl_target(d);
  // Measured again because the caption may have become shorter.
  const int32_t shown = text_width ? text_width(caption) : 0;
  // Aligns the text to the right with a 6-pixel margin, but never starts left of 2: on a 66-pixel
  // button a 40-pixel text starts at 20 and a 70-pixel one at 2.
  look.text_x = std::max(2, button.width - shown - 6);
  look.red_frames = button.font_colour == 0x0000FF || button.font_colour == 0x0000C0;
  return look;
}

}  // namespace vz
