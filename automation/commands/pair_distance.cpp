// The ultrasound distance between two stationary beacons measured now (the receiving beacon
// listens for the transmitting one, asked again until a distance comes or 5 s pass; the
// verdict is written later by the supervisor), and the whole beacon-pair distance table with
// the last raw packs it was filled from.
#include <cstdio>
#include <string>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/journal/events_journal.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/signal_dump_requests.h"
#include "live/stream/live_clock.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "devices/records/acoustics.h"
#include "tessaro.h"

namespace vz {

namespace {

// Counted from the first request, not from the latest one: a request that comes back empty is sent
// again only while at most this much has passed.
constexpr double kRepeatSeconds = 5;
// Applies only while a request is still queued. Being longer than kRepeatSeconds, it leaves a late
// repeat time to finish: one sent at 4.9 s may stay queued until 7 s before the job gives up.
constexpr double kStuckSeconds = 7;
constexpr uint8_t kDistanceMode = 2;

// The single measurement in progress. pending is the gate: cmd_pairdist refuses a new pair while
// it is set, and pairdist_supervisor does nothing while it is clear.
struct pairdist_job {
  bool pending = false;
  int tx = 0;
  int rx = 0;
  double start = 0;
  int requests = 0;
  // Not owned here: it points at the request object obtained from the receiving beacon's record,
  // and goes back to null once a verdict is written.
  trobot_async_ultrasound_rcv_data_read* item = nullptr;
};

pairdist_job& job() {
  static pairdist_job j;
  return j;
}

// Used for the first request and for every repeat. The old distance and the ok flag are wiped
// before start_dump, so an earlier answer cannot be read as the new one.
void send_request() {
  pairdist_job& j = job();
  if (!j.item) return;
  j.item->record.data.info8 = 0;
  j.item->ok = false;
  ultrasound_rcv_request options{};
  options.mode = kDistanceMode;
  options.channel = uint8_t(j.tx);  // the byte that names the transmitting beacon
  j.item->start_dump(options);
  ++j.requests;
}

// The last device record among devices 1 upward with this radio address. The list keeps a
// record for every address: only one present in the network (awake or asleep) counts.
trobot_vodudoduz_parameters* last_device_at(int address) {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d != list->device0() && (d.is_awake() || d.sleeping) && radio_address_of(d) == address) found = &d;
  });
  return found;
}

// Empty when the device can sound as a stationary beacon; else the refusal.
std::string beacon_refusal(const trobot_vodudoduz_parameters* d, int address) {
  // The mobile type is tested before the beacon type, so a rovik gets its own refusal whatever the
  // second test would say of it.
  const std::string a = std::to_string(address);
  if (!d) return "ERROR pairdist: device " + a + " not in the device list (run \"status\")";
  if (device_type_is_rovik(d->type_code))
    return "ERROR pairdist: device " + a + " is a mobile beacon (rovik) - pairdist measures STATIONARY beacons";
  if (device_type_is_beacon(d->type_code)) {
    // last_device_at lets sleeping devices through on purpose of this branch: they are told to be
    // woken instead of being reported as not in the list.
    if (d->sleeping || !d->is_awake())
      return "ERROR pairdist: device " + a + " is asleep - wake it first (\"wake\"), a sleeping beacon cannot sound";
    return {};
  }
  return "ERROR pairdist: device " + a + " is not a stationary beacon (type=" + std::to_string(d->type_code) + ")";
}

// Every refusal returns before the job is touched. A successful start writes only a journal line;
// the command result follows from pairdist_supervisor once there is a distance or a failure.
void cmd_pairdist(const std::string& raw) {
  const std::string args = text_after_first_blank(raw);
  const size_t blank = args.find(' ');
  if (blank == std::string::npos) return write_command_result("ERROR pairdist: usage: pairdist <tx_addr> <rx_addr>");
  // The fallback -1 lies outside 1..254, so the range check below also refuses text that gives no
  // number.
  const int tx = int_or(args.substr(0, blank), -1);
  const int rx = int_or(args.substr(blank + 1), -1);
  if (tx < 1 || tx > 254 || rx < 1 || rx > 254)
    return write_command_result("ERROR pairdist: bad addresses \"" + args + "\" (need 1..254)");
  if (tx == rx) return write_command_result("ERROR pairdist: tx and rx must be two DIFFERENT beacons");
  pairdist_job& j = job();
  // Starting over a pending job would replace its pair and its request, and the first command
  // would never get its verdict.
  if (j.pending)
    return write_command_result("ERROR pairdist: measurement " + std::to_string(j.tx) + "->" + std::to_string(j.rx) +
                                " is still running - retry in a few seconds");
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return write_command_result("ERROR pairdist: no devices");
  if (!device_type_is_modem(d0->type_code))
    return write_command_result("ERROR pairdist: no modem - the pair is driven over the modem radio");
  // Kept for later, because the request is made on the receiving beacon's record. The loop below
  // checks the transmitter first, so when both are unfit the refusal names tx.
  trobot_vodudoduz_parameters* rx_device = last_device_at(rx);
  for (const auto& [address, device] : {std::pair{tx, last_device_at(tx)}, std::pair{rx, rx_device}})
    if (const std::string refusal = beacon_refusal(device, address); !refusal.empty())
      return write_command_result(refusal);
  // Clears the request count and times of the previous pair. From here rx_device is known to be
  // non-null, since beacon_refusal rejects a null device.
  j = {};
  j.item = &rx_device->request<trobot_async_ultrasound_rcv_data_read>();
  j.tx = tx, j.rx = rx, j.start = mono_now(), j.pending = true;
  events_journal_add("PAIRDIST start: " + std::to_string(tx) + "->" + std::to_string(rx));
  // Must come last: it needs the item and the transmitter's address already in the job.
  send_request();
}

// The distance in metres: the range factor of the submaps and the modem's parameter A.
double corrected_metres(int millimetres) {
  // The factor scales the raw distance first and parameter A is added afterwards, unscaled: 2500
  // mm with a factor of 1.01 and A of 0.02 gives 2.525 + 0.02 = 2.545 m. If either source throws,
  // that correction is left out and the other still applies.
  double metres = millimetres / 1000.0;
  try {
    metres *= main_submaps().distance_range_factor();
  } catch (...) {
  }
  try {
    metres += modem_parameter_a();
  } catch (...) {
  }
  return metres;
}

// Each call takes one step: wait while the request is queued, report a distance if one came, send
// again within the repeat time, or else write the failure.
void pairdist_supervisor() {
  pairdist_job& j = job();
  if (!j.pending) return;
  const std::string pair = std::to_string(j.tx) + "->" + std::to_string(j.rx);
  const std::string failed = "PAIRDIST FAILED: no ultrasound signal measured between " + std::to_string(j.tx) +
                             " and " + std::to_string(j.rx);
  // Clears pending and the pointer before writing the result, so the job is already free for the
  // next pairdist.
  auto finish = [&](const std::string& text) {
    j.pending = false;
    j.item = nullptr;
    write_command_result(text);
  };
  // Without a request there is nothing to wait for, so the job is released with no result written.
  if (!j.item) {
    j.pending = false;
    return;
  }
  const double elapsed = mono_now() - j.start;
  if (j.item->is_queued()) {
    if (elapsed > kStuckSeconds) {
      events_journal_add("PAIRDIST timeout (request stuck in queue): " + pair);
      finish(failed);
    }
    return;
  }
  // The cast keeps the low 16 bits as an unsigned number: a stored -25536 reads as 40000, that is
  // 40 m.
  const int millimetres = int(uint16_t(j.item->record.data.info8));
  // Zero counts as no distance even when the request succeeded.
  if (j.item->ok && millimetres != 0) {
    const std::string metres = fixed_text(corrected_metres(millimetres), 3);
    events_journal_add("PAIRDIST result: " + pair + " = " + metres + " m after " + std::to_string(j.requests) +
                       " request(s)");
    return finish("OK pairdist: " + pair + " = " + metres + " m (measured now)");
  }
  // No pause is added between repeats; the next one goes out on the first call that finds the
  // request out of the queue.
  if (elapsed <= kRepeatSeconds) return send_request();
  events_journal_add("PAIRDIST no signal: " + pair + " after " + std::to_string(j.requests) + " request(s) in " +
                     fixed_text(elapsed, 1) + " s");
  finish(failed);
}

std::string age_text(double seconds) { return fixed_text(seconds, 1); }

// Prints what the table already holds and sends no request. Both directions of a pair have their
// own cell, so A->B and B->A can give two lines with different values.
void cmd_distdump(const std::string&) {
  const range_matrix& m = main_range_matrix();
  std::vector<std::string> lines{"DISTDUMP", "devices in table=" + std::to_string(m.row_count())};
  const double now = live_now();
  for (int i = 0; i < m.row_count(); ++i)
    for (int k = 0; k < m.row_count(); ++k) {
      const range_cell cell = m.distance_cell(i, k);
      if (cell.distance == 0) continue;
      // The times are in days, so 0.0001 becomes 8.64 s. A cell with no update time shows an age
      // of -1.0.
      const double age = cell.updated != 0 ? (now - cell.updated) * 86400.0 : -1.0;
      lines.push_back("pair " + std::to_string(m.row(i).address) + "->" + std::to_string(m.row(k).address) +
                      "  r=" + fixed_text(cell.distance, 3) + " m  age=" + age_text(age) + " s  cell=\"" +
                      m.cell_text(i, k) + "\"");
    }
  // Writes one source's heading with its age, then its raw lines, or the "none" text when it has
  // no lines.
  auto source_lines = [&](int source, const std::string& head, const std::string& none) {
    lines.push_back(head + ", last processed " + age_text(m.pack_age_s(source)) + " s ago:");
    if (m.debug_line_count(source) == 0) lines.push_back(none);
    for (int n = 0; n < m.debug_line_count(source); ++n) lines.push_back("  " + m.debug_line(source, n));
  };
  source_lines(0, "modbus ring (MB_RQ_READ_LAST_US_RANGES)",
               "  (nothing arrived - the ring is empty or was never processed)");
  source_lines(1, "stream packet 0x0004 (us_table_from_stream=" + std::to_string(gparams().us_table_from_stream) + ")",
               "  (nothing arrived - no packet or the feed is off)");
  write_command_result_lines(lines);
}

}  // namespace

// Forgets a running measurement without a verdict or a journal line.
void pairdist_reset() { job() = {}; }

void add_pair_distance_commands(command_dispatcher& d) {
  d.set_handler("pairdist", cmd_pairdist);
  d.set_handler("distdump", cmd_distdump);
  // The supervisor is what ends a measurement; without it the first pairdist would stay pending
  // and block all later ones.
  set_supervisor(supervisor_slot::pair_distance, pairdist_supervisor);
}

}  // namespace vz
