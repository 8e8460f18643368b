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

/* ==== Router, map, commands, firmware and payloads ================================ */
/* The records below are packed and little-endian like every request record; fields
 * named after a data byte ("byte9", "word13") carry that byte or word of the register
 * as it stands. Fields an export does not fill keep the caller's values. */

/* ---- Router and routed devices ------------------------------------------------- */

#pragma pack(push, 1)
/* The modem's two parameter blocks (94 bytes): the first block is register 0x5000
 * (48 bytes), the second 0x5007 (56 bytes). */
typedef struct router_params {
  uint16_t word1;
  uint16_t word3;
  uint8_t byte6;             /* written only */
  uint16_t word7;
  uint8_t byte17;            /* written only */
  uint8_t axes_beacons[3];   /* the three beacons that define the axes */
  uint32_t flags;            /* bits 0-7 byte 28, 8-15 byte 19, 16-23 byte 5; bit 15 freezes the map */
  float value29;             /* word 29 / 1000 */
  uint8_t update_rate;       /* update rate code */
  int32_t value22;           /* written only, 14 bits; a negative value is first set to 0 */
  int32_t count24;           /* written only, sent as the value - 1; below 1 it is first set to 1 */
  uint8_t mode22;            /* written only, 2 bits (top bits of word 22) */
  uint8_t byte9;
  int32_t air_temperature_c; /* signed byte 20 + 23 */
  uint8_t byte47;
  uint8_t byte18;
  uint8_t value25;           /* bits 0-4 of byte 25 */
  uint8_t byte0;
  uint8_t value32_high;      /* bits 4-7 of byte 32 */
  uint8_t read_done;         /* set to 1 by the read */
  uint8_t value33;           /* bits 0-5 of byte 33 */
  uint8_t value32_low;       /* bits 2-3 of byte 32 */
  uint8_t byte34;
  uint8_t byte10;
  uint8_t byte11;
  uint8_t update_position_mode; /* byte 12 */
  uint32_t long35;
  uint8_t flag39_7;
  uint8_t value39;           /* bits 0-4 of byte 39 */
  float value40;             /* byte 40 / 10 */
  uint8_t flag39_6;
  uint8_t byte41;
  int8_t byte42;
  int16_t word13;
  uint8_t bytes43[3];        /* bytes 43 to 45 */
  uint8_t read_second;       /* in: the read also reads the second block */
  uint8_t second_read;       /* 1 when the second block was read */
  int16_t second_word0;
  int16_t second_word2;
  float second_float4;
  uint8_t second_bytes8[9];  /* second block bytes 8 to 16 */
  uint16_t second_word17;
  int16_t second_word19;
  uint16_t second_words21[3]; /* second block words 21, 23, 25 */
  uint8_t second_byte27;
} router_params;

/* What the modem keeps of a routed device (57 bytes; register 0x5002, 28 data bytes or
 * 45 in the extended form). */
typedef struct routed_device_params {
  int32_t height;      /* of a mobile beacon; sent as 16 bits */
  uint8_t byte2;
  uint32_t word6;      /* read only */
  uint32_t word8;      /* read only */
  uint8_t bytes10[3];  /* bytes 10 to 12 */
  int32_t long16;
  int32_t long20;
  uint8_t flag14_7;
  uint8_t flag13_7;
  uint8_t flag14_6;
  int32_t value13;     /* bits 0-4 of byte 13 */
  int32_t value14;     /* bits 0-4 of byte 14 */
  uint8_t byte24;
  int32_t value15;     /* signed byte 15 */
  uint8_t extended;    /* in: the 45-byte form */
  int16_t ext_words[6]; /* words 28 to 38 of the extended form; 0 otherwise */
  uint8_t ext_bytes[4]; /* bytes 40 to 43 of the extended form; 0 otherwise */
} routed_device_params;

/* Location block of a routed device (35 bytes; register 0x5003). */
typedef struct ext_routed_device_params {
  int32_t x, y, z;     /* a beacon's location */
  uint8_t selector;    /* also sent as byte 5 of the read */
  uint8_t reserved13[3];
  int32_t long13;      /* data bytes 13-16 */
  int32_t long17;      /* data bytes 17-20 */
  int32_t long21;      /* data bytes 21-24 */
  uint8_t write_kind;  /* written only: 2 a location, 0 a height; bit 2 sends extra[] */
  uint8_t extra[6];    /* written only, data bytes 26 to 31 */
} ext_routed_device_params;

#define TESSARO_ROUTED_LIST_ENTRIES 255

/* One device of the modem's list, short form (from 4 answer bytes b0..b3). */
typedef struct routed_device_entry {
  uint8_t byte0, byte1, byte2;
  uint8_t byte3_low;   /* b3 AND 0x3F */
  uint8_t byte3_bit6;
  uint8_t byte3_bit7;
} routed_device_entry;

/* The routed devices, short form: the count, then the entries (1531 bytes). */
typedef struct routed_devices_list {
  uint8_t count;
  routed_device_entry entries[TESSARO_ROUTED_LIST_ENTRIES];
} routed_devices_list;

/* One device of the modem's list, long form (from 7 answer bytes b0..b6). */
typedef struct routed_device_entry2 {
  uint8_t byte0, byte1, byte2;
  uint8_t byte4, byte5;
  uint8_t byte3_low;   /* b3 AND 0x3F */
  uint8_t byte6;
  uint8_t byte3_bit6;
  uint8_t byte3_bit7;
} routed_device_entry2;

/* The routed devices, long form (2296 bytes). */
typedef struct routed_devices_list2 {
  uint8_t count;
  routed_device_entry2 entries[TESSARO_ROUTED_LIST_ENTRIES];
} routed_devices_list2;

/* Masks of the devices and submaps in use (128 bytes); words 16 to 31 only in the
 * extended form (0 after a short read). */
typedef struct mask_devices_and_submaps {
  uint32_t words[32];
} mask_devices_and_submaps;

/* The updates mask (64 bytes). */
typedef struct updates_mask {
  uint32_t words[16];
} updates_mask;

/* A movement target (13 bytes; register 0x5100). */
typedef struct router_movetarget {
  uint8_t byte0;
  uint8_t reserved1[3];
  int32_t word1;       /* sent as 16 bits (data bytes 1-2) */
  int32_t word3;       /* sent as 16 bits (data bytes 3-4) */
  uint8_t byte5;
} router_movetarget;
#pragma pack(pop)

/* Reads the first router block (4 tries; decoded whatever the outcome) and, when
 * read_second is set, the second. ok reports the first block. */
TESSARO_API void mb_read_router_params(uint8_t address, router_params *record, uint8_t *ok);
/* Writes the first router block; 4 tries. May correct value22 and count24 (above). */
TESSARO_API void mb_write_router_params(uint8_t address, router_params *record, uint8_t *ok);
/* Writes the second router block; 4 tries. */
TESSARO_API void mb_write_router_params2(uint8_t address, const router_params *record, uint8_t *ok);
/* A routed device's block, by its own address. cached != 0: the modem's copy, 1 try;
 * else relayed to the device, 2 tries. */
TESSARO_API void mb_read_routed_device_params(uint8_t address, routed_device_params *record, uint8_t cached,
                                              uint8_t *ok);
/* Writes it (relayed when cached != 0 or byte2 is 0, else to the modem's copy); 4 tries. */
TESSARO_API void mb_write_routed_device_params(uint8_t address, const routed_device_params *record,
                                               uint8_t cached, uint8_t *ok);
/* The location block of a routed device; 4 tries each. */
TESSARO_API void mb_read_ext_routed_device_params(uint8_t address, ext_routed_device_params *record, uint8_t *ok);
TESSARO_API void mb_write_ext_routed_device_params(uint8_t address, const ext_routed_device_params *record,
                                                   uint8_t *ok);
/* The 128-byte second extension of a routed device; 4 tries each. */
TESSARO_API void mb_read_ext2_routed_device_params(uint8_t address, uint8_t *buffer128, uint8_t *ok);
TESSARO_API void mb_write_ext2_routed_device_params(uint8_t address, const uint8_t *data128, uint8_t *ok);
/* The modem's device list, page by page (8 or 16 entries a page) until the count is
 * covered, a page fails or 255 entries are stored. ok reports the last page. */
TESSARO_API void mb_read_routed_devices_list(uint8_t address, routed_devices_list *list, uint8_t *ok);
TESSARO_API void mb_read_routed_devices_list2(uint8_t address, routed_devices_list2 *list, uint8_t *ok);
/* Masks of devices and submaps: 128 bytes when bit 0 of options is set, else 64. */
TESSARO_API void mb_read_mask_devices_and_submaps(uint8_t address, mask_devices_and_submaps *record,
                                                  uint8_t options, uint8_t *ok);
TESSARO_API void mb_write_mask_devices_and_submaps(uint8_t address, const mask_devices_and_submaps *record,
                                                   uint8_t options, uint8_t *ok);
TESSARO_API void mb_read_updates_mask(uint8_t address, updates_mask *record, uint8_t *ok);
/* The 10-byte beacon sequence; the read zero-terminates it in the 11-byte buffer. */
TESSARO_API void mb_read_router_beacons_seq(uint8_t address, uint8_t *buffer11, uint8_t *ok);
TESSARO_API void mb_write_router_beacons_seq(uint8_t address, const uint8_t *sequence10, uint8_t *ok);
TESSARO_API void mb_write_router_movetarget(uint8_t address, const router_movetarget *record, uint8_t *ok);
/* The 32-byte list of sleeping robots. */
TESSARO_API void mb_write_robots_sleeping_list(uint8_t address, const uint8_t *list32, uint8_t *ok);

/* ---- Map, distances and positions ----------------------------------------------- */

#pragma pack(push, 1)
/* One submap (152 bytes; register 0x6000 + number, 80 data bytes or 100 extended). */
typedef struct submap_params {
  uint8_t number;        /* in: the submap */
  uint8_t bytes0[15];    /* data bytes 0 to 14; bit 0 of bytes0[1]: submap frozen */
  int32_t value16;
  int32_t value18;
  int32_t value63;
  int32_t angle;         /* hundredths of a degree, 0 to 35999 (the write normalises it) */
  uint8_t bytes22[4];    /* data bytes 22 to 25 */
  uint8_t points_count;  /* polygon points, 8 at most */
  uint8_t reserved37[3];
  int32_t points[8][2];  /* x, y */
  int32_t value61;
  int32_t value66;
  uint8_t byte15;
  uint8_t byte65;
  uint8_t byte79_out;    /* written to data byte 79 */
  uint8_t reserved115;
  int32_t values68[4];   /* words 68, 70, 72, 74 */
  uint16_t word26;
  uint8_t byte79_in;     /* read from data byte 79 */
  uint8_t bytes76[3];    /* data bytes 76 to 78 */
  uint8_t extended;      /* in: the 100-byte form */
  uint8_t reserved139;
  int32_t value80;       /* extended form; 0 otherwise */
  uint8_t bytes82[8];    /* extended form; 0 otherwise */
} submap_params;

/* Parameters of a zone header part of kind 0. */
typedef struct zones_part_header {
  uint8_t kind;
  uint8_t reserved9[3];
  int32_t value6;
  int32_t value8;
  int32_t long10;
  uint32_t word14;
  uint8_t name[20];
} zones_part_header;

/* One part of the limiting zones (48 bytes; register 0x1210). */
typedef struct zones_part {
  uint8_t byte0;
  uint8_t byte1;
  int8_t part_kind;      /* -1 a zone header, any other value a polygon part */
  uint8_t byte3;
  uint8_t byte4;
  uint8_t reserved5[3];
  union {
    zones_part_header header;  /* header parts (only kind 0 carries the rest) */
    int32_t points[4][2];      /* polygon parts: four points x, y */
  };
} zones_part;

typedef struct floor_entry {
  int32_t value0;
  int32_t value4;
  uint8_t byte8;
  uint8_t byte9;
  uint8_t reserved[2];
} floor_entry;

/* The floors (200 bytes; register 0x5020, 168 data bytes). */
typedef struct floors {
  uint8_t bytes0[8];
  floor_entry floor[16];
} floors;

/* One measured distance between two beacons (12 bytes). */
typedef struct distance_entry {
  uint8_t first;
  uint8_t first_channel;  /* 3 bits, 6-byte form only, else 0 */
  uint8_t second;
  uint8_t second_channel; /* 3 bits, 6-byte form only, else 0 */
  float distance;
  uint8_t zero;
  uint8_t reserved[3];
} distance_entry;

/* The last distances (193 bytes): room for 16 entries, of which a read fills 8. */
typedef struct last_ultrasound_ranges {
  distance_entry entries[16];
  uint8_t count;          /* 8 after every read */
} last_ultrasound_ranges;

/* Distances of a pack (100 bytes). */
typedef struct pack_ultrasound_ranges {
  uint8_t mode;           /* in: sent as the request's mode byte */
  uint8_t reserved1[3];
  distance_entry entries[8];
} pack_ultrasound_ranges;

/* A distance to hold fixed (10 bytes; register 0x4003). */
typedef struct frozen_us_range {
  uint8_t first;
  uint8_t reserved1;
  uint8_t second;
  uint8_t reserved3;
  uint32_t distance;
  uint8_t byte8;
  uint8_t byte9;
} frozen_us_range;

/* One device of a position pack (36 bytes). */
typedef struct device_coordinates {
  uint8_t address;
  uint8_t reserved1[3];
  int32_t channel;        /* bits 0-2 of byte 16 in the 18-byte form, else 0 */
  int32_t x, y, z;
  uint8_t byte13;
  uint8_t value14;        /* bits 0-4 of byte 14 */
  uint8_t reserved22[2];
  int32_t flag14_7;       /* 0 or 1 */
  uint8_t byte15;
  uint8_t reserved29;
  uint16_t word16;        /* 22-byte form only */
  uint32_t long18;
} device_coordinates;

/* The latest positions of up to six devices, and a user payload fetched with them
 * (368 bytes). */
typedef struct devices_coordinates_pack {
  device_coordinates devices[6];
  uint8_t status_bit0;
  uint8_t status_bytes[3];   /* the three bytes after the status byte */
  uint8_t status_bit1_inverted;
  uint8_t status_bits3_6[4];
  uint8_t payload_length;    /* 0 when no payload was fetched */
  uint8_t payload[128];
  uint8_t reserved354[6];
  int64_t payload_stamp;
} devices_coordinates_pack;

#define TESSARO_STREAM_LOG_ENTRIES 17

typedef struct stream_log_entry {
  uint8_t length;            /* 0 when the entry was not accepted */
  uint8_t kind;
  uint8_t reserved2[2];
  uint32_t time;
  uint8_t payload[128];
} stream_log_entry;

/* The modem's stream log (2320 bytes; the most entries that its 128-byte register
 * can carry). */
typedef struct stream_log {
  uint32_t long0;
  uint8_t bytes4[3];
  uint8_t entry_count;
  stream_log_entry entries[TESSARO_STREAM_LOG_ENTRIES];
} stream_log;

typedef struct rovik_usb_beacon {
  uint8_t address;
  uint8_t reserved1[3];
  int32_t x, y, z;
} rovik_usb_beacon;

/* Beacons that a mobile beacon on USB knows (100 bytes). */
typedef struct rovik_usb_beacons_coords {
  uint8_t count;             /* 6 at most */
  uint8_t reserved1[3];
  rovik_usb_beacon beacons[6];
} rovik_usb_beacons_coords;

typedef struct rovik_usb_position_item {
  uint8_t byte;
  uint8_t reserved1[3];
  int32_t value_a;
  int32_t value_b;
} rovik_usb_position_item;

/* Position parameters of a mobile beacon on USB (181 bytes). */
typedef struct rovik_usb_position_params {
  int32_t values[9];
  uint8_t count;             /* 4 at most */
  uint8_t reserved37[3];
  rovik_usb_position_item items[11];
  uint8_t byte39;
  uint8_t reserved173[3];
  float float40;
  uint8_t byte44;
} rovik_usb_position_params;
#pragma pack(pop)

/* Adds (command[0] = 0) or deletes (1) the submap command[1]; 32 bytes sent; 4 tries. */
TESSARO_API void mb_write_submaps_command(uint8_t address, const uint8_t *command32, uint8_t *ok);
/* One submap; 4 tries each. The write normalises the caller's angle and sends at most
 * 8 points. */
TESSARO_API void mb_read_submap_params(uint8_t address, submap_params *record, uint8_t *ok);
TESSARO_API void mb_write_submap_params(uint8_t address, submap_params *record, uint8_t *ok);
/* Zone parts: the reads also return the more-parts flag. */
TESSARO_API void mb_write_zones_part(uint8_t address, const zones_part *record, uint8_t *ok);
TESSARO_API void mb_read_zones_part_first(uint8_t address, zones_part *record, uint8_t *more, uint8_t *ok);
TESSARO_API void mb_read_zones_part_next(uint8_t address, zones_part *record, uint8_t *more, uint8_t *ok);
TESSARO_API void mb_write_floors(uint8_t address, const floors *record, uint8_t *ok);
TESSARO_API void mb_read_floors(uint8_t address, floors *record, uint8_t *ok);
/* The last eight distances; bit 0 of options reads the 6-byte form with channels. */
TESSARO_API void mb_read_last_ultrasound_ranges(uint8_t address, uint8_t options, last_ultrasound_ranges *record,
                                                uint8_t *ok);
TESSARO_API void mb_read_pack_ultrasound_ranges(uint8_t address, uint8_t options, pack_ultrasound_ranges *record,
                                                uint8_t *ok);
/* The record's entry count, limited to 0 to 16. */
TESSARO_API int32_t get_last_us_ranges_num(const last_ultrasound_ranges *record);
/* Writes eight distances to be used in place of measured ones (bit 0 of options is
 * sent along). */
TESSARO_API void mb_write_simulated_us_ranges(uint8_t address, uint8_t options, const distance_entry *entries8,
                                              uint8_t *ok);
TESSARO_API void mb_write_frozen_us_range(uint8_t address, const frozen_us_range *record, uint8_t *ok);
/* 32 two-byte distance adjustments, unchanged. */
TESSARO_API void mb_read_ranges_measure_adj(uint8_t address, uint8_t *buffer64, uint8_t *ok);
TESSARO_API void mb_write_ranges_measure_adj(uint8_t address, const uint8_t *data64, uint8_t *ok);
/* Positions: options bit 0 the 18-byte form, else bit 1 the 22-byte form, else the
 * 16-byte form; bit 2 also fetches a payload that the modem announces (and keeps it in
 * the library's payload ring). ok reports the last request made. */
TESSARO_API void mb_read_devices_coordinates_pack_ext(uint8_t address, uint8_t options,
                                                      devices_coordinates_pack *record, uint8_t *ok);
/* The modem's stream log; entries with a bad checksum keep length 0. Untouched on
 * failure. */
TESSARO_API void mb_read_stream_log(uint8_t address, stream_log *record, uint8_t *ok);
TESSARO_API void mb_read_rovik_usb_beacons_coords(uint8_t address, rovik_usb_beacons_coords *record, uint8_t *ok);
TESSARO_API void mb_read_rovik_usb_position_params(uint8_t address, rovik_usb_position_params *record,
                                                   uint8_t *ok);

/* ---- Device commands ------------------------------------------------------------ */

#pragma pack(push, 1)
/* A numbered command with its arguments (205 bytes; register 0xB007). */
typedef struct misc_command {
  uint8_t code;
  uint8_t args[201];
  uint16_t reply;       /* the two reply bytes of the device's answer, after every call */
  uint8_t args_length;  /* 0: the default 26 bytes; at most 201 */
} misc_command;
#pragma pack(pop)

/* Restarts the device; 8 tries. A broadcast (address 0) reports failure. */
TESSARO_API void mb_force_reset(uint8_t address, uint8_t *ok);
/* Sleep (kind 0) or wake (kind 2); kinds other than 1 to 3 are sent as 0; 3 tries. A
 * broadcast reports failure. */
TESSARO_API void mb_force_sleep(uint8_t address, uint8_t kind, uint8_t flag, uint8_t *ok);
/* Sends a numbered command; 3 tries (command 7 once). Command 1 to address 255 closes
 * the port afterwards: the unit restarts. An argument length above 201 is refused. */
TESSARO_API void mb_write_misc_command(uint8_t address, misc_command *record, uint8_t *ok);

/* ---- Firmware, flash and device files ------------------------------------------- */

#pragma pack(push, 1)
/* One block of a broadcast firmware update (40 bytes). */
typedef struct fw_buf32_multiprog {
  uint32_t offset;
  uint8_t data[32];
  uint16_t param1;
  uint16_t param2;
} fw_buf32_multiprog;

/* Progress of a broadcast update (297 bytes). */
typedef struct fw_update_multi_status {
  uint32_t finished;           /* bit i: the i-th device has finished */
  uint16_t device_count;
  uint16_t entries_per_device;
  uint8_t block_states[256];   /* 0 to 3 each */
  uint8_t update_state;
  uint8_t progress[32];        /* per device; all 255 when the device sent none */
} fw_update_multi_status;

/* A modem's own view of a broadcast update (44 bytes). */
typedef struct fw_update_multi_status_self {
  uint32_t value0;             /* in: low 16 bits sent as frame bytes 4-5; out: answer bytes 0-3 */
  uint8_t byte8;
  uint8_t reserved5[3];
  uint32_t long4;
  uint8_t bytes9[32];
} fw_update_multi_status_self;

/* One part of a device file (132 bytes). */
typedef struct filet_item {
  uint16_t file_code;  /* the register is file_code + 0xF000 (modulo 0x10000) */
  uint16_t part;       /* from 0 */
  uint16_t parts;      /* parts of the file */
  uint8_t length;      /* data bytes of this part, 120 at most */
  uint8_t header[5];   /* further header bytes, carried as they are */
  uint8_t data[120];
} filet_item;
#pragma pack(pop)

/* Sets the flash address of the next blocks and clears the sum-echo error count;
 * 8 tries. The file form takes an address whose top bits carry the write mode. */
TESSARO_API void mb_write_flash_adr(uint8_t address, uint32_t start, uint8_t *ok);
TESSARO_API void mb_write_flash_adr_file(uint8_t address, uint32_t start, uint8_t *ok);
/* Writes 32 firmware bytes at offset (data: pointer and highest index; bytes past the
 * array are sent as 0) under the firmware time-out profile, which stays set; 8 tries.
 * With check word 241 or more, a device echo that differs from the block's sum fails
 * the try. */
TESSARO_API void mb_fw_write_buf32(uint8_t address, uint16_t check, int32_t offset, const uint8_t *data,
                                   int32_t highest, uint8_t *ok);
/* The same for the embedded computer's firmware; the echo is always checked. */
TESSARO_API void mb_fw_write_buf32_sbc(uint8_t address, int32_t offset, const uint8_t *data, int32_t highest,
                                       uint8_t *ok);
/* length bytes (242 at most; more is refused) of a file image at offset. */
TESSARO_API void mb_fw_write_buf32_file(uint8_t address, uint16_t check, int32_t offset, const uint8_t *data,
                                        int32_t highest, uint8_t length, uint8_t *ok);
/* Starts the written firmware (main, embedded computer, file image); 6 tries. */
TESSARO_API void mb_start_fw_update(uint8_t address, uint8_t *ok);
TESSARO_API void mb_start_fw_update_sbc(uint8_t address, uint8_t *ok);
TESSARO_API void mb_start_fw_update_file(uint8_t address, uint8_t *ok);
/* A block of a broadcast update; 8 tries. */
TESSARO_API void mb_fw_write_buf32_multiprog(uint8_t address, const fw_buf32_multiprog *record, uint8_t *ok);
/* Status of a broadcast update; 3 tries. */
TESSARO_API void mb_read_fw_update_multi_status(uint8_t address, fw_update_multi_status *record, uint8_t *ok);
TESSARO_API void mb_read_fw_update_multi_status_self(uint8_t address, fw_update_multi_status_self *record,
                                                     uint8_t *ok);
/* A command of a broadcast update: 128 (or, in the second form, 48) bytes of data;
 * 3 tries. No ok byte: both out values 0 mean success. */
TESSARO_API void mb_write_multi_fw_command(uint8_t address, const uint8_t *data, int32_t highest, int32_t *code,
                                           int32_t *detail);
TESSARO_API void mb_write_multi_fw_command2(uint8_t address, const uint8_t *data, int32_t highest, int32_t *code,
                                            int32_t *detail);
/* One part of a device file, with the given number of tries (at least 1); relayed reads
 * of 4 tries or more use the slow time-out profile. */
TESSARO_API void mb_read_filet_item_ext(uint8_t address, filet_item *item, uint8_t *ok, uint8_t tries);
/* The same with 3 tries. */
TESSARO_API void mb_read_filet_item(uint8_t address, filet_item *item, uint8_t *ok);
/* Writes one part (write_code 1: function 0x10, 0: 0x11); 10 tries. A length above 120
 * is refused. */
TESSARO_API void mb_write_filet_item(uint8_t address, const filet_item *item, uint8_t write_code, uint8_t *ok);
/* The sum modulo 256 of the data of the last firmware block prepared. */
TESSARO_API uint16_t get_fw_checksum_16(void);
/* Block tries whose sum echo was wrong since the last flash address write. */
TESSARO_API int32_t get_num_cs_errors(void);

/* ---- User payloads and their decoders ------------------------------------------- */

#pragma pack(push, 1)
/* A payload to send (up to 247 bytes): its length (246 at most), then the data. */
typedef struct user_payload_send {
  uint8_t length;
  uint8_t data[246];
} user_payload_send;

/* A payload fetched from the modem (266 bytes). */
typedef struct user_payload_fetch {
  uint8_t source;      /* the sending device */
  int64_t stamp;       /* 0 when the payload is too short for it */
  uint8_t length;      /* data bytes */
  uint8_t data[256];
} user_payload_fetch;

/* Telemetry of a kubrel robot (76 bytes). */
typedef struct kubrel_telemetry {
  uint16_t value30;    /* payload byte 30 x 100 */
  int16_t value31;     /* word 31 x 10 */
  int16_t value34;
  int16_t value35;
  uint16_t word36;
  uint16_t word38;
  uint8_t reserved[64];
} kubrel_telemetry;

typedef struct kubrel_lidar {
  uint16_t distance;   /* 12 bits */
  uint8_t status;      /* 0 to 15 */
  uint8_t zero;
} kubrel_lidar;

/* Lidar distances of a kubrel robot (112 bytes). */
typedef struct kubrel_lidars {
  kubrel_lidar entries[12];
  uint8_t reserved[64];
} kubrel_lidars;

/* Location of a kubrel robot (78 bytes). */
typedef struct kubrel_location {
  int32_t x;
  int32_t y;
  int32_t z;           /* 0 */
  uint16_t extra;      /* from the second location payload */
  uint8_t reserved[64];
} kubrel_location;

/* A location radio packet (48 bytes). */
typedef struct radio_location {
  uint8_t address;
  uint8_t data[47];
} radio_location;

/* A telemetry radio packet (258 bytes). */
typedef struct radio_telemetry {
  uint8_t address;
  uint8_t length;
  uint8_t data[256];
} radio_telemetry;

/* A user payload radio packet (257 bytes). */
typedef struct radio_user_payload {
  uint8_t length;
  uint8_t data[256];
} radio_user_payload;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#endif /* TESSARO_H */
