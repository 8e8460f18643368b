/*
 * Packs the EKF rows into a byte record, unpacks an answer into them, and keeps the flags that go
 * with that exchange. The field table and the switch list drive both directions and also name the
 * rows to test or mark, so a setting added there takes part in each of these steps. A read clears
 * ekf_read, and its answer fills the rows, sets the flag and refreshes their state. A write sets
 * ekf_write_pending, which stays until a successful answer arrives and the rows give up their
 * changes.
 */
#include "devices/blocks/ekf_block.h"

#include <array>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/scaled_fields.h"
#include "devices/links/device_links.h"

namespace vz {

using namespace rowf;
using R = tdevice_rows;

namespace {

// An entry holds the first byte, the width in bytes, a row in one of two pointer columns and, for
// the first column, a scale. The fields follow each other without gaps from byte 1 to byte 73: the
// two-byte field at 12 puts the next one at 14. A new entry must not overlap its neighbours.
constexpr scaled_field kEkfFields[] = {
    {1, 1, nullptr, &R::zone_gate_lost_cycles},
    {2, 1, &R::measurement_gap_factor, nullptr, 10},
    {3, 2, nullptr, &R::mirror_vote_min_quality},
    {5, 1, nullptr, &R::reference_support_min_beacons},
    {6, 1, &R::ultrasound_sigma, nullptr, 1000},
    {7, 1, &R::acceleration_coefficient, nullptr, 100},
    {8, 1, &R::vertical_accel_scale, nullptr, 100},
    {9, 1, &R::gate_accept_sigma_2, nullptr, 10},
    {10, 1, &R::gate_soft_sigma_2, nullptr, 10},
    {11, 1, nullptr, &R::predict_max_cycles},
    {12, 2, &R::predict_sigma_max, nullptr, 1000},
    {14, 1, nullptr, &R::reacquisition_cycles},
    {15, 2, &R::reacquisition_jump, nullptr, 1000},
    {17, 2, &R::reacquisition_speed, nullptr, 1000},
    {19, 2, &R::mirror_margin, nullptr, 1000},
    {21, 2, nullptr, &R::quality_maximum},
    {23, 1, &R::trust_floor, nullptr, 100},
    {24, 2, &R::initial_velocity_sigma, nullptr, 1000},
    {26, 2, &R::divergence_distance, nullptr, 1000},
    {28, 2, &R::divergence_distance_static, nullptr, 1000},
    {30, 2, &R::divergence_ref_speed, nullptr, 1000},
    {32, 1, nullptr, &R::divergence_cycles},
    {33, 2, &R::reinit_guard_sigma, nullptr, 1000},
    {35, 2, &R::reference_support_innovation, nullptr, 1000},
    {37, 2, nullptr, &R::reference_support_min_quality},
    {39, 2, &R::static_speed, nullptr, 1000},
    {41, 1, nullptr, &R::static_cycles},
    {42, 1, &R::static_accel_scale, nullptr, 100},
    {43, 2, &R::static_exit_innovation, nullptr, 1000},
    {45, 1, &R::static_gate_scale, nullptr, 100},
    {46, 1, nullptr, &R::static_all_reject_cycles},
    {47, 1, nullptr, &R::quarantine_bad_streak},
    {48, 2, nullptr, &R::quarantine_min_hold},
    {50, 2, &R::rehab_innovation, nullptr, 1000},
    {52, 1, nullptr, &R::rehab_cycles},
    {53, 2, nullptr, &R::rehab_min_quality},
    {55, 1, nullptr, &R::quarantine_min_healthy},
    {56, 2, nullptr, &R::mirror_pair_timeout},
    {58, 2, &R::mirror_min_innovation, nullptr, 1000},
    {60, 1, &R::mirror_innovation_ratio, nullptr, 100},
    {61, 1, nullptr, &R::consensus_ref_frames},
    {62, 2, &R::consensus_ref_radius, nullptr, 1000},
    {64, 2, &R::consensus_fit, nullptr, 1000},
    {66, 2, &R::consensus_outlier, nullptr, 1000},
    {68, 1, nullptr, &R::consensus_min_fit},
    {69, 1, nullptr, &R::consensus_cycles},
    {70, 1, nullptr, &R::consensus_stale_cycles},
    {71, 2, &R::consensus_move, nullptr, 1000},
    {73, 1, &R::static_pin_noise, nullptr, 1000},
};

// Byte 0, bit by bit.
std::array<tvodudoduz_parameter_enabling*, 6> ekf_switches(const tdevice_rows& r) {
  // The position in this list is the bit number, so a new order would change what a record means.
  // With only beacon_quarantine (bit 2) and imu_static_pin (bit 5) on, the byte is 4 + 32 = 36.
  return {r.suppress_output_while_lost, r.service_zone_gate, r.beacon_quarantine,
          r.mirror_recovery,            r.static_consensus_check, r.imu_static_pin};
}

}  // namespace

void ekf_record_to_rows(const ekf_block& r, tdevice_rows& rows) {
  const auto switches = ekf_switches(rows);
  // Bits 6 and 7 belong to no switch: they are ignored here and go out as zero in
  // ekf_rows_to_record.
  for (int i = 0; i < 6; ++i) put_on(switches[i], bit(r.bytes[0], i));
  fields_to_rows(r, kEkfFields, rows);
}

ekf_block ekf_rows_to_record(const tdevice_rows& rows) {
  ekf_block r{};
  uint32_t flags = 0;
  const auto switches = ekf_switches(rows);
  for (int i = 0; i < 6; ++i) flags |= bit_if(on(switches[i]), i);
  r.bytes[0] = uint8_t(flags);
  rows_to_fields(rows, kEkfFields, r);
  return r;
}

std::vector<tvodudoduz_parameter*> ekf_block_rows(const tdevice_rows& rows) {
  std::vector<tvodudoduz_parameter*> v;
  for (auto* s : ekf_switches(rows)) v.push_back(s);
  for (const auto& f : kEkfFields) v.push_back(field_row(rows, f));
  return v;
}

bool ekf_block_available(const trobot_vodudoduz_parameters& d) {
  if (!device_type_is_lumetor_4(d.type_code) || d.firmware_version_number() < 8467) return false;
  const trobot_vodudoduz_parameters* m = device0_of(d);
  // Without a device 0, or with one of another type, the beacon's own firmware decides alone.
  if (!m || !device_type_is_modem_or_tarnex(m->type_code)) return true;
  if (m->firmware_version_number() >= 8429) return true;
  // An older main firmware still passes here through its embedded version, where "above 8428" is
  // the same limit as the 8429 tested before. Type 54 is excluded from this second chance.
  return device_type_is_hubrex_or_tarnex(m->type_code) && m->type_code != 54 && m->embedded_version_number() > 8428;
}

bool read_ekf_params(trobot_vodudoduz_parameters& d) {
  if (!ekf_block_available(d)) {
    // With no block to ask for, the flag is set so that the read does not stay open; the false
    // result only says that no request was started.
    d.ekf_read = true;
    return false;
  }
  if (!link_ready()) return false;
  // Cleared before may_request, so a refused request leaves the block unread. When the link is not
  // ready the old flag stays as it was.
  d.ekf_read = false;
  if (!may_request(d)) return false;
  return d.request<trobot_async_ekf_parameters_read>().start();
}

bool write_ekf_params(trobot_vodudoduz_parameters& d) {
  if (!ekf_block_available(d) || !block_write_allowed(d, d.ekf_read, d.ekf_write_pending)) return false;
  // Set before the init check, so a write that cannot start yet is remembered although the method
  // returns false.
  d.ekf_write_pending = true;
  device_links().rows->refresh_caption(d);
  if (!d.init_confirmed()) return false;
  return d.request<trobot_async_ekf_parameters_write>().start_with(ekf_rows_to_record(d.rows));
}

void apply_ekf_answer(trobot_vodudoduz_parameters& d, const ekf_block& r) {
  if (block_answer_kept_out(d.find_request<trobot_async_ekf_parameters_write>(), d.ekf_write_pending, d.ekf_read))
    return;
  bool rewrite = false;
  {
    // The guard lives until the closing brace, so the rows are filled and tested for waiting
    // changes while it still exists.
    const waiting_rows_kept kept(d);
    ekf_record_to_rows(r, d.rows);
    for (auto* row : ekf_block_rows(d.rows)) rewrite = rewrite || (kept.same_unit() && waits(row));
  }
  // A row that still waits on the same unit differs from what was read, so the block has to be
  // written again.
  if (rewrite) d.ekf_write_pending = true;
  // Must come before update_ekf_rows_state, which would otherwise keep the rows read-only and
  // marked as without data.
  d.ekf_read = true;
  note_block_read(d);
  update_ekf_rows_state(d);
}

void apply_ekf_write_answer(trobot_vodudoduz_parameters& d, bool ok) {
  if (!ok) return;
  // A failed write returns above and stays pending. After a good one the flag comes back if
  // unmodify_all returns false, and the caption is refreshed last to show the final state.
  d.ekf_write_pending = false;
  if (!unmodify_all(ekf_block_rows(d.rows))) d.ekf_write_pending = true;
  device_links().rows->refresh_caption(d);
}

bool ekf_rows_changed(const trobot_vodudoduz_parameters& d) {
  // Changes do not count until the block has been read.
  if (!d.ekf_read) return false;
  for (auto* row : ekf_block_rows(d.rows))
    if (waits(row)) return true;
  return false;
}

void update_ekf_rows_state(trobot_vodudoduz_parameters& d) {
  const bool available = ekf_block_available(d);
  for (auto* row : ekf_block_rows(d.rows)) {
    if (!row) continue;
    // Editing needs a device that is awake and a block that was read. Applicability is set apart
    // from that, so a row can be readable and still not apply.
    row->set_read_only(d.sleeping || !d.ekf_read);
    if (d.ekf_read) row->clear_no_data(); else row->set_no_data();
    row->not_applicable = !available;
  }
}

}  // namespace vz
