/*
 * Sends the Default to a freshly updated device and follows it until it has taken. Scheduling arms
 * one program-wide record by CPU id, so a new schedule replaces the one before.
 * post_update_default_check then has to be called repeatedly: each call does at most one step,
 * waiting while the device is not ready, sending the Default at growing intervals, or ending the
 * apply on confirmation or at the attempt limit. Devices, messages and traces are reached through
 * a replaceable link.
 */
#include "firmware/fw_post_update_defaults.h"

#include <cctype>

#include "base/settings/global_params.h"
#include "base/state/stand_ins.h"
#include "base/util/colors.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_identity_texts.h"
#include "firmware/fw_post_update_defaults_links.h"

namespace vz {

static void end_apply();

namespace {

constexpr double kStillTryingSeconds = 30;
// The trace text in not_ready spells out the 20 s, so the two have to change together.
constexpr double kReadStuckSeconds = 20;
// Counted in ready checks, not in seconds: the gap doubles from 1 to 2, 4 and so on up to 128, and
// stays there.
constexpr int32_t kBackoffCap = 128;
constexpr uint32_t kApplyingColour = 0x0060C0;  // 0x00BBGGRR
constexpr size_t kTextMax = 255;

class links_stand_in : public post_update_default_links, public stand_in {
 public:
  links_stand_in() : stand_in("post-update defaults -> devices, panel and messages") {}
  pud_device device(const std::string&) override { return {}; }
  bool device0_at_default() override { return false; }
  void default_action(const std::string&) override {}
  void reread_radio(const std::string&) override {}
  void message(const std::string&, uint32_t) override {}
  void trace(const std::string&) override {}
};

post_update_default_record& record() {
  static post_update_default_record r;
  return r;
}

// Looked up afresh at each use, so a newly plugged link takes effect at once; the pointer must not
// be null.
post_update_default_links& links() { return *post_update_default_link(); }

std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = char(std::toupper(uint8_t(c)));
  return out;
}

bool same_cpu(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

const char* truth(bool b) { return b ? "True" : "False"; }

const std::string kDefaultWord = "\"Default\"";

// Drops a line equal to the last one, because the check repeats the same reason call after call.
// The text is cut before comparing, so overlong lines are recognised too. The stored line also
// serves as the reason in the "still trying" message.
void trace(const std::string& text) {
  post_update_default_record& r = record();
  std::string line = text.substr(0, kTextMax);
  if (line == r.last_trace) return;
  r.last_trace = line;
  links().trace("apply_monitor: " + line);
}

// Falls back to the CPU id while the device is absent, inactive or nameless, as it may well be
// during a restart.
std::string device_label(const std::string& cpu_id) {
  const pud_device d = links().device(cpu_id);
  if (d.present && d.active && !d.display_name.empty()) return d.display_name;
  return "cpu " + cpu_id;
}

// An id that names no unit ("000000" or empty: the device had not told its id) is never
// armed: the apply would go to whichever device also shows no id, the modem among them.
bool refused_unknown_id(const std::string& cpu_id) {
  if (is_cpu_id_text(cpu_id)) return false;
  post_update_default_record& r = record();
  // The refusal also ends an apply still running for another device, since the new request would
  // have replaced it.
  end_apply();
  r.failure = kDefaultWord + " NOT applied: the updated device's CPU id is not known - press Default on the device";
  trace("NOT SCHEDULED: cpu \"" + cpu_id + "\" names no unit");
  links().message(r.failure, kColourRed);
  return true;
}

// Starts from scratch: count, gap, clock and carried flag are all reset, so a caller that wants to
// keep any of them has to save it first and put it back afterwards.
void arm(const std::string& cpu_id) {
  post_update_default_record& r = record();
  r.failure.clear();
  r.active = true;
  r.full_radio_carried = false;
  r.backoff = 1;
  r.ticks = 0;
  r.cpu_id = cpu_id.substr(0, kTextMax);
  r.scheduled_at = mono_now();
  // Emptied so that the SCHEDULED line is written even when the same unit is armed twice in a row.
  r.last_trace.clear();
  trace("SCHEDULED for cpu " + r.cpu_id);
  r.still_trying_shown = false;
  r.applies = 0;
  r.went_inactive = false;
  links().message("Applying " + kDefaultWord + " to " + device_label(r.cpu_id) + " ...", kApplyingColour);
}

// The reason the device cannot take the Default now, or empty when it can.
std::string not_ready(const pud_device& d, const post_update_default_record& r, double now) {
  const std::string cpu = "cpu " + r.cpu_id;
  // The order matters for the operator: the first reason that holds is the one traced and later
  // shown.
  if (!d.present) return cpu + " - NO ACTIVE DEVICE carries that CPU id: nothing to apply to";
  if (!d.active) return cpu + " - device is NOT ACTIVE";
  if (d.sleeping) return cpu + " - device is SLEEPING";
  // Only a carried full-radio apply may pass a hanging read, and only after 20 s; even then a
  // queued misc command still holds it back.
  if (d.reads_pending) {
    // A full apply writes every block anyway: it need not wait for reads that hang.
    if (r.full_radio_carried && now - r.scheduled_at > kReadStuckSeconds) {
      trace(cpu + " - read stuck > 20 s, FULL apply needs no prior read - PROCEEDING");
    } else {
      return cpu + " - critical settings are still being READ";
    }
  }
  if (d.misc_queued) return cpu + " - a misc command is already queued";
  return {};
}

void attempt(const pud_device& d) {
  post_update_default_record& r = record();
  const global_params& p = gparams();
  // Other kinds get one attempt: their Default is no file upload that could be followed.
  if (!d.beacon && !d.modem) r.active = false;
  // The radio is kept unless the unit is device 0 or a full radio was requested or carried. The
  // next test can lift that as well: a beacon gets its radio reset when the setting is on and the
  // main modem is itself at default. The mark has to be settled before default_action, because
  // post_update_default_keep_radio hands it out.
  r.keep_radio = !(d.device0 || r.full_radio_request || r.full_radio_carried);
  if (r.keep_radio && p.default_full_when_modem_default && (d.beacon || (p.default_full_roviks && d.rovik)) &&
      links().device0_at_default()) {
    r.keep_radio = false;
    trace("full radio: the main modem is at default (-d) - the beacon default includes the radio");
  }
  trace("APPLYING to " + d.display_name + " (" + d.class_name + ", rhu=" + truth(d.rhu) +
        ", type=" + std::to_string(d.type_code) + ", usecase=" + std::to_string(d.usecase) + ", cpu=" + r.cpu_id +
        ", keep_radio_force=" + truth(r.keep_radio) + ")");
  links().default_action(r.cpu_id);
  r.applies += 1;
  // Only a disappearance after this latest apply may count as the restart it causes.
  r.went_inactive = false;
  r.ticks = 0;
  if (r.backoff < kBackoffCap) r.backoff *= 2;
}

}  // namespace

post_update_default_links*& post_update_default_link() {
  static post_update_default_links* link = &shared_stand_in<links_stand_in>();
  return link;
}

void reset_post_update_default_link() { post_update_default_link() = &shared_stand_in<links_stand_in>(); }

const post_update_default_record& post_update_default_state() { return record(); }

// Wipes the whole record, including the full-radio request and the failure text, which a cancel
// leaves alone.
void post_update_default_reset() { record() = post_update_default_record{}; }

void post_update_default_schedule(const std::string& cpu_id) {
  if (!refused_unknown_id(cpu_id)) arm(cpu_id);
}

void post_update_default_schedule_ex(const std::string& cpu_id, bool full_radio) {
  if (refused_unknown_id(cpu_id)) return;
  arm(cpu_id);
  // Has to follow arm, which clears the flag.
  record().full_radio_carried = full_radio;
}

void post_update_default_rearm(const std::string& cpu_id) {
  post_update_default_record& r = record();
  // These four are read before arm resets them. The attempt count survives only if the same unit
  // was still active, so re-arming does not get round the attempt limit; the gap and the clock do
  // start over. The full-radio flag needs just the same id, even when the apply had already ended.
  const bool same_unit = r.active && same_cpu(cpu_id, r.cpu_id);
  const bool carried = r.full_radio_carried && same_cpu(cpu_id, r.cpu_id);
  const int32_t applies = r.applies;
  const bool went_inactive = r.went_inactive;
  arm(cpu_id);
  r.full_radio_carried = carried;
  if (same_unit) {
    r.applies = applies;
    r.went_inactive = went_inactive;
  }
  trace("RE-ARMED for cpu " + r.cpu_id + " (full_radio carried over = " + truth(carried) + ")");
}

// An apply that ends takes its keep-radio mark along: left set, it would keep the radio of
// the next Default the operator sends by hand, to any device.
static void end_apply() {
  post_update_default_record& r = record();
  r.active = false;
  r.keep_radio = false;
}

void post_update_default_cancel() { end_apply(); }

void post_update_default_confirm(const std::string& cpu_id) {
  post_update_default_record& r = record();
  // A confirmation for another unit, or one that comes after the apply has ended, is ignored, so
  // the radio is reread once per apply.
  if (!r.active || !same_cpu(cpu_id, r.cpu_id)) return;
  end_apply();
  links().reread_radio(r.cpu_id);
}

bool post_update_default_active_for(const std::string& cpu_id) {
  const post_update_default_record& r = record();
  return r.active && same_cpu(cpu_id, r.cpu_id);
}

bool post_update_default_keep_radio() { return record().keep_radio; }
void post_update_default_clear_keep_radio() { record().keep_radio = false; }
void post_update_default_set_full_radio_request(bool on) { record().full_radio_request = on; }

void post_update_default_check() {
  post_update_default_record& r = record();
  if (!r.active) return;
  const global_params& p = gparams();
  const double now = mono_now();
  // Shown once per arming. The reason quoted is the last traced line, from before this call looks
  // at the device.
  if (!r.still_trying_shown && now - r.scheduled_at > kStillTryingSeconds) {
    r.still_trying_shown = true;
    links().message(kDefaultWord + " NOT applied yet to " + device_label(r.cpu_id) + ": " + r.last_trace +
                        " (still trying)",
                    kColourRed);
  }
  const pud_device d = links().device(r.cpu_id);
  const bool here = d.present && d.active;
  // Ignored until something has been applied, so a device that was away during the update itself
  // is not taken for one restarted by the Default.
  if (r.applies > 0 && !here) r.went_inactive = true;

  // The Default restarts the device: back again with default settings is its own word
  // that the apply took.
  if (p.default_confirm_by_device_d && r.went_inactive && here && d.settings_default_state == 1) {
    trace("cpu " + r.cpu_id + " - restarted after the apply and reports -d itself: CONFIRMED by the device");
    links().message(
        kDefaultWord + " was applied to " + device_label(r.cpu_id) + " (confirmed by the device: -d)",
        kColourBlue);
    post_update_default_confirm(r.cpu_id);
    return;
  }
  // Comes after the confirmation, so a device that is back but still being read can already
  // confirm.
  const std::string reason = not_ready(d, r, now);
  if (!reason.empty()) {
    trace(reason);
    return;
  }
  // Only ready checks count. The first one after arming sends at once (1 is not below 1), the next
  // apply needs 2 more, then 4.
  r.ticks += 1;
  if (r.ticks < r.backoff) return;
  // If the link hands back a device with another id, nothing is sent; the count stays reached, so
  // the next ready check tries again.
  if (!same_cpu(d.cpu_id, r.cpu_id)) return;
  // Zero or less means no limit. With a limit of 3, giving up comes on the eighth ready check
  // after the third apply, which leaves that last one time to be confirmed.
  if (p.default_apply_max_attempts > 0 && r.applies >= p.default_apply_max_attempts) {
    end_apply();
    r.failure = kDefaultWord + " NOT applied to " + device_label(r.cpu_id) + " after " + std::to_string(r.applies) +
                " attempts - press Default on the device";
    trace("cpu " + r.cpu_id + " - GIVEN UP after " + std::to_string(r.applies) + " applies");
    links().message(r.failure, kColourRed);
    return;
  }
  attempt(d);
}

}  // namespace vz
