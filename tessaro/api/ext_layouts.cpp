// kv_ext_ exports: fixed packed layouts built from the records of the register
// requests. They report through their result byte alone (no last error).
#include "tessaro/api/public_layer.h"
#include "tessaro/transport/protocol_constants.h"

namespace tessaro {

namespace {

// ext_usb_device_state from robot_state_data (runs of fields that sit together in both).
constexpr field_copy kUsbDeviceStateFields[] = {
    {0, 0, 25},   {25, 34, 8}, {33, 42, 2}, {35, 46, 1}, {36, 51, 4},  {40, 66, 1},
    {41, 68, 4},  {45, 80, 2}, {47, 98, 7}, {54, 105, 16}, {70, 121, 8}, {78, 165, 1},
};

uint8_t state_layout(const robot_state_data& state, uint8_t ok, ext_usb_device_state* buffer) {
  if (ok && buffer) copy_fields(buffer, &state, kUsbDeviceStateFields);
  return ok;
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
