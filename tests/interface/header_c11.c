/* The public header as a C11 program sees it: it compiles with -Wpedantic, its packed
 * records have the sizes of the interface, and a C program links the shared library
 * and calls it. */
#include <stddef.h>
#include <stdio.h>

#include "tessaro.h"

_Static_assert(sizeof(port_list_buffer) == 1808, "port list");
_Static_assert(sizeof(versions_and_id) == 38, "versions_and_id");
_Static_assert(sizeof(robot_state_data) == 166, "robot_state_data");
_Static_assert(sizeof(kv_udp_open_params) == 108 && offsetof(kv_udp_open_params, host) == 6, "udp open");
_Static_assert(sizeof(kv_fw_block) == 36 && offsetof(kv_fw_block, offset) == 32, "fw block");
_Static_assert(sizeof(kv_device_version_and_id) == 9, "version and id");
_Static_assert(sizeof(kv_beacon_telemetry) == 24 && offsetof(kv_beacon_telemetry, supply_voltage) == 6,
               "beacon telemetry");
_Static_assert(sizeof(kv_stream_entry) == 138 && offsetof(kv_stream_entry, data) == 10, "stream entry");
_Static_assert(sizeof(kv_devices_list) == 2296 && sizeof(kv_last_locations) == 243 &&
                   sizeof(kv_last_locations2) == 255 && sizeof(kv_last_distances) == 73,
               "positions and lists");
_Static_assert(sizeof(kv_user_payload_data) == 257 && sizeof(kv_user_payload) == 266 &&
                   offsetof(kv_user_payload, data) == 10,
               "user payloads");
_Static_assert(sizeof(kv_stream_data) == 2217 && sizeof(kv_radio_packet) == 259, "stream and radio");
_Static_assert(sizeof(kv_submap_settings) == 78 && sizeof(kv_ultrasound_settings) == 17 &&
                   sizeof(kv_beacons_distance) == 6 && sizeof(kv_beacon_height) == 5,
               "settings");
_Static_assert(sizeof(kv_robot_motors2) == 17 && sizeof(kv_robot_program_item2) == 15 &&
                   sizeof(kv_robot_command) == 7 && sizeof(move_control) == 23,
               "robot commands");
_Static_assert(sizeof(ext_control_parameters) == 21 && sizeof(ext_router_parameters) == 90 &&
                   sizeof(ext_radio_parameters_regs) == 128 && sizeof(ext_ultrasound_parameters) == 74,
               "extended layouts");
_Static_assert(sizeof(ext_usb_device_state) == 79 && offsetof(ext_usb_device_state, temperature_c) == 33 &&
                   offsetof(ext_usb_device_state, word_g) == 45 && offsetof(ext_usb_device_state, byte34_mode) == 78,
               "usb device state");

int main(void) {
  int32_t version = 0, error = -1;
  /* Before any port is open a request fails and says so through the last error. */
  kv_device_version_and_id id;
  if (kv_get_device_version_and_id(255, &id) != 0) return 1;
  if (!kv_get_last_error(&error) || error != KV_ERROR_REQUEST_FAILED) return 2;
  if (!kv_api_version(&version) || version != KV_API_VERSION) return 3;
  if (!kv_get_last_error(&error) || error != KV_ERROR_NONE) return 4;
  /* The flash dump requests are exports of their own; length 0 sends nothing and leaves
   * the ok byte alone. */
  {
    uint8_t ok = 7, byte = 0;
    flash_dump_read_request(255, 0, 0, &byte, &ok);
    flash_dump_write_request(255, 0, 0, &byte, &ok);
    if (ok != 7) return 5;
  }
  printf("tessaro interface %d\n", (int)version);
  return 0;
}
