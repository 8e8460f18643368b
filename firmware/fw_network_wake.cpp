/*
 * Prepares the network for a single-device write and puts it back afterwards, in two pairs of
 * calls: wake_network with resleep_devices, and quiet_roviks_for_rhu with wake_roviks_after_rhu.
 * The first call of a pair notes in the job which devices it touches, and the second acts on that
 * note and empties it. The job keeps radio addresses rather than record pointers, so the records
 * are looked up again at the end. Steps and notes go to the flash indicator, outcomes to the event
 * log.
 */
#include "firmware/fw_network_wake.h"

#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_start.h"
#include "firmware/fw_write_job.h"
#include "tessaro.h"

namespace vz {

namespace {

// The sleep and wake kinds, used alike by the direct exchange (mb_force_sleep) and by the commands
// queued through a record (force_sleep_wake).
constexpr uint8_t kSleep = 0;
constexpr uint8_t kWake = 2;

// Prefers the list that owns the job's device and falls back to the program's list; callers still
// test the result for null.
trobots_list* list_of_job(const trobot_async_firmware_update& job) {
  if (job.device && job.device->owner) return job.device->owner;
  return robots_list();
}

// The first record from index 1 on (the unit on the main port is never one of these)
// with the radio address, other than the skipped one.
trobot_vodudoduz_parameters* record_by_radio_address(trobots_list& list, uint32_t address,
                                                     const trobot_vodudoduz_parameters* skip) {
  // With a duplicate address the lowest index wins, and null means that no record carries the
  // address any more.
  for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list.device_record(i);
    if (d && d != skip && uint32_t(d->radio_address) == address) {
      d->ensure_tree();
      return d;
    }
  }
  return nullptr;
}

// Queues a sleep or wake through the record; the use box is ticked first unless the
// settings say the command only goes out.
bool queue_power(trobot_vodudoduz_parameters& d, uint8_t kind) {
  if (!gparams().fw_resleep_no_tick) d.check_use_box();
  return force_sleep_wake(d, kind, false);
}

std::string ms_text() { return std::to_string(gparams().fw_adr_retry_ms); }
// Rounds to the nearest second for display only: 1499 ms shows as 1, 1500 ms as 2, and anything
// below 500 ms as 0.
std::string s_text() { return std::to_string((gparams().fw_adr_retry_ms + 500) / 1000); }

}  // namespace

std::string fw_rovik_name(const trobot_vodudoduz_parameters& device) {
  return gparams().fw_start_steps ? device_display_name(&device) : device_button_caption(device);
}

// Takes one of three ways: waking not allowed, waking through the list, or no list at all, where
// nothing is sent. All three end in the same wait before the second try.
void fw_network_of_devices::wake_network(trobot_async_firmware_update& job, bool wake_allowed) {
  fw_flash_link& flash = *fw_links().flash;
  const std::string device = fw_job_device_name();
  // Cleared before anything else, so that resleep_devices cannot act on what an earlier attempt
  // left in the job.
  job.asleep_before_wake.clear();
  job.network_woken = false;
  trobots_list* list = list_of_job(job);
  if (!wake_allowed) {
    log_event("firmware address retry", device + ",no answer to the address write - second try in " + ms_text() + " ms");
    flash.flash_start_step(device + " does not answer - second try in " + s_text() + " s");
  } else if (list) {
    // The sleepers have to be collected before the broadcast, since afterwards the records could
    // no longer tell who had been asleep. The job's own device is left out, so it is not sent back
    // to sleep with the others.
    for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
      trobot_vodudoduz_parameters* d = list->device_record(i);
      if (d && d != job.device && d->sleeping) job.asleep_before_wake.push_back(uint32_t(d->radio_address));
    }
    const size_t n = job.asleep_before_wake.size();
    std::string step = device + " does not answer - waking the network so it takes the update";
    if (n > 0) step += " (the " + std::to_string(n) + " devices that were asleep go back to sleep after it)";
    flash.flash_start_step(step);
    select_port_single_exchange(device_port_name(job.device));
    if (gparams().fw_wake_std_timeouts) com_timeouts_std();
    uint8_t answered = 0;
    // Address 0 reaches the whole network. A broadcast normally brings no answer, so the result
    // only goes into the log and the network counts as woken either way.
    mb_force_sleep(0, kWake, 0, &answered);
    if (gparams().fw_flash_event_log) log_action_device_wake(0);
    job.network_woken = true;
    log_event("firmware address retry",
              device + ",no answer to the address write - network wake sent (a broadcast: " +
                  (answered ? "answered" : "no answer comes back") + "), " + std::to_string(n) +
                  " devices asleep before, second try in " + ms_text() + " ms");
    flash.flash_start_step("network woken - second try in " + s_text() + " s");
  }
  // Messages are processed during this wait, so other parts of the program can run before the
  // second try.
  flash.wait_ms(gparams().fw_adr_retry_ms);
  flash.flash_start_step("second try");
}

void fw_network_of_devices::resleep_devices(trobot_async_firmware_update& job) {
  trobots_list* list = list_of_job(job);
  // Taken before the loop as the total for the note. With 4 noted addresses, one of which no
  // longer has a record, k ends at 3 and the note says "3 of 4".
  const size_t n = job.asleep_before_wake.size();
  if (job.network_woken && list) {
    size_t k = 0;
    for (uint32_t address : job.asleep_before_wake)
      if (trobot_vodudoduz_parameters* d = record_by_radio_address(*list, address, job.device))
        if (queue_power(*d, kSleep)) ++k;
    if (n > 0) {
      const std::string counts = std::to_string(k) + " of " + std::to_string(n);
      fw_links().flash->flash_note(gparams().fw_resleep_no_tick
                                       ? "Sleep command queued for " + counts +
                                             " devices that were asleep before the update"
                                       : counts + " devices that were asleep before the update are put back to sleep");
      log_event("firmware address retry",
                fw_job_device_name() + "," + counts + " devices asleep before the wake put back to sleep");
    }
  }
  // Emptied on every path, so a second call does nothing.
  job.asleep_before_wake.clear();
  job.network_woken = false;
}

void fw_network_of_devices::quiet_roviks_for_rhu(trobot_async_firmware_update& job) {
  fw_flash_link& flash = *fw_links().flash;
  // Comes before the early return: with the setting off, wake_roviks_after_rhu then finds an empty
  // list and wakes nobody.
  job.roviks_put_to_sleep.clear();
  trobots_list* list = list_of_job(job);
  if (!gparams().rhu_flash_quiet_roviks || !list) return;
  std::string names;
  for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    // Roviks already asleep are skipped, which also keeps them from being woken after the update.
    if (!d || !d->active || d->sleeping || !device_type_is_rovik(d->type_code)) continue;
    job.roviks_put_to_sleep.push_back(uint32_t(d->radio_address));
    names += (names.empty() ? "" : ", ") + fw_rovik_name(*d);
  }
  if (job.roviks_put_to_sleep.empty()) return;
  const std::string device = fw_job_device_name();
  std::string reason;
  if (gparams().router_write_identity_gate && !bound_unit_check(list->device0(), false, reason)) {
    // None has been sent to sleep yet, so the list is dropped; otherwise the closing call would
    // send wakes to roviks this job never touched.
    job.roviks_put_to_sleep.clear();
    log_event("firmware rhu quiet", device + ",roviks not put to sleep: " + reason);
    flash.flash_start_step("the rovik stream is not stopped for the RHU update - " + reason);
    return;
  }
  flash.flash_start_step("stopping the rovik stream for the RHU update - " + names +
                         (gparams().fw_start_steps ? " asleep until the update is done"
                                                   : " sleep now and wake up after the update"));
  // The sleeps go to the main port, not to the RHU about to be flashed.
  com_timeouts_std();
  for (uint32_t address : job.roviks_put_to_sleep) {
    uint8_t ok = 0;
    mb_force_sleep(uint8_t(address), kSleep, 0, &ok);
    if (gparams().fw_flash_event_log) log_action_device_sleep(int32_t(address));
  }
  log_event("firmware rhu quiet", device + ",roviks put to sleep for the update: " + names);
  flash.flash_sticky_note("RHU update: " + names + " sent to sleep for it - woken up when the update is done");
  // The waits let the stream processing run, so the time of the last packet moves on
  // while roviks still send.
  const double began = mono_now();
  // Waits in 100 ms steps for at most 10 s, and at least one step. With rhu_flash_quiet_ms at 500,
  // a last packet 0.45 s old keeps it waiting and one 0.55 s old ends it. A negative age means no
  // packet has ever arrived, so there is nothing to wait for. Running into the limit returns just
  // as quiet does; the caller is not told which it was.
  while ((mono_now() - began) * 1000.0 < kRovikQuietLimitMs) {
    flash.wait_ms(kRovikQuietStepMs);
    const double quiet_s = fw_surroundings()->seconds_since_rovik_packet();
    if (quiet_s < 0) break;
    if (quiet_s * 1000.0 > gparams().rhu_flash_quiet_ms) break;
  }
}

void fw_network_of_devices::wake_roviks_after_rhu(trobot_async_firmware_update& job) {
  trobots_list* list = list_of_job(job);
  if (list) {
    std::string names;
    for (uint32_t address : job.roviks_put_to_sleep) {
      // Nothing is skipped here, unlike in resleep_devices: each address in the list was put there
      // by the quiet step.
      trobot_vodudoduz_parameters* d = record_by_radio_address(*list, address, nullptr);
      if (d && queue_power(*d, kWake)) names += (names.empty() ? "" : ", ") + fw_rovik_name(*d);
    }
    if (names.empty()) {
      // No wake could be queued, so the sticky note promising one is removed; it would otherwise
      // stay for an hour.
      if (!job.roviks_put_to_sleep.empty()) fw_links().flash->flash_sticky_note("");
    } else {
      fw_links().flash->flash_note(gparams().fw_resleep_no_tick ? "RHU update finished - wake command queued for " + names
                                                                 : "RHU update finished - waking up " + names);
      log_event("firmware rhu quiet", fw_job_device_name() + ",roviks woken up after the update: " + names);
    }
  }
  // Also emptied when there is no list, so these addresses are not tried again later.
  job.roviks_put_to_sleep.clear();
}

}  // namespace vz
