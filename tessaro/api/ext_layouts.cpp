// kv_ext_ exports: fixed packed layouts built from the records of the register
// requests. They report through their result byte alone (no last error).
#include "tessaro/api/public_layer.h"
#include "tessaro/requests/identity_requests.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {

// ext_usb_device_state from robot_state_data (runs of fields that sit together in both).
constexpr field_copy kUsbDeviceStateFields[] = {
    {0, 0, 25},   {25, 34, 8}, {33, 42, 2}, {35, 46, 1}, {36, 51, 4},  {40, 66, 1},
    {41, 68, 4},  {45, 80, 2}, {47, 98, 7}, {54, 105, 16}, {70, 121, 8}, {78, 165, 1},
};

// ext_router_parameters: router_params without its bytes 38 to 41.
constexpr field_copy kRouterFields[] = {{0, 0, 38}, {38, 42, 52}};
// ext_control_parameters: control_parameters from its byte 5 on.
constexpr field_copy kControlFields[] = {{0, 5, 21}};
// ext_ultrasound_parameters: ultrasound_parameters bytes 3 to 56 and 58 to 77.
constexpr field_copy kUltrasoundFields[] = {{0, 3, 54}, {54, 58, 20}};
// The radio register block as the radio read leaves it (48 bytes and 16 zero bytes).
constexpr size_t kRadioBytes = 64;

static_assert(sizeof(ext_router_parameters) == 90 && sizeof(router_params) == 94);
static_assert(sizeof(ext_control_parameters) == 21 && sizeof(control_parameters) == 26);
static_assert(sizeof(ext_ultrasound_parameters) == 74 && sizeof(ultrasound_parameters) == 82);
static_assert(sizeof(ext_radio_parameters_regs) == 128);

// The settings version whose block is 46 bytes long.
constexpr uint8_t kUltrasoundVersion46 = 1;

template <typename Layout, typename Record, size_t N>
uint8_t layout_from(const Record& record, uint8_t ok, Layout* buffer, const field_copy (&fields)[N]) {
  if (ok && buffer) {
    Layout out{};
    copy_fields(&out, &record, fields);
    *buffer = out;
  }
  return ok;
}

uint8_t state_layout(const robot_state_data& state, uint8_t ok, ext_usb_device_state* buffer) {
  return layout_from(state, ok, buffer, kUsbDeviceStateFields);
}

}  // namespace

}  // namespace tessaro

using namespace tessaro;

extern "C" {

uint8_t kv_ext_get_usb_device_state(ext_usb_device_state* buffer) {
  robot_state_data state{};
  uint8_t ok = 0;
  mb_read_robot_state_data(protocol::kAddressOnPort, &state, 2, &ok);
  return state_layout(state, ok, buffer);
}

uint8_t kv_ext_get_beacon_short_telemetry(uint8_t address, ext_usb_device_state* buffer) {
  robot_state_data state{};
  uint8_t ok = 0;
  mb_read_beacon_short_telemetry(address, &state, &ok);
  return state_layout(state, ok, buffer);
}

}  // extern "C"

extern "C" {

uint8_t kv_ext_read_control_parameters(uint8_t address, ext_control_parameters* buffer) {
  control_parameters record{};
  record.long_form = 1;
  uint8_t ok = 0;
  mb_read_control_parameters(address, &record, &ok);
  return layout_from(record, ok, buffer, kControlFields);
}

uint8_t kv_ext_read_router_parameters(ext_router_parameters* buffer) {
  router_params record{};
  uint8_t ok = 0;
  mb_read_router_params(protocol::kAddressOnPort, &record, &ok);
  return layout_from(record, ok, buffer, kRouterFields);
}

uint8_t kv_ext_read_radio_parameters_regs(uint8_t address, ext_radio_parameters_regs* buffer) {
  uint8_t regs[sizeof(ext_radio_parameters_regs)] = {};
  uint8_t ok = 0;
  mb_read_radio_parameters_regs(address, regs, int32_t(sizeof(regs)) - 1, &ok, 0);
  if (ok && buffer) {
    ext_radio_parameters_regs out{};
    std::memcpy(out.regs, regs, kRadioBytes);
    *buffer = out;
  }
  return ok;
}

uint8_t kv_ext_read_ultrasound_parameters(uint8_t address, ext_ultrasound_parameters* buffer) {
  versions_and_id version{};
  uint8_t ok = 0;
  short_version_request(address, &version, &ok);
  if (!ok) return 0;
  ultrasound_parameters record{};
  record.device_type = version.device_type;
  record.sub_variant = version.hw_variant;
  record.settings_version = kUltrasoundVersion46;
  mb_read_ultrasound_parameters(address, &record, &ok);
  return layout_from(record, ok, buffer, kUltrasoundFields);
}

}  // extern "C"
