/*
 * Lets the program's shell reach the map window's message list, panels and hints, and gives the
 * handover its view of the devices. The window and the device list are looked up at each call, so
 * each method copes with either being absent. For the handover, the device list tells which
 * beacons and roviks exist and are awake, a system wake goes through device 0, and readiness is
 * then judged per device from its state and its newest fixes.
 */
#include "map/links/shell_views_on_map_window.h"

#include "app/widgets/messages_panel.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/device_state.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "map/window/map_window.h"
#include "tessaro.h"

namespace vz {

// The pointer leads into the window's own list, so callers should fetch it anew rather than keep
// it past the window's life.
tmessages_list* press_feedback_on_map::list() {
  Tvodudoduz_graph_form* form = form_();
  return form ? &form->info_messages_list() : nullptr;
}

message_list_box* press_feedback_on_map::box() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->info_messages_box() : nullptr;
}

QWidget* bench_banner_on_map::map_panel() { return form_(); }

QWidget* bench_banner_on_map::alarm_panel() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->alarm_panel() : nullptr;
}

QWidget* bench_banner_on_map::top_splitter() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->top_splitter_widget() : nullptr;
}

bool handover_on_map::exists() { return form_() != nullptr; }

void handover_on_map::notice(const std::string& text, double seconds, uint32_t colour) {
  Tvodudoduz_graph_form* form = form_();
  if (!form) return;
  // Posting and clearing use the same slot, so an empty text takes back the notice this object
  // posted and no other.
  if (text.empty())
    form->info_messages_list().clear_message(&slot_);
  else
    form->info_messages_list().post_message(&slot_, text, seconds, colour);
}

void handover_on_map::hide_hint() {
  if (Tvodudoduz_graph_form* form = form_()) form->show_map_hint(false, "", kSwitchHintId);
}

namespace {

// One of the device's requests waits in the queue or runs (it stays queued until its
// completion).
bool request_in_progress(const trobot_vodudoduz_parameters& d) {
  for (tasync_item* item : get_async_queue()->items()) {
    // Queue items of other kinds fail the cast and are skipped; the match is by record pointer,
    // not by address.
    const auto* request = dynamic_cast<const trobot_async_any_modbus_item*>(item);
    if (request && request->device == &d) return true;
  }
  return false;
}

}  // namespace

std::vector<handover_device> handover_device_list_on_device_list::devices() {
  std::vector<handover_device> out;
  trobots_list* list = list_();
  if (!list) return out;
  // Starts at 1, so address 0 is never listed, and kDeviceCount itself is excluded.
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    const trobot_vodudoduz_parameters* d = list->device_by_address(a);
    if (!d || !device_type_is_beacon_or_rovik(d->type_code)) continue;
    out.push_back({.address = a, .awake = d->is_awake(), .request_in_progress = request_in_progress(*d)});
  }
  return out;
}

bool handover_device_list_on_device_list::send_system_wake() {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // False means there is no device 0 or it didn't take the wake, so the caller can tell that
  // nothing was started.
  return d0 && d0->sleep_wake(2, true);
}

bool handover_device_list_on_device_list::device_ready(int32_t address, int64_t since_wake_ms) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // A missing, sleeping or not normal device is never ready, whatever its fixes say.
  if (!d || !d->is_awake() || d->state_code() != kStateNormal) return false;
  // For a beacon the normal state is enough; the fix ages below matter for roviks alone.
  if (!device_type_is_rovik(d->type_code)) return true;
  // The age of the newest fix of each kind counts whatever the rate settings call stale.
  const int64_t now = live_tick_ms();
  const auto& p = gparams();
  const trate_result own = fix_rates().fix_rate_result(0, address, now, p.rovik_rate_fixes, p.rovik_rate_stale_ms);
  const trate_result fusion = fix_rates().fix_rate_result(1, address, now, p.fusion_rate_frames, p.rovik_rate_stale_ms);
  auto since_wake = [&](const trate_result& r) { return r.age >= 0 && r.age <= since_wake_ms; };
  // A negative age means no usable fix of that kind. With since_wake_ms at 3000, an own fix aged
  // 1200 makes the rovik ready, while an own fix aged 8000 with no fusion fix does not, since it
  // dates from before the wake. If both ages are negative the rovik passes, so one that has given
  // no fixes can't hold up the handover.
  return since_wake(own) || since_wake(fusion) || (own.age < 0 && fusion.age < 0);
}

std::string handover_device_list_on_device_list::display_name(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // An address without a record is shown as its plain number, so the caller still has something to
  // print.
  return d ? device_display_name(d) : std::to_string(address);
}


}  // namespace vz
