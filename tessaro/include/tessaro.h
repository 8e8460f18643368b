/*
 * tessaro: the device communication library of the indoor positioning system.
 *
 * Conventions shared by every export:
 *  - plain functions with the C calling convention; no exported variables;
 *  - fixed-width integers; a yes/no result is a uint8_t holding 1 or 0;
 *  - records and buffers belong to the caller; the library keeps no pointer to them
 *    after the call (registered callbacks and their user data excepted);
 *  - device address 255 is the unit on the open port, any other value is relayed by it;
 *  - texts: zero-terminated single-byte texts, fixed 16-byte name fields, or
 *    length-prefixed texts (a length byte, then up to 255 characters);
 *  - nothing raises an error across the interface: failures are results.
 *
 * Request exports fill one shared set of request and answer buffers, so a host runs
 * one request export at a time (the exchange itself is serialised by the library).
 */
#ifndef TESSARO_H
#define TESSARO_H

#include <stdint.h>

#if defined(TESSARO_BUILDING)
#define TESSARO_API __attribute__((visibility("default")))
#else
#define TESSARO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Ports: discovery, opening, selection and hold ------------------------------- */
/*
 * Serial ports are known by their short tty names (ttyACM0, pts/3). Where a port number
 * is asked for, it is the decimal digits of that name read as one number (ttyACM12 ->
 * 12). Opening by name accepts tty character devices only.
 */

#define TESSARO_PORT_LIST_ENTRIES 100

#pragma pack(push, 1)
/* One entry of the port list. */
typedef struct port_list_entry {
  uint8_t index; /* 0 to 99 */
  uint8_t state; /* 1 the main port, 0 another known port, 255 an empty entry */
  char name[16]; /* up to 15 characters, padded with zero bytes */
} port_list_entry;

/* The caller's buffer of kv_get_ports_list (1808 bytes). */
typedef struct port_list_buffer {
  port_list_entry entries[TESSARO_PORT_LIST_ENTRIES];
  uint8_t reserved[8]; /* set to 0 */
} port_list_buffer;
#pragma pack(pop)

/* Called with 1 right before a USB device is switched off or on again, and with 0 at
 * the end of each device search; on the searching thread, never during a single
 * exchange. */
typedef void (*tessaro_connection_status_callback)(int32_t status);

/* Searches the present units for the modem's port and opens it as current and main
 * port; 1 when a port was opened. Does nothing within 0.2 s after a try or while
 * another search runs (unless it began 15 s ago or more). */
TESSARO_API uint8_t robot_port_open_try(void);
/* Opens the named serial port (short name or path under /dev; tty devices only) and
 * makes it current and main; 1 on success. 0 at once while another opening runs. */
TESSARO_API uint8_t robot_port_open_by_name(const char *name);
/* Closes the current port. */
TESSARO_API void robot_port_close(void);
/* Address 255: forgets the unit's version and closes the current port; else nothing. */
TESSARO_API void robot_port_close_if_usb(uint8_t address);
/* 1 while the current port is open. */
TESSARO_API uint8_t robot_port_opened(void);
/* The current port's changed flag (0 without a port); the setter returns its flag. */
TESSARO_API uint8_t get_modem_status_changed(void);
TESSARO_API uint8_t set_modem_status_changed(uint8_t flag);
/* Of the port saved by a pending single exchange, else of the current port: whether it
 * was opened with its settings (0 without a port), whether its unit's version is known
 * (0 without a port), its port number (1 without a port). */
TESSARO_API uint8_t get_port_was_opened(void);
TESSARO_API uint8_t get_modem_version_available(void);
TESSARO_API int32_t get_modem_comport_num(void);
/* The host reports that the unit on the current port answered its version request. */
TESSARO_API void modem_version_success(void);
/* Installs the connection-status callback; NULL removes it. */
TESSARO_API void set_connection_status_callback(tessaro_connection_status_callback callback);
/* Kept for hosts of older versions: an empty text, 0, 1, and the flag unchanged. */
TESSARO_API const char *get_modem_com_id(void);
TESSARO_API uint8_t GetResetPort(void);
TESSARO_API uint8_t GetRobotPortOpenTry_RobotsListFlag(void);
TESSARO_API uint8_t SetRobotPortOpenTry_RobotsListFlag(uint8_t flag);

/* Refreshes the known serial ports from the present units and fills the list (index
 * in the list = port index of the selection exports); 1, or 0 for a NULL buffer.
 * Makes the first port current and main (closed) when there is no main port. */
TESSARO_API uint8_t kv_get_ports_list(port_list_buffer *buffer);
/* 1 when a port became known or was forgotten since the last kv_get_ports_list. */
TESSARO_API uint8_t kv_ports_list_changed(void);
/* Opens the listed port and makes it current and main; the open's result. The name
 * form takes a 16-byte name field (ASCII case ignored); 0 when no port has it. */
TESSARO_API uint8_t kv_select_port(uint8_t index);
TESSARO_API uint8_t kv_select_port_by_name(const char *name);
/* The listed port becomes current for the next request export only (opened when
 * needed); the port current before comes back after that export. */
TESSARO_API uint8_t kv_select_port_single_exchange(uint8_t index);
TESSARO_API uint8_t kv_select_port_by_name_single_exchange(const char *name);
/* 1 while a single exchange waits for its request. */
TESSARO_API uint8_t kv_single_exchange_pending(void);
/* Ends a pending single exchange; 1 when one was pending. */
TESSARO_API uint8_t kv_single_exchange_cancel(void);
/* Queues 1 to 255 raw bytes for the named serial port (16-byte name field); they leave
 * on the port's stream reader thread. 0 when refused (no port, bad length, queue full). */
TESSARO_API uint8_t kv_port_write_raw_by_name(const char *name, const uint8_t *data, uint32_t length);
/* flag != 0: closes every serial port and keeps them closed (no search, no opening by
 * name); 0: releases the hold. Returns the number of open serial ports. */
TESSARO_API int32_t kv_ports_hold(int32_t flag);
/* Number of serial ports with an open device. */
TESSARO_API int32_t kv_ports_open_count(void);

/* ---- Serial time-out profiles of the current port -------------------------------- */

/* Selects the standard profile (0) on the current port; 1 when it was applied to an
 * open serial port, 0 otherwise (no port, a UDP port, or the system refused). */
TESSARO_API uint8_t com_timeouts_std(void);
/* Selects the long (flag != 0) or medium (flag == 0) firmware profile; result as above.
 * On a UDP port only the answer margin changes. */
TESSARO_API uint8_t com_timeouts_fwupd(uint8_t flag);

/* ---- UDP link to a network modem ------------------------------------------------ */

/* Opens the modem at host (name or address) and UDP port; time_out_ms is the answer
 * time-out of each request (the profile's margin is added). The link becomes the current
 * and main port, closing the previous main port. 1 on success, 0 when the address cannot
 * be resolved or connected, or while another port opening runs. */
TESSARO_API uint8_t robot_port_open_udp(const char *host, uint16_t port, uint16_t time_out_ms);
/* 1 when the current port is a UDP link that refused the last request because the
 * modem stopped answering (a probe goes out once a second until it answers). */
TESSARO_API uint8_t robot_port_udp_link_down_refused(void);

/* ---- Frames --------------------------------------------------------------------- */

/* Relay mode: while on, read and write requests use the relayed function codes
 * (0x23, 0x30, 0x31 in place of 0x03, 0x10, 0x11). Any nonzero flag switches it on. */
TESSARO_API void tessaro_force_retranslator_mode(uint8_t flag);

/* ---- Request counters ----------------------------------------------------------- */

/* Requests sent and requests that failed (sleep commands excepted), since last set. */
TESSARO_API int32_t get_modbus_rq_total(void);
TESSARO_API int32_t get_modbus_rq_failed(void);
TESSARO_API void set_modbus_rq_total(int32_t value);
TESSARO_API void set_modbus_rq_failed(int32_t value);
/* The two reserved bytes of the last successful write answer (low byte first). */
TESSARO_API uint16_t get_modbus_reserved_answer(void);

/* ---- Register access ------------------------------------------------------------ */
/*
 * Request exports take the device address first (255 the unit on the port, others
 * relayed by it) and report success in the ok byte they are given (1 or 0). A byte
 * array is passed as a pointer and its highest index (length - 1).
 */

/* Reads count holding registers from start. Clears up to 255 bytes of the buffer and
 * copies min(2 * count, highest + 1, 255) answer bytes; 4 tries. */
TESSARO_API void mb_read_holding_regs(uint8_t address, uint16_t start, uint16_t count, uint8_t *buffer,
                                      int32_t highest, uint8_t *ok);
/* Writes count (at most 123) holding registers from start with 2 * count bytes of data
 * (bytes past the caller's array are sent as 0); the echoed start and count are
 * returned. 4 tries, 50 ms apart. */
TESSARO_API void mb_write_holding_regs(uint8_t address, uint16_t start, uint16_t count, const uint8_t *data,
                                       int32_t highest, uint16_t *echoed_start, uint16_t *echoed_count,
                                       uint8_t *ok);

/* ---- Identity, state and telemetry -------------------------------------------- */
/* Records are packed and little-endian; fields an export does not fill keep the
 * caller's values. Booleans are one byte holding 0 or 1. */

#pragma pack(push, 1)
/* Who a unit is (38 bytes). */
typedef struct versions_and_id {
  uint8_t request_options; /* in: sent as the request's mode byte (bit 0: a unit in its
                              bootloader stays there longer) */
  uint8_t fw_major;
  uint8_t fw_minor;
  uint8_t reserved3;
  int32_t fw_build;
  uint8_t device_type;
  uint8_t reserved9[3];
  int32_t hw_code; /* bit 0: inverse system */
  uint8_t hw_variant;
  uint8_t sbc_fw_major; /* embedded computer firmware */
  uint8_t sbc_fw_minor;
  uint8_t sbc_fw_build;
  uint8_t cpu_id[12];
  int32_t answer_byte23;
  uint8_t unit_status; /* 0 when not read */
  uint8_t hw_code2;
} versions_and_id;

/* State of a robot or mobile beacon, and the short telemetry of a beacon, in one
 * layout (166 bytes). Each read fills only its own fields. */
typedef struct robot_state_data {
  int32_t accel_x_mg, accel_y_mg, accel_z_mg;
  int32_t mag_x_mgauss, mag_y_mgauss, mag_z_mgauss;
  uint8_t status_a;
  uint8_t status_b;
  uint8_t reserved26[8];
  float rail_3v3; /* hundredths of a volt */
  uint16_t supply_voltage_raw; /* 14 bits; scaled per device type by the host */
  uint16_t supply_current_raw;
  int32_t temperature_c;
  uint8_t answer_byte29;
  uint16_t rail_3v3_raw;
  int16_t answer_word27;
  uint32_t time_since_reset;
  uint8_t byte34_flags[4]; /* bits 0 to 3 of answer byte 34 */
  uint8_t supply_flag_high;
  uint8_t supply_flag_low;
  uint8_t extra_value_present;
  int32_t extra_value;
  uint8_t flag_c;
  uint8_t flag_d;
  uint8_t flag_e;
  uint8_t answer_byte27;
  uint8_t flag_f;
  uint8_t answer_byte28;
  int32_t signed_word;
  uint16_t unsigned_word;
  uint16_t telemetry_word16;
  uint16_t word_g;
  uint32_t telemetry_long9;
  uint8_t flag_h;
  uint8_t telemetry_byte14;
  uint8_t telemetry_byte15;
  float telemetry_value18;
  uint32_t telemetry_long9_alt; /* second form, when bit 1 of telemetry byte 13 is set */
  uint8_t telemetry_flags[3]; /* bits 1 to 3 of telemetry byte 13 */
  uint8_t power_save;
  uint8_t telemetry_byte19;
  uint8_t answer_byte14;
  uint16_t answer_word15;
  uint8_t answer_byte24;
  uint8_t answer_byte5;
  uint8_t telemetry_byte23;
  uint8_t telemetry_flag4;
  uint8_t byte34_flag4;
  uint8_t shared_flag;
  uint32_t telemetry_long24;
  uint8_t telemetry_byte28;
  uint8_t telemetry_byte29;
  uint32_t answer_long18;
  uint32_t answer_long0;
  uint8_t telemetry_byte30;
  uint8_t telemetry_flag7;
  uint8_t answer_byte27_copy;
  uint8_t telemetry_byte31;
  uint8_t raw_state[36];
  uint8_t byte34_mode; /* bits 6 and 7 of answer byte 34 */
} robot_state_data;

/* Extended state pages (249 bytes). */
typedef struct robot_state_ext_data {
  int32_t first_block[9];
  int32_t second_block[9];
  int32_t third_block[3];
  uint8_t block_flag;
  uint8_t block_kind; /* of the last page read */
  uint8_t reserved86[14];
  int32_t common_value1;
  int32_t common_value2;
  uint16_t common_word;
  uint8_t reserved110[2];
  float common_float;
  int32_t common_value3;
  uint8_t pages; /* in: 32-byte pages to read, 0 counts as 1, more than 4 as 4 */
  uint8_t raw_pages[128];
} robot_state_ext_data;

/* Bootloader status (18 bytes). */
typedef struct bootloader_status {
  uint8_t selector; /* in: the register read is 0xFD00 + selector */
  uint8_t reserved1;
  uint16_t status;
  uint8_t data[14];
} bootloader_status;
#pragma pack(pop)

/* Firmware version, device type, hardware code and CPU identifier. A failed read
 * zeroes cpu_id and answer_byte23; a unit on the port (255) that does not answer as a
 * unit of this system fails. */
TESSARO_API void mb_read_versions_and_id(uint8_t address, versions_and_id *record, uint8_t *ok);
/* Writes the identity of a USB-attached unit; 4 tries. */
TESSARO_API void mb_write_usb_dev_versions_and_id(uint8_t address, const versions_and_id *record,
                                                  uint8_t *ok);
/* State of a robot or mobile beacon (mode: the request's mode byte). */
TESSARO_API void mb_read_robot_state_data(uint8_t address, robot_state_data *record, uint8_t mode, uint8_t *ok);
/* Short telemetry of a beacon, into its own fields of the same layout. */
TESSARO_API void mb_read_beacon_short_telemetry(uint8_t address, robot_state_data *record, uint8_t *ok);
/* Reads record->pages pages of extended state; stops at the first failed page. */
TESSARO_API void mb_read_robot_state_ext_data(uint8_t address, robot_state_ext_data *record, uint8_t mode,
                                              uint8_t *ok);
/* Bootloader status of the selected register; 3 tries. */
TESSARO_API void mb_read_bootloader_status(uint8_t address, bootloader_status *record, uint8_t *ok);
/* Result byte of the unit's interfaces self-test; 3 tries, slow time-outs. */
TESSARO_API void mb_read_interfaces_test_res(uint8_t address, uint8_t *result, uint8_t *ok);

/* ---- Traffic log (logs/err_traffic.log in the library's folder) ----------------- */

/* The text argument is length-prefixed: text[0] is the length, text[1..] the characters. */
/* Opens the log when closed and appends "<date time>: <text>". */
TESSARO_API void write_err_traffic_to_log(const uint8_t *text);
/* Appends the line only while the log is open. */
TESSARO_API void write_err_traffic_to_log_cond(const uint8_t *text);
/* Opens the log and writes "start". */
TESSARO_API void write_err_traffic_start(void);
/* Writes "stop" and closes the log when it is open. */
TESSARO_API void write_err_traffic_stop(void);

/* ---- Device types --------------------------------------------------------------- */

/* Only the low byte of the code counts. Each returns 1 or 0. */
TESSARO_API uint8_t device_type_is_robot(uint32_t code);
TESSARO_API uint8_t device_type_is_beacon(uint32_t code);
TESSARO_API uint8_t device_type_is_rovik(uint32_t code);
TESSARO_API uint8_t device_type_is_tx_only(uint32_t code);
TESSARO_API uint8_t device_type_is_beacon_or_rovik(uint32_t code);
TESSARO_API uint8_t device_type_is_modem(uint32_t code);
TESSARO_API uint8_t device_type_is_hubrex(uint32_t code);
/* TDMA classification: 0 unless the inverse-system flag is set; then 1 or 2 by family. */
TESSARO_API int32_t device_tdma_type(uint32_t code);
/* Sets the inverse-system flag (moves codes 32 and 41 to the mobile beacons); returns it. */
TESSARO_API uint8_t force_inverse_system(uint8_t flag);

#ifdef __cplusplus
}
#endif

#endif /* TESSARO_H */
