// kv_ exports that drive robots: movement-control commands built from small caller
// records, whole register blocks, and the kubrel robot's latest telemetry, lidar and
// location taken from the user payloads it sends.
#include <cstring>

#include "tessaro/api/public_layer.h"
#include "tessaro/requests/movement_requests.h"
#include "tessaro/requests/payload_decoders.h"
#include "tessaro/requests/user_payload.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {

constexpr uint8_t kAtPort = protocol::kAddressOnPort;

// Movement-control kinds and the fixed bytes some commands carry.
constexpr uint8_t kKindDirect = 0;
constexpr uint8_t kKindMovement = 2;
constexpr uint8_t kKindProgramItem = 3;
constexpr uint8_t kMovementByteB = 20;

// The position pack form the kubrel getters read, how often they read it while it
// brings payloads, and how deep they look into the payload ring.
constexpr uint8_t kPackLongForm = 2;
constexpr int kMaxPackReads = 16;
constexpr int32_t kRingDepth = 128;

static_assert(sizeof(move_control) == 23);

// The movement-control record: kind, bytes A and B, three values, bytes C0 to C6.
struct move_fields {
  uint8_t kind = 0, a = 0, b = 0;
  int32_t values[3] = {};
  uint8_t c[7] = {};
};

uint8_t send_move(uint8_t address, const move_fields& f) {
  move_control m{};
  set_field<uint8_t>(&m, 0, f.kind);
  set_field<uint8_t>(&m, 1, f.a);
  set_field<uint8_t>(&m, 2, f.b);
  for (size_t i = 0; i < 3; ++i) set_field<int32_t>(&m, 4 + 4 * i, f.values[i]);
  std::memcpy(reinterpret_cast<uint8_t*>(&m) + 16, f.c, sizeof(f.c));
  uint8_t ok = 0;
  mb_write_move_control(address, &m, &ok);
  return kv_result(ok);
}

// The caller's three 16-bit values, sign-extended; copied byte-wise because they sit
// unaligned in the packed records.
void take_values(move_fields& f, const void* values) {
  int16_t v[3];
  std::memcpy(v, values, sizeof(v));
  for (size_t i = 0; i < 3; ++i) f.values[i] = v[i];
}

// Reads a block into a buffer of the export's own and hands it to the caller only when
// the read succeeded.
template <typename Record, typename Request>
uint8_t read_block(Record* out, Request request) {
  Record block{};
  uint8_t ok = 0;
  request(&block, &ok);
  if (ok && out) *out = block;
  return kv_result(ok);
}

// Pulls payloads that the modem holds into the ring: the position pack is read again
// while it succeeds and brings one.
void collect_payloads() {
  for (int i = 0; i < kMaxPackReads; ++i) {
    devices_coordinates_pack pack{};
    uint8_t ok = 0;
    mb_read_devices_coordinates_pack_ext(kAtPort, kPackLongForm, &pack, &ok);
    if (!ok || pack.payload_length == 0) break;
  }
}

// Walks the ring newest first over the robot's entries until `take` accepts one.
template <typename Take>
uint8_t newest_payload(uint8_t robot, Take take) {
  collect_payloads();
  uint8_t entry[tuser_payload_buffer::kSlotBytes];
  for (int32_t n = 0; n < kRingDepth; ++n) {
    if (!user_payload_ring().latest(entry, n)) return 0;
    if (entry[0] != robot) continue;
    if (take(entry)) return 1;
  }
  return 0;
}

// The newest of the robot's payloads that the decoder accepts, decoded.
template <typename Record>
uint8_t newest_decoded(uint8_t robot, Record* out, bool (*decode)(const uint8_t*, Record*)) {
  return newest_payload(robot, [&](const uint8_t* entry) {
    Record r{};
    if (!decode(entry, &r)) return false;
    if (out) *out = r;
    return true;
  });
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;

extern "C" {

uint8_t kv_set_robot_motors_control(uint8_t address, const kv_robot_motors* in) {
  if (!in) return kv_result(0);
  move_fields f{in->kind, in->byte_a, in->byte_b};
  return send_move(address, f);
}

uint8_t kv_set_robot_motors_control2(uint8_t address, const kv_robot_motors2* in) {
  if (!in) return kv_result(0);
  move_fields f{in->kind, in->byte_a, in->byte_b};
  take_values(f, in->values);
  std::memcpy(f.c, in->c, sizeof(f.c));
  return send_move(address, f);
}

uint8_t kv_robot_movement(uint8_t address, const kv_robot_movement_params* in) {
  if (!in) return kv_result(0);
  move_fields f{kKindMovement, in->byte_a, kMovementByteB};
  f.c[1] = 1;
  return send_move(address, f);
}

uint8_t kv_robot_stop(uint8_t address) { return send_move(address, move_fields{}); }

uint8_t kv_set_robot_program_item(uint8_t address, const kv_robot_program_item* in) {
  if (!in) return kv_result(0);
  move_fields f{kKindProgramItem, in->byte_a, in->byte_b};
  take_values(f, in->values);
  f.c[0] = in->c0;
  f.c[2] = 0xFF;
  return send_move(address, f);
}

uint8_t kv_set_robot_program_item2(uint8_t address, const kv_robot_program_item2* in) {
  if (!in) return kv_result(0);
  move_fields f{kKindProgramItem, in->byte_a, in->byte_b};
  take_values(f, in->values);
  f.c[0] = in->c0;
  std::memcpy(f.c + 1, in->c1_6, sizeof(in->c1_6));
  return send_move(address, f);
}

uint8_t kv_set_robot_command(uint8_t address, const kv_robot_command* in) {
  if (!in) return kv_result(0);
  move_fields f{kKindDirect, in->byte_a};
  take_values(f, in->values);
  return send_move(address, f);
}

uint8_t kv_set_robot_position(uint8_t address, const robot_position* position) {
  uint8_t ok = 0;
  if (position) robot_position_write_request(address, position, &ok);
  return ok;
}

uint8_t kv_get_robot_telemetry(uint8_t address, kv_robot_block64* telemetry) {
  return read_block(telemetry, [address](kv_robot_block64* b, uint8_t* ok) {
    robot_telemetry_request(address, b->bytes, ok);
  });
}

uint8_t kv_set_robot_settings(uint8_t address, const kv_robot_settings* settings) {
  uint8_t ok = 0;
  if (settings) mb_write_robot_parameters(address, settings->bytes, &ok);
  return kv_result(ok);
}

uint8_t kv_get_robot_settings(uint8_t address, kv_robot_settings* settings) {
  if (!settings) return kv_result(0);
  kv_robot_settings block{};
  block.bytes[0] = settings->bytes[0];  // which block the robot returns
  uint8_t ok = 0;
  mb_read_robot_parameters(address, block.bytes, &ok);
  if (ok) *settings = block;
  return kv_result(ok);
}

uint8_t kv_robotq58_get_power(robotq58_power* record) {
  return read_block(record, [](robotq58_power* r, uint8_t* ok) { robotq58_power_request(kAtPort, r, ok); });
}

uint8_t kv_robotq58_get_encoders(robotq58_encoders* record) {
  return read_block(record, [](robotq58_encoders* r, uint8_t* ok) { robotq58_encoders_request(kAtPort, r, ok); });
}

uint8_t kv_robotq58_get_lidars(robotq58_lidars* record) {
  return read_block(record, [](robotq58_lidars* r, uint8_t* ok) { robotq58_lidars_request(kAtPort, r, ok); });
}

uint8_t kv_robotq58_get_location(robotq58_location* record) {
  return read_block(record, [](robotq58_location* r, uint8_t* ok) { robotq58_location_request(kAtPort, r, ok); });
}

uint8_t kv_robotq58_get_raw_imu(robotq58_raw_imu* record) {
  return read_block(record, [](robotq58_raw_imu* r, uint8_t* ok) { robotq58_raw_imu_request(kAtPort, r, ok); });
}

uint8_t kv_robotq58_set_motors(const kv_robot_block16* motors) {
  uint8_t ok = 0;
  if (motors) mb_write_robotq58_motors_ctrl(kAtPort, motors->bytes, &ok);
  return kv_result(ok);
}

uint8_t kv_robot_get_status(kv_robot_block128* status) {
  return read_block(status, [](kv_robot_block128* b, uint8_t* ok) { robot_status_request(kAtPort, b->bytes, ok); });
}

uint8_t kv_robot_set_status(const kv_robot_block128* status) {
  uint8_t ok = 0;
  if (status) robot_status_write_request(kAtPort, status->bytes, &ok);
  return kv_result(ok);
}

uint8_t kv_get_kubrel_telemetry(uint8_t robot, kubrel_telemetry* record) {
  return newest_decoded(robot, record, kubrel_telemetry_decode);
}

uint8_t kv_get_kubrel_lidars(uint8_t robot, kubrel_lidars* record) {
  return newest_decoded(robot, record, kubrel_lidars_decode);
}

uint8_t kv_get_kubrel_location(uint8_t robot, kubrel_location* record) {
  // The location and its extra word may come in different payloads; the newest of
  // each part counts.
  constexpr uint8_t kLocationPart = 1, kBothParts = 3;
  kubrel_location location{};
  uint8_t parts = 0;
  return newest_payload(robot, [&](const uint8_t* entry) {
    if (!(parts & kLocationPart)) parts |= kubrel_location_decode(entry, &location);
    if (parts != kBothParts) parts |= kubrel_location_extra_decode(entry, &location);
    if (parts != kBothParts) return false;
    if (record) *record = location;
    return true;
  });
}

}  // extern "C"
