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
/* 1 while the current port is open. A serial port whose line has hung up (the device
 * went away) is closed here and answers 0. */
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
/* The same port's own name for texts that name it: the short tty name of a serial port
 * (ttyACM0, pts/3), host:port of a UDP link. Copied into name, cut to size - 1 bytes and
 * ended with a zero byte; 0 (and an empty name) without a port. */
TESSARO_API uint8_t get_modem_port_name(char *name, uint32_t size);
/* The same port's unit and its own requests: milliseconds since the first request to it
 * (address 255) that went unanswered since the port last answered anything; 0 while it
 * answers, and without an open port. Requests relayed to the devices behind the unit
 * never start the count. Reads no lock. */
TESSARO_API uint32_t robot_port_unanswered_ms(void);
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

/* ---- Radio settings ------------------------------------------------------------ */

#pragma pack(push, 1)
/* The radio items of a settings write (31 bytes). Items go out in id order as an id
 * byte and the value's low bytes; the flags choose the optional items. */
typedef struct radio_parameters_regs {
  uint8_t item0_address; /* item 0, always */
  uint32_t item1;        /* 2 bytes; left out when omit_item1 is set */
  uint8_t item2;
  uint8_t item3;
  uint8_t item4; /* sent only when send_item4 is set */
  uint8_t item5;
  uint8_t item6;
  uint32_t item7; /* 3 bytes */
  uint16_t item8;
  uint8_t item9;
  uint8_t item10;
  uint8_t item11_present;
  uint8_t item11;
  uint8_t item12;
  uint8_t item13;
  uint8_t item14;
  uint8_t item15;
  uint32_t item16; /* 3 bytes; sent when nonzero */
  uint8_t omit_item1;
  uint8_t send_item4;
  uint8_t block; /* request byte 5: the radio block written */
} radio_parameters_regs;

/* A radio frequency scan on a modem (13 bytes). */
typedef struct radio_scan_freq {
  uint8_t command;
  uint8_t reserved1[3];
  int16_t step; /* its low byte is sent */
  uint8_t reserved6[2];
  uint16_t value;
  uint8_t reserved10[2];
  uint8_t option;
} radio_scan_freq;
#pragma pack(pop)

/* The radio chip's 48-byte register block (block: request byte 5) into the caller's
 * array: up to 64 bytes, bytes 48 to 63 set to 0, never past highest; 2 tries. The
 * bytes are written even after a failure; use them only when ok is 1. */
TESSARO_API void mb_read_radio_parameters_regs(uint8_t address, uint8_t *buffer, int32_t highest, uint8_t *ok,
                                               uint8_t block);
/* Writes the radio items of the record; 4 tries, slow time-outs. */
TESSARO_API void mb_write_radio_parameters_regs(uint8_t address, const radio_parameters_regs *record,
                                                uint8_t *ok);
/* Writes item 0 (and item 16 when nonzero) only; 4 tries, slow time-outs. */
TESSARO_API void mb_write_radio_address_only(uint8_t address, const radio_parameters_regs *record, uint8_t *ok);
/* Sets the radio chip's own address; 1 try. */
TESSARO_API void mb_set_cc1101_address(uint8_t address, uint8_t new_address, uint8_t *ok);
/* Starts a radio frequency scan; 4 tries, 10 ms apart. */
TESSARO_API void mb_write_radio_scan_freq(uint8_t address, const radio_scan_freq *record, uint8_t *ok);

/* ---- Ultrasound and infrared settings ------------------------------------------ */

#pragma pack(push, 1)
/* Ultrasound settings (82 bytes). The first three bytes choose the layout; the settings
 * version gives the block length (0: 32 bytes, 1: 46, any other: 56) and is sent as
 * request byte 5. The write puts every field back where the read takes it from. */
typedef struct ultrasound_parameters {
  uint8_t device_type;      /* in: channel pair and TDMA rules */
  uint8_t sub_variant;      /* in: channel pair rule */
  uint8_t settings_version; /* in */
  uint8_t flag_4_0;         /* bit 0 of byte 4 */
  uint8_t bits_5_01;        /* bits 0-1 of byte 5 */
  uint32_t word0;           /* u16 at 0 */
  uint8_t byte2;
  uint8_t byte3;
  uint32_t word6;       /* u16 at 6 */
  int32_t word8;        /* i16 at 8 */
  uint32_t byte15;      /* written back unless the TDMA type is 2 */
  uint8_t flag_4_3;
  uint8_t flag_5_4;
  uint8_t flags_4_4to7[4];
  uint8_t flag_5_6;
  uint8_t flag_10_6;
  uint8_t bits_10;      /* bits 1-4 of byte 10, plus 16 for its bit 7 */
  uint8_t flag_5_7;
  uint8_t not_flag_10_5;
  uint8_t not_flag_4_1;
  uint8_t flag_4_2;
  uint8_t byte14;
  uint8_t flag_10_0;
  uint8_t bits_11_0to5;
  uint8_t bits_12_0to6;
  uint8_t byte13;
  uint8_t byte16;       /* written back unless the TDMA type is 1 */
  uint8_t byte17;
  uint8_t tdma_slot;    /* byte 15 for TDMA type 2, byte 16 for type 1 */
  uint8_t bits_11_6to7;
  uint8_t bytes18_25[8];
  uint8_t not_flag_5_2;
  uint8_t flag_5_3;
  uint8_t byte26;
  uint16_t word27_46;   /* low byte 27, high byte 46 (56-byte layout) */
  uint8_t byte28;
  uint8_t channels[2];     /* bytes 29-30 without the channel pair rule; else 0 and 5 */
  uint8_t byte31;
  uint8_t alt_channels[2]; /* bytes 29-30 with the channel pair rule */
  uint8_t ext32_36[5];     /* 100, 1, 70, 3, 10 from a 32-byte block */
  uint8_t ext38_45[8];
  uint8_t ext37;
  uint16_t ext47;          /* 56-byte layout */
  uint8_t ext49;
  uint8_t ext50;
} ultrasound_parameters;

/* A UWB radio unit's settings in the short form of the same register (16 bytes). */
typedef struct uwb_parameters {
  float value0; /* u16 at 0 / 100 */
  float value1; /* u16 at 2 / 100 */
  float value2; /* u16 at 4 / 10 */
  float value3; /* u16 at 6 / 10 */
} uwb_parameters;

/* The last ultrasound measurement (8 bytes). */
typedef struct ultrasound_results {
  float value0;
  float value1;
} ultrasound_results;

/* Amplitude self-calibration state (34 bytes). */
typedef struct ultrasound_ampl_selfcal_state {
  uint8_t data[32];
  uint16_t word32;
} ultrasound_ampl_selfcal_state;

/* Amplitude self-calibration command (12 bytes). */
typedef struct ultrasound_ampl_selfcal_cmd {
  uint8_t command;
  uint8_t reserved1[3];
  uint16_t argument;     /* commands other than 5 and 30 */
  uint8_t reserved6[2];
  uint8_t argument_byte; /* commands other than 5 and 30 */
  uint8_t cmd5_byte;     /* command 5 */
  uint16_t cmd5_30_word; /* commands 5 and 30 */
} ultrasound_ampl_selfcal_cmd;

/* Infrared state (4 bytes). */
typedef struct ir_state {
  uint8_t byte0;
  uint8_t byte1;
  uint16_t word2;
} ir_state;

/* Infrared parameters (30 bytes); read and written at the same bytes. */
typedef struct ir_parameters {
  uint8_t enabled;   /* bit 0 of byte 4 */
  uint8_t byte5;
  uint8_t reserved2[2];
  uint32_t word0;    /* u16 at 0 */
  uint8_t byte2;
  uint8_t byte3;
  uint8_t reserved10[2];
  float value6;      /* u16 at 6 / 1000 */
  float value8;      /* u16 at 8 / 1000 */
  uint8_t byte10;
  uint8_t byte11;
  uint8_t reserved22[2];
  uint32_t byte12;   /* its low byte */
  uint8_t bits_13;   /* bits 0-2 of byte 13 */
  uint8_t reserved29;
} ir_parameters;
#pragma pack(pop)

/* Ultrasound settings of the version in the record; 4 tries. The read decodes even
 * after a failure. */
TESSARO_API void mb_read_ultrasound_parameters(uint8_t address, ultrasound_parameters *record, uint8_t *ok);
TESSARO_API void mb_write_ultrasound_parameters(uint8_t address, const ultrasound_parameters *record,
                                                uint8_t *ok);
/* UWB settings of the unit on the port (the address is not used); 4 tries. */
TESSARO_API void mb_read_uwb_parameters(uint8_t address, uwb_parameters *record, uint8_t *ok);
TESSARO_API void mb_write_uwb_parameters(uint8_t address, const uwb_parameters *record, uint8_t *ok);
/* The last ultrasound measurement; 1 try. */
TESSARO_API void mb_read_ultrasound_results(uint8_t address, ultrasound_results *record, uint8_t *ok);
/* Amplitude self-calibration: state (3 tries) and command (5 tries). */
TESSARO_API void mb_read_ultrasound_ampl_selfcal_state(uint8_t address, ultrasound_ampl_selfcal_state *record,
                                                       uint8_t *ok);
TESSARO_API void mb_write_ultrasound_ampl_selfcal_cmd(uint8_t address, const ultrasound_ampl_selfcal_cmd *record,
                                                      uint8_t *ok);
/* Infrared state and parameters; 1 try each. */
TESSARO_API void mb_read_ir_state(uint8_t address, ir_state *record, uint8_t *ok);
TESSARO_API void mb_read_ir_parameters(uint8_t address, ir_parameters *record, uint8_t *ok);
TESSARO_API void mb_write_ir_parameters(uint8_t address, const ir_parameters *record, uint8_t *ok);

/* ---- Ultrasound signal dumps --------------------------------------------------- */
/*
 * A captured signal is read page by page; every page carries an extra byte and the
 * capture's sequence byte. Sample arrays are passed as pointer and highest index and
 * are never written past it; a page that could not be read leaves its samples alone.
 */

#pragma pack(push, 1)
/* What to dump (12 bytes). */
typedef struct ultrasound_rcv_request {
  uint8_t mode;          /* 0 receive, 1-2 receive with information, 3 receiver, 4 register */
  uint8_t channel;       /* request byte 5 of every page */
  uint8_t receiver;      /* receiver code (mode 3) or register offset (mode 4) */
  uint8_t start_flag_a;
  uint8_t start_flag_b;
  uint8_t reserved5[3];
  uint32_t options;      /* bit 0: two information pages; bit 1: extended information */
} ultrasound_rcv_request;

/* What a dump found (146 bytes); each dump writes its own fields. */
typedef struct ultrasound_rcv_data {
  uint8_t sequence;      /* the pages' sequence byte, 255 when they disagree */
  uint8_t page2_extra;
  uint8_t reserved2[2];
  float value;           /* pages 0 and 1 extra bytes as a signed word / 1000 */
  uint32_t info0;        /* info u16 at 0 */
  int32_t info2;         /* i16 at 2 */
  uint32_t info4;        /* u16 at 4 */
  int32_t info6;         /* i16 at 6 */
  uint32_t info12;       /* u16 at 12 */
  int32_t info14;        /* i16 at 14 */
  uint32_t info8;        /* u16 at 8 */
  int32_t info18;        /* i16 at 18; 100500 until an information page arrives */
  uint32_t info20;       /* byte 20 */
  uint32_t info21;       /* u16 at 21 */
  uint32_t pair_a[2];    /* the pair with the larger second value */
  uint32_t pair_b[2];
  uint8_t page3_extra;
  uint8_t reserved65;
  uint16_t info30;       /* auto-gain test */
  uint16_t extra_word;   /* pages 0 and 1 extra bytes (self-receive and listener) */
  int8_t g1_b0;
  uint8_t g1_b1;
  uint8_t g1_b2;
  uint8_t reserved73;
  uint16_t g1_w3;
  uint8_t g1_b5;
  uint8_t g1_b6;
  uint16_t g1_p2_w0;     /* second information page */
  uint8_t g1_p2_b2;
  uint8_t reserved81;
  uint16_t g1_p2_w3;
  uint8_t g1_p2_b5;
  uint8_t reserved85;
  int8_t g2_b7;
  uint8_t g2_b8;
  uint8_t g2_b9;
  uint8_t reserved89;
  uint16_t g2_w10;
  uint8_t g2_b12;
  uint8_t g2_b13;
  uint16_t g2_p2_w6;
  uint8_t g2_p2_b8;
  uint8_t reserved97;
  uint16_t g2_p2_w9;
  uint8_t g2_p2_b11;
  uint8_t reserved101;
  int8_t g3_b14;
  uint8_t g3_b15;
  uint8_t g3_b16;
  uint8_t reserved105;
  uint16_t g3_w17_25;    /* byte 17 low, byte 25 high */
  uint8_t g3_b26;
  uint8_t g3_b29;
  uint16_t g3_p2_w12;
  uint8_t g3_p2_b14;
  uint8_t reserved113;
  uint16_t g3_p2_w15;
  uint8_t g3_p2_b17;
  uint8_t reserved117[3];
  uint32_t ext_long[2];  /* extended information */
  int16_t ext_words[6];
  uint32_t info31;       /* byte 31 */
  uint8_t page5_flag;    /* bit 0 of page 5's extra byte */
  uint8_t two_info_pages;
} ultrasound_rcv_data;

/* Oscilloscope of a mobile beacon on USB (277 bytes). */
typedef struct rovik_usb_oscill {
  uint8_t samples[220];
  uint8_t reserved220[36];
  uint8_t byte220;
  uint8_t byte223;
  uint8_t reserved258[2];
  int32_t word224;
  int32_t word226;
  int32_t word229;
  uint32_t byte231;
  uint8_t byte228;
} rovik_usb_oscill;
#pragma pack(pop)

/* A receive dump (8 pages of 32 samples, plus information pages by mode); up to 6
 * rounds, 10 ms apart. ok is 1 only when every page of a round was read. */
TESSARO_API void mb_read_ultrasound_rcv_data(uint8_t address, const ultrasound_rcv_request *request,
                                             uint8_t *samples, int32_t highest, ultrasound_rcv_data *data,
                                             uint8_t *ok);
/* A self-receive test (8 pages of 128 samples); up to 3 rounds that re-read only the
 * pages still missing; bad CRCs are accepted only when accept_bad_crc is set. */
TESSARO_API void mb_read_ultrasound_selfrcv_data(uint8_t address, uint8_t *samples, int32_t highest,
                                                 ultrasound_rcv_data *data, uint8_t *ok, uint8_t receiver_code,
                                                 uint8_t start_flag, uint8_t mode_bits, uint8_t accept_bad_crc);
/* What a listening beacon hears (8 pages of 128 samples); up to 6 rounds. */
TESSARO_API void mb_read_ultrasound_listener_data(uint8_t address, uint8_t *samples, int32_t highest,
                                                  ultrasound_rcv_data *data, uint8_t *ok, uint8_t byte5);
/* Automatic-gain receive test between the device and a peer (never itself). */
TESSARO_API void mb_read_ultrasound_autogain_rcv_data(uint8_t address, uint8_t peer, uint16_t parameter,
                                                      uint8_t *samples, int32_t highest,
                                                      ultrasound_rcv_data *data, uint8_t *ok);
/* The signal header of a capture (31 bytes; bytes past length read as 0), as register
 * reads decode it: fills the header fields info0 … info21, pair_a, pair_b and the three
 * window groups g1 … g3 (without their second-page fields); leaves the rest alone. For
 * captures that arrive in the stream. */
TESSARO_API void decode_ultrasound_signal_header(const uint8_t *header, int32_t length,
                                                 ultrasound_rcv_data *data);
/* Loads a transmit waveform of 1 to 4080 samples in blocks of 16; stops at the first
 * failed block. Samples past the caller's array go out as 0. */
TESSARO_API void mb_write_ultrasound_tx_dump(uint8_t address, uint16_t count, const int16_t *samples,
                                             int32_t highest, uint8_t *ok);
/* The oscilloscope of a mobile beacon on USB and its value; 1 try. */
TESSARO_API void mb_read_rovik_usb_oscill(uint8_t address, rovik_usb_oscill *record, float *value, uint8_t *ok);

/* ---- Inertial unit, position filter and compass -------------------------------- */

#pragma pack(push, 1)
/* One 48-byte table block of the inertial unit with its flags (50 bytes). */
typedef struct imu_table_block {
  uint8_t data[48];
  uint8_t present; /* read: the block was read; write: the block is there to write */
  uint8_t changed; /* write: write it; cleared when written */
} imu_table_block;

/* Inertial unit parameters (639 bytes): main block, second block, two extra blocks
 * and nine table blocks. Blocks that could not be read hold 255 in every byte. */
typedef struct imu_parameters {
  uint8_t main0;
  uint8_t reserved1[3];
  int32_t main_words[3];   /* i16 at 1, 3, 5 */
  float main_floats[3];    /* f32 at 7, 11, 15 */
  uint8_t main19;
  uint8_t main20;          /* low 4 bits on read */
  uint8_t main21;          /* read back; written as read */
  uint8_t main22_26[5];
  uint8_t main28;
  uint8_t main27;          /* read back; written as read */
  uint8_t with_second;     /* in: also the second block */
  uint8_t second_done;     /* the second block was read or written */
  uint8_t second0_16[17];
  uint8_t reserved57;
  uint16_t second17;
  uint8_t second19_32[14];
  int16_t second33;
  uint8_t main29;
  uint8_t main30;
  uint8_t second35;
  uint8_t reserved79;
  int16_t second36;
  uint8_t second38;
  uint8_t reserved83;
  uint32_t second39;
  uint8_t extra_a[48];
  uint8_t extra_b[48];
  uint8_t extra_a_present;
  uint8_t extra_b_present;
  uint8_t extra_a_changed;
  uint8_t extra_b_changed;
  uint8_t with_blocks;     /* in: also the extra and table blocks (needs with_second) */
  imu_table_block tables[9];
} imu_parameters;

/* Inertial data of a remote device relayed by a modem (108 bytes). */
typedef struct imu_via_modem {
  uint8_t byte0;
  uint8_t kind;          /* 0: three longs and ten words; else nine words */
  uint8_t reserved2[2];
  uint32_t value2;       /* u32 at 2 */
  int32_t words[9];      /* kind nonzero: i16 at 6 to 22 */
  int32_t longs[3];      /* kind 0: i32 at 6, 10, 14 */
  int32_t words18[10];   /* kind 0: i16 at 18 to 36 */
  float floats[3];       /* kind 0: bytes 6 to 17 as floats */
} imu_via_modem;

/* Gyroscope data (40 bytes). */
typedef struct gyroscope_data {
  int32_t values[6];     /* i16 at 0 to 10 */
  int32_t value12;       /* i16 at 12 when -10000 <= v < 10000, else unchanged */
  int32_t values14[3];   /* i16 at 14, 16, 18 */
} gyroscope_data;

/* Debug registers: eight floats and eight words (64 bytes). */
typedef struct debug_regs {
  float floats[8];
  int32_t words[8];      /* low 16 bits on the wire */
} debug_regs;
#pragma pack(pop)

/* Inertial unit parameters: main block (2 tries), the second block when asked, then
 * the extra and table blocks when asked. ok reports the main and second blocks. */
TESSARO_API void mb_read_imu_parameters(uint8_t address, imu_parameters *record, uint8_t *ok);
/* Writes the main block, the second when asked, then every present and changed block
 * (3 tries each); a block that failed keeps its changed flag. */
TESSARO_API void mb_write_imu_parameters(uint8_t address, imu_parameters *record, uint8_t *ok);
/* Inertial data of a remote device through the modem; 2 tries. */
TESSARO_API void mb_read_imu_via_modem(uint8_t address, imu_via_modem *record, uint8_t *ok);
/* The position filter's 83-byte block, unchanged; 4 tries. */
TESSARO_API void mb_read_ekf_parameters(uint8_t address, uint8_t *buffer, uint8_t *ok);
TESSARO_API void mb_write_ekf_parameters(uint8_t address, const uint8_t *data, uint8_t *ok);
/* Gyroscope data; 1 try. */
TESSARO_API void mb_read_gyroscope_data(uint8_t address, gyroscope_data *record, uint8_t *ok);
/* Debug registers: read (1 try) and write (5 tries). */
TESSARO_API void mb_read_bebug_regs(uint8_t address, debug_regs *record, uint8_t *ok);
TESSARO_API void mb_write_debug_regs(uint8_t address, const debug_regs *record, uint8_t *ok);
/* Calibration starts. Those that need a device address fail at address 0 (broadcast)
 * after all their tries. */
TESSARO_API void mb_start_compass_calibration(uint8_t address, uint8_t start, uint8_t *ok);
TESSARO_API void mb_start_compass_rel_rotation(uint8_t address, const int16_t *angle, uint8_t *ok);
TESSARO_API void mb_start_compass_correction(uint8_t address, const int16_t *value, uint8_t *ok);
TESSARO_API void mb_start_gyroscope_calibration(uint8_t address, uint8_t mode, uint8_t *ok);

/* ---- Movement and robots ------------------------------------------------------- */

#pragma pack(push, 1)
/* Movement parameters (29 bytes). */
typedef struct movement_parameters {
  uint8_t byte0;
  uint8_t reserved1[3];
  float value7;        /* u16 at 7 / 10 */
  uint16_t word1;      /* a read 0 is stored as 1 */
  uint8_t byte4;
  uint8_t byte3;
  uint8_t byte5;
  uint8_t reserved13[3];
  int32_t words[3];    /* i16 at 9, 11, 13 */
  uint8_t byte15;
} movement_parameters;

/* Control parameters (26 bytes); 16-byte form, or the 8-byte form of older devices. */
typedef struct control_parameters {
  uint8_t long_form;   /* in: the device has the 16-byte form */
  uint8_t not_bit0;
  uint8_t not_bit3;
  uint8_t not_bit4;
  uint8_t not_bit5;
  uint8_t not_bit1;
  uint8_t bit2;
  uint8_t bit6;        /* from the unit's own answer frame */
  uint8_t bits_3_0to2;
  uint8_t bits_3_3to5;
  uint8_t bits_3_6to7;
  uint8_t bit7;
  uint8_t byte1;
  uint8_t byte4;
  uint8_t byte5;
  uint8_t byte2;
  uint8_t bits_6_0to5;
  uint8_t byte7;
  uint8_t byte8;       /* 1 in the 8-byte form */
  uint8_t bytes9_14[6];
  uint8_t byte8_copy;  /* not written */
} control_parameters;

/* Self-control parameters (29 bytes): beacon and mobile-beacon form (form 1), robot
 * form (form 0); form 255 when the device is neither. */
typedef struct selfcontrol_parameters {
  uint8_t form;
  uint8_t reserved1[7];
  union {
    struct {
      int32_t word0;   /* i16 at 0 */
      uint8_t reserved12;
      uint8_t byte2;
      uint8_t byte3;
      uint8_t reserved15;
    } beacon;
    struct {
      uint8_t not_bit0;
      uint8_t reserved9[3];
      float byte2;     /* byte 2 / 100 */
    } robot;
  } u;
  float byte1;         /* robot: byte 1 / 10 */
  uint8_t byte3;       /* robot */
  uint8_t byte4;       /* robot */
  uint8_t reserved22[2];
  float float5;        /* robot: f32 at 5 */
  uint8_t bit1;        /* robot: bit 1 of byte 0 */
} selfcontrol_parameters;

/* A movement-control command (23 bytes); the command byte comes first. */
typedef struct move_control {
  uint8_t command;
  uint8_t byte1;
  uint8_t byte2;
  uint8_t reserved3;
  int16_t word3;
  uint8_t reserved6[2];
  int16_t word6;
  uint8_t reserved10[2];
  int16_t word8;
  uint8_t reserved14[2];
  uint8_t byte5;
  uint8_t bytes10_15[6];
} move_control;

/* Direct motor control (6 bytes). */
typedef struct motors_ctrl2 {
  uint16_t word0;
  uint16_t word2;
  uint8_t flag;        /* 0 or 1 */
  uint8_t reserved5;
} motors_ctrl2;

/* Records of the q58 robot model: the answer bytes in order. */
typedef struct robotq58_power {
  uint16_t word0, word2, word4;
  uint8_t byte6;
  uint32_t long7;
  uint8_t byte11;
  uint8_t raw[20];
} robotq58_power;

typedef struct robotq58_encoders {
  int32_t left;
  int32_t right;
  uint32_t time;
  uint8_t raw[20];
} robotq58_encoders;

typedef struct robotq58_lidars {
  int16_t distances[14];
  uint32_t time;
  uint8_t raw[32];
} robotq58_lidars;

typedef struct robotq58_location {
  int32_t x, y, z;
  uint16_t word12;
  uint8_t byte14;
  uint32_t time;
  uint8_t raw[13];
} robotq58_location;

typedef struct robotq58_raw_imu {
  int16_t values[6];
  uint32_t time;
  uint8_t raw[16];
} robotq58_raw_imu;

/* A robot's position as written (32 bytes). */
typedef struct robot_position {
  uint32_t x, y, z;
  int16_t angle;
  uint8_t raw[18];
} robot_position;
#pragma pack(pop)

/* Movement parameters; 1 try each. */
TESSARO_API void mb_read_movement_parameters(uint8_t address, movement_parameters *record, uint8_t *ok);
TESSARO_API void mb_write_movement_parameters(uint8_t address, const movement_parameters *record, uint8_t *ok);
/* Control parameters: the 16-byte form first, then the record's form (2 + 2 tries for
 * the read, 4 + 4 for the write). */
TESSARO_API void mb_read_control_parameters(uint8_t address, control_parameters *record, uint8_t *ok);
TESSARO_API void mb_write_control_parameters(uint8_t address, const control_parameters *record, uint8_t *ok);
/* Self-control parameters; the read picks the form from the device type (2 tries),
 * the write sends the record's form (3 tries; nothing is sent for form 255). */
TESSARO_API void mb_read_selfcontrol_parameters(uint8_t address, selfcontrol_parameters *record,
                                                uint8_t device_type, uint8_t *ok);
TESSARO_API void mb_write_selfcontrol_parameters(uint8_t address, const selfcontrol_parameters *record,
                                                 uint8_t *ok);
/* A movement-control command; 5 tries, 50 ms apart, movement time-outs. */
TESSARO_API void mb_write_move_control(uint8_t address, const move_control *record, uint8_t *ok);
/* Robot parameter blocks: block[0] selector, block[1] length (2 to 34; others are not
 * sent), block[2..33] contents. The read fills block[2..33] with the selected block. */
TESSARO_API void mb_write_robot_parameters(uint8_t address, const uint8_t *block, uint8_t *ok);
TESSARO_API void mb_read_robot_parameters(uint8_t address, uint8_t *block, uint8_t *ok);
/* Motor directions (each flag inverts one motor); 3 tries. */
TESSARO_API void mb_correct_motors_direction(uint8_t address, uint8_t invert_a, uint8_t invert_b,
                                             uint8_t invert_c, uint8_t *ok);
/* Direct motor control; 3 tries. */
TESSARO_API void mb_write_motors_ctrl2(uint8_t address, const motors_ctrl2 *record, uint8_t *ok);
/* Stops a running movement program; 5 tries, 100 ms apart. */
TESSARO_API void mb_stop_movement_program(uint8_t address, uint8_t *ok);
/* Motors of the q58 robot model (16 bytes); 5 tries, 50 ms apart. */
TESSARO_API void mb_write_robotq58_motors_ctrl(uint8_t address, const uint8_t *data, uint8_t *ok);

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

/* The library keeps its own files (traffic log, USB write trace, stream diagnostics) in
 * $TESSARO_HOME when set, else in the folder the host program names here (its own
 * program folder; null or empty forgets it), else in the executable's folder when it is
 * writable, else in $XDG_DATA_HOME/<executable's name> (~/.local/share/<name>). */
TESSARO_API void set_host_program_folder(const char *folder);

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

/* ---- Stream packets and their records ------------------------------------------- */

/* A stream packet, as modems and other units send it on their own:
 *   0xFF, kind 'G' or 'J', type code (u16), payload length L (u8), N payload bytes,
 *   CRC-16/MODBUS of all bytes before it (low byte first).
 * N is L for most types; some types have a fixed N whatever L says, the beacon lists
 * take N from their first payload byte. The records below are filled by the library's
 * decoders; all are packed and little-endian, and every offset is part of the interface.
 * A 64-bit time stamp is in milliseconds; a type that carries 32 bits leaves the high
 * half zero. Fields past a record's current count keep what earlier packets left. */

#pragma pack(push, 1)

/* 0x0001 (16-byte form, centimetres), 0x0011 (32-bit millimetres), 0x0081 (64-bit
 * real-time stamp): the position of a mobile beacon. */
typedef struct rovik_coordinates {
  uint64_t timestamp_ms;
  uint8_t realtime_stamp;     /* 1 = 64-bit real-time stamp, 0 = 32-bit device time */
  int32_t x_mm, y_mm, z_mm;
  uint8_t flags;              /* bit 0 coordinates unavailable, bit 7 out of geofencing zone */
  uint8_t address;
  uint16_t yaw_and_flags;     /* bits 0-11 pair yaw in 0.1 deg, bit 12 pair centre, bit 13 no yaw */
  uint16_t time_shift_ms;     /* ultrasound emission to location */
  uint8_t ext1_present;
  int16_t ext1_mm[3];
  uint8_t ext2_present;
  uint8_t ext2_unavailable;   /* bits 0, 1, 2: X, Y, Z unavailable */
  uint8_t ext3_present;
  uint8_t ext3_data[195];
} rovik_coordinates;

typedef struct stream_beacon_position {
  uint8_t address;
  int32_t x_mm, y_mm, z_mm;
  uint8_t reserved;
} stream_beacon_position;

/* 0x0002 (centimetres), 0x0012 (millimetres): stationary beacon positions. */
typedef struct beacons_coordinates {
  uint8_t count; /* at most 16 */
  stream_beacon_position beacons[16];
  uint8_t unused[7];
} beacons_coordinates;

/* 0x0003 (32-bit stamp), 0x0083 (64-bit stamp). */
typedef struct raw_imu {
  int16_t accel[3];           /* 1 mg per unit */
  int16_t gyro[3];            /* 0.0175 deg/s per unit */
  int16_t compass[3];
  uint8_t address;
  uint8_t aux_value[4];       /* a 32-bit value, copied byte by byte */
  uint8_t aux_byte;
  uint64_t timestamp_ms;
  uint8_t realtime_stamp;
  uint8_t unavailable;        /* bits 0, 1, 2: accelerometer, gyroscope, compass */
  uint8_t aux_bytes[3];
  uint8_t unused[3];
} raw_imu;

typedef struct raw_distance {
  uint8_t address;
  int32_t distance_mm;
  uint8_t flags;              /* bit 0: distance unavailable */
} raw_distance;

/* 0x0004, 0x0084: distances from a mobile beacon to up to 16 beacons. */
typedef struct raw_distances {
  uint8_t address;
  uint8_t count;
  raw_distance distances[16];
  uint64_t timestamp_ms;
  uint8_t realtime_stamp;
  uint16_t time_shift_ms;
  uint8_t unused[3];
} raw_distances;

typedef struct distance_candidate {
  uint8_t id;
  int32_t distance_mm;
} distance_candidate;

typedef struct beacon_candidates {
  uint8_t address;
  distance_candidate candidates[3];
  uint8_t extra;
} beacon_candidates;

/* 0x0094: the payload's first 80 bytes. */
typedef struct nt_raw_distances_candidates {
  uint8_t address;
  beacon_candidates beacons[4];
  uint64_t timestamp_ms;
  uint16_t time_shift_ms;
  uint8_t tail;
} nt_raw_distances_candidates;

/* 0x0099: the payload's first 197 bytes; fields are named by type and offset. */
typedef struct nt_imu_fusion_nia_debug {
  uint8_t u8_0;
  uint64_t timestamp_ms;
  uint8_t u8_9;
  uint32_t u32_10[2];
  uint8_t u8_18[2];
  uint32_t u32_20[2];
  uint8_t u8_28[2];
  uint32_t u32_30;
  int32_t i32_34[4];
  uint32_t u32_50[2];
  int32_t i32_58[4];
  int16_t i16_74[3];
  uint8_t u8_80[2];
  uint16_t u16_82[2];
  int16_t i16_86[5];
  uint8_t u8_96;
  int16_t i16_97[5];
  uint8_t u8_107;
  int16_t i16_108[2];
  uint8_t u8_112;
  int16_t i16_113[2];
  uint8_t u8_117;
  uint16_t u16_118;
  uint8_t u8_120;
  int16_t i16_121[4];
  uint8_t u8_129;
  int32_t i32_130[2];
  int16_t i16_138[2];
  uint8_t u8_142[2];
  uint16_t u16_144[4];
  uint8_t u8_152;
  int16_t i16_153;
  uint16_t u16_155[7];
  int32_t i32_169[4];
  int16_t i16_185[2];
  uint16_t u16_189;
  uint8_t u8_191[4];
  uint16_t u16_195;
  uint8_t unused[3];
} nt_imu_fusion_nia_debug;

/* 0x009A: the payload's first 31 bytes. */
typedef struct nt_imu_fusion_ia_debug {
  uint8_t u8_0;
  uint64_t timestamp_ms;
  int16_t i16_9[3];
  uint8_t u8_15[2];
  uint16_t u16_17[2];
  int16_t i16_21[5];
  uint8_t unused;
} nt_imu_fusion_ia_debug;

/* 0x009B: the payload's first 40 bytes. */
typedef struct nt_imu_fusion_hf {
  uint8_t u8_0;
  uint64_t timestamp_ms;
  int16_t i16_9[13];
  uint8_t u8_35;
  int16_t i16_36[2];
} nt_imu_fusion_hf;

/* 0x0005 (32-bit stamp), 0x0085 (64-bit stamp): the fused inertial solution. */
typedef struct processed_imu {
  int32_t x_mm, y_mm, z_mm;
  int16_t quaternion[4];      /* W, X, Y, Z */
  int16_t velocity_mm_s[3];
  int16_t accel_mm_s2[3];
  uint8_t address;
  uint8_t frame_counter;
  uint64_t timestamp_ms;
  uint8_t realtime_stamp;
  uint8_t fusion_flags;       /* bits 0, 2, 3: position, quaternion, velocity not ready;
                                 bit 4 heading not captured; bit 5 device static */
  uint8_t fix_monitor;        /* high nibble own fixes in 16 cycles, low nibble IMU period ms */
  uint16_t heading_tenths_deg;
  uint8_t unused;
} processed_imu;

/* 0x0006: the payload's 16 bytes. */
typedef struct telemetry {
  uint16_t supply_mv;
  int8_t rssi_dbm;
  uint8_t address;
  uint16_t value_4;
  uint8_t data[10];
} telemetry;

/* 0x0007: the payload's 16 bytes. */
typedef struct quality {
  uint8_t address;
  uint8_t quality_percent;    /* low 7 bits */
  uint8_t zone;               /* geofencing zone number */
  uint8_t value_3;
  uint8_t value_4;
  uint8_t data[11];
} quality;

/* 0x0020, reordered from the payload. */
typedef struct rhr_telemetry {
  uint8_t pl_12;
  uint64_t pl_0;
  uint16_t pl_10;
  uint8_t pl_8;
  uint8_t pl_9;
  uint8_t pl_13[3];
  uint8_t pl_16[5];
  uint8_t unused[3];
} rhr_telemetry;

/* 0x1002: cycle phase durations. */
typedef struct timings_tr_ia {
  uint16_t head[2];
  uint32_t phases[10];
  uint8_t unused[4];
} timings_tr_ia;

/* 0x1102. */
typedef struct timings_v2_ia_nia {
  uint32_t first[11];
  uint8_t middle;
  uint32_t last[5];
  uint8_t unused[7];
} timings_v2_ia_nia;

/* 0x1114: robot telemetry, the payload's first 61 bytes as they came. */
typedef struct kubrel_tele {
  uint8_t data[61];
  uint8_t unused[3];
} kubrel_tele;

/* 0x1115, 0x1200, 0x1201, 0x1202: the payload length, then the payload. */
typedef struct stream_length_prefixed {
  uint8_t length;
  uint8_t data[263];
} stream_length_prefixed;
typedef stream_length_prefixed radio_4modem;
typedef stream_length_prefixed rovik_log1;
typedef stream_length_prefixed rovik_log2;
typedef stream_length_prefixed rovik_log3;

/* 0x1116: a radio-to-USB receiver's health. The bytes from 12 on are zero when the
 * packet is shorter than 13 (byte 12) or 20 (bytes 13-19) bytes, and always when decoded
 * through parse_streaming_packet. */
typedef struct rhu_telemetry {
  uint8_t address;
  uint16_t supply_mv;
  uint32_t work_time_s;
  uint8_t rssi_register;
  uint8_t radio_rx_per_s;
  uint8_t radio_overruns_per_s;
  uint8_t usb_frames_per_s;
  uint8_t usb_busy_per_s;
  uint8_t pl_12;
  uint8_t pl_13[7];
  uint8_t unused[4];
} rhu_telemetry;

/* 0x3001: a captured radio packet: a u32, then payload bytes 4 to 259 whatever L is. */
typedef struct radio_sniffer {
  uint32_t pl_0;
  uint8_t packet[256];
  uint8_t unused[4];
} radio_sniffer;

/* 0x4001 and 0x4002: payload bytes from 1 on; the last byte holds the first CRC byte. */
typedef struct oscill_1chan {
  uint8_t header[31];
  uint32_t value_31;
  uint8_t byte_35;
  uint8_t byte_36;
  uint8_t samples[256];
  uint8_t tail[5];
  uint8_t unused[6];
} oscill_1chan;

typedef struct oscill_2chan {
  uint8_t header[2][31];
  uint32_t value_62;
  uint8_t byte_66;
  uint8_t byte_67;
  uint8_t samples1[256];
  uint8_t gap[4];
  uint8_t samples2[256];
  uint8_t tail[5];
  uint8_t unused[3];
} oscill_2chan;

#pragma pack(pop)

/* ---- Stream reader --------------------------------------------------------------- */

/* Called on the reader thread of the packet's port with the decoded record, which is
 * valid only during the call (the next packet of that type overwrites it). */
typedef void (*stream_packet_callback)(void *user_data, uint16_t type_code, const void *record);
/* Called on the reader thread with a framing error:
 *   1 first byte not 0xFF, 2 second byte not 'G' or 'J', 3 unknown type code,
 *   4 no decoder at the length byte, 5 length refused, 6 no decoder at a payload byte,
 *   7 payload byte refused, 8 CRC mismatch. */
typedef void (*stream_error_callback)(void *user_data, uint16_t error_code);

/* A callback and its user data (16 bytes); a null function means none. */
typedef struct stream_callback_pair {
  union {
    stream_packet_callback packet;
    stream_error_callback error;
  } function;
  void *user_data;
} stream_callback_pair;

/* Port names are C strings (the first 255 characters count, letter case is ignored);
 * the empty string (or null) is the main port's channel. Channels start paused. */
/* Starts reading the port's stream (also ends a timed pause). */
TESSARO_API void serial_stream_read_start_name(const char *port_name);
/* Pauses reading; waits up to 500 ms until the reader has taken the pause. */
TESSARO_API void serial_stream_read_pause_name(const char *port_name);
/* Stops reading a named channel for tenths / 10 seconds; it resumes by itself. */
TESSARO_API void serial_stream_read_pause_4time_name(const char *port_name, float tenths);
/* 1 while the channel reads (the main port's channel also while an array source
 * remains), 0 when paused or when there is no such channel. */
TESSARO_API uint8_t is_serial_stream_active_name(const char *port_name);
/* Registers the packet callback of one type on one port's channel; a null function
 * removes it. Always returns 0. */
TESSARO_API uint8_t serial_stream_add_callback_name(const char *port_name, uint16_t type_code,
                                                    const stream_callback_pair *pair);
/* Replaces the library-wide error callback, which reports the errors of every channel
 * that has no error callback of its own. Always returns 1. */
TESSARO_API uint8_t serial_stream_add_error_callback(const stream_callback_pair *pair);
/* Called on the reader thread with every packet whose CRC matched, as it came from the
 * port (from its 0xFF byte to its CRC), before it is decoded; the bytes are valid during
 * the call only. */
typedef void (*stream_raw_packet_callback)(void *user_data, const uint8_t *packet, int32_t length);
/* Installs the raw-packet callback of one port's channel; a null function removes it.
 * Returns 1 when the channel exists, else 0. */
TESSARO_API uint8_t serial_stream_set_raw_callback_name(const char *port_name, stream_raw_packet_callback callback,
                                                        void *user_data);
/* Registers the error callback of one port's channel; a null function removes it (its
 * errors then go to the library-wide callback). 1 when the channel exists, else 0.
 * Registering (with any of the callback exports, the raw one too) returns only once no reader
 * thread is still inside the callback it replaces, so the old user data may be freed
 * at once; a callback must therefore never wait on the thread that registers. */
TESSARO_API uint8_t serial_stream_add_error_callback_name(const char *port_name,
                                                         const stream_callback_pair *pair);
/* Decodes a whole packet (from its 0xFF byte; bytes 0 to index_bound are read, the rest
 * count as zero) with the library's offline decoders, without length or CRC checks.
 * Returns the record (overwritten by the next call for that type), or null when the
 * type is unknown. */
TESSARO_API const void *parse_streaming_packet(uint16_t type_code, const uint8_t *packet,
                                               int32_t index_bound);
/* Feeds a copy of the bytes to the main port's channel in place of port data, also
 * while it is paused. The second argument is not used. */
TESSARO_API void serial_stream_set_arr_source(const uint8_t *bytes, int32_t unused,
                                              uint32_t length);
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
/* Reads length bytes of the flash dump from offset into buffer, in blocks of up to 128
 * bytes (3 tries each); stops at the first block that fails. A range that reaches past
 * the 16-bit offsets is refused (ok 0, nothing sent); with length 0 nothing is sent and
 * the ok byte is not written. */
TESSARO_API void flash_dump_read_request(uint8_t address, uint32_t offset, uint32_t length, uint8_t *buffer,
                                         uint8_t *ok);
/* Writes length bytes from data at offset, block by block under the slow time-out
 * profile; the same limits. */
TESSARO_API void flash_dump_write_request(uint8_t address, uint32_t offset, uint32_t length,
                                          const uint8_t *data, uint8_t *ok);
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

/* ==== Compact public interface (kv_) ============================================== */
/*
 * For programs that drive a modem's network without knowing its registers. Each export
 * takes or fills one small packed record and returns 1 on success, 0 on failure. Most
 * also leave a process-wide last error (kv_get_last_error):
 *   0 success, 1 the device request failed, 2 opening the port failed, 4 nothing to return.
 * A failed export leaves the caller's record as it was. Exports marked "identity first"
 * read the identity of the unit on the port before anything else (up to 6 reads over
 * about a quarter of a second); when it never answers they return 0 with last error 1
 * and send nothing more. Address 255 is the unit on the current port.
 */

#define KV_ERROR_NONE 0
#define KV_ERROR_REQUEST_FAILED 1
#define KV_ERROR_PORT_OPEN_FAILED 2
#define KV_ERROR_NOTHING_TO_RETURN 4
#define KV_API_VERSION 67

#pragma pack(push, 1)
/* Where kv_open_port_udp finds a network modem. */
typedef struct kv_udp_open_params {
  uint16_t udp_port;
  uint16_t time_out_ms;  /* answer time-out of each request */
  uint8_t unused[2];
  char host[102];        /* name or address, zero-terminated; 101 characters at most count */
} kv_udp_open_params;

/* One 32-byte block of a firmware image and where it goes (36 bytes). */
typedef struct kv_fw_block {
  uint8_t data[32];
  uint32_t offset;       /* byte offset of the block in the image */
} kv_fw_block;
#pragma pack(pop)

/* ---- kv_: frame and ports ---- */

/* Sets version to 67 (the interface version) and the last error to 0. */
TESSARO_API uint8_t kv_api_version(int32_t *version);
/* The last error left by the most recent export that sets it (any thread). */
TESSARO_API uint8_t kv_get_last_error(int32_t *code);
/* Searches for the modem's port and opens it (robot_port_open_try); last error unchanged. */
TESSARO_API uint8_t kv_open_port(void);
/* Opens a serial port by name (robot_port_open_by_name); last error 0, or 2 on failure. */
TESSARO_API uint8_t kv_open_port_by_name(const char *name);
/* Opens a network modem (robot_port_open_udp); last error 0, or 2 on failure. */
TESSARO_API uint8_t kv_open_port_udp(const kv_udp_open_params *params);
/* Closes the current port; always 1, last error unchanged. */
TESSARO_API uint8_t kv_close_port(void);

/* ---- kv_: generic register blocks and device types ---- */

/* Reads the 48-byte block of any register (mode byte 1 when mode_flag != 0); on failure
 * the buffer holds 48 bytes of 255. */
TESSARO_API uint8_t kv_param_block_read(uint8_t address, uint16_t reg, uint8_t mode_flag, uint8_t *buffer);
/* Writes a 48-byte block to any register. */
TESSARO_API uint8_t kv_param_block_write(uint8_t address, uint16_t reg, uint8_t mode_flag,
                                         const uint8_t *data);
/* Restarts the device at the address. */
TESSARO_API uint8_t kv_reset_device(uint8_t address);
/* Identity first. Reads or writes length bytes of the flash dump of the unit on the port
 * from offset, in blocks of 128 bytes. */
TESSARO_API uint8_t kv_read_flash_dump(uint32_t offset, uint32_t length, uint8_t *data);
TESSARO_API uint8_t kv_write_flash_dump(uint32_t offset, uint32_t length, const uint8_t *data);
/* Firmware update of the unit on the port: the flash address, then 32-byte blocks (each
 * checked by the sum the unit echoes), then the start of the new firmware. */
TESSARO_API uint8_t kv_write_fw_address(const uint32_t *address);
TESSARO_API uint8_t kv_write_fw_buffer(const kv_fw_block *block);
TESSARO_API uint8_t kv_write_fw_start_update(void);
/* Device-type classes of a type code (as device_type_is_*); last error unchanged. */
TESSARO_API uint8_t kv_device_is_modem(uint8_t code);
TESSARO_API uint8_t kv_device_is_beacon(uint8_t code);
TESSARO_API uint8_t kv_device_is_rovik(uint8_t code);
TESSARO_API uint8_t kv_device_is_robot(uint8_t code);

/* ---- kv_: identity, positions and data reads ---- */

#pragma pack(push, 1)
/* Who a unit is, in short (9 bytes). */
typedef struct kv_device_version_and_id {
  uint8_t fw_major;
  uint8_t fw_minor;
  uint8_t fw_build;      /* low byte */
  uint8_t device_type;
  uint8_t hw_code;       /* low byte */
  uint32_t cpu_id_short; /* CPU-id bytes 0, 2 and 4 in bits 0-7, 8-15, 16-23 */
} kv_device_version_and_id;

/* A beacon's health in short (24 bytes). */
typedef struct kv_beacon_telemetry {
  uint32_t work_time;    /* time since reset */
  int8_t rssi_dbm;
  int8_t temperature_c;
  uint16_t supply_voltage;
  uint8_t zero[16];
} kv_beacon_telemetry;

/* A device of the modem's list (9 bytes). */
typedef struct kv_device_entry {
  uint8_t address;
  uint8_t duplicate_address; /* another device answers at the same address */
  uint8_t sleeping;
  uint8_t fw_major;
  uint8_t fw_minor;
  uint8_t fw_build;
  uint8_t device_type;
  uint8_t option;
  uint8_t flags;
} kv_device_entry;

/* The devices behind the modem (2296 bytes). */
typedef struct kv_devices_list {
  uint8_t count;
  kv_device_entry devices[255];
} kv_devices_list;

/* The latest position of a device (18 bytes). */
typedef struct kv_location {
  uint8_t address;
  uint8_t channel;
  int32_t x, y, z;       /* mm */
  uint8_t byte13;
  uint8_t byte15;
  uint8_t value14;       /* bits 0-4 of the device's byte 14 */
  uint8_t flag14_7;
} kv_location;

/* The same with the 22-byte form's extra word (20 bytes). */
typedef struct kv_location2 {
  uint8_t address;
  uint8_t channel;
  int32_t x, y, z;
  uint8_t byte13;
  uint8_t byte15;
  uint8_t value14;
  uint8_t flag14_7;
  uint16_t word16;
} kv_location2;

/* The latest positions of up to six devices, the modem's status bytes and a user
 * payload that came with them (243 bytes). */
typedef struct kv_last_locations {
  kv_location devices[6];
  uint8_t status[6];     /* status bits 3, 1 (inverted), 0, then the three status bytes */
  uint8_t payload_length;
  uint8_t payload[128];
} kv_last_locations;

/* The same in the longer form (255 bytes). On input, bit 0 of devices[0].address asks
 * for a queued user payload as well. */
typedef struct kv_last_locations2 {
  kv_location2 devices[6];
  uint8_t status[6];
  uint8_t payload_length;
  uint8_t payload[128];
} kv_last_locations2;

/* A distance measured between two units (9 bytes). */
typedef struct kv_distance {
  uint8_t first_address;
  uint8_t first_head;
  uint8_t second_address;
  uint8_t second_head;
  int32_t distance;
  uint8_t byte8;
} kv_distance;

/* The last eight distances (73 bytes). */
typedef struct kv_last_distances {
  uint8_t count;         /* 8 */
  kv_distance entries[8];
} kv_last_distances;

/* A user payload to send (257 bytes); lengths above 246 do not fit a request and fail. */
typedef struct kv_user_payload_data {
  uint8_t length;
  uint8_t data[256];
} kv_user_payload_data;

/* A user payload received (266 bytes). */
typedef struct kv_user_payload {
  uint8_t source;        /* the sending device */
  int64_t stamp;
  uint8_t length;
  uint8_t data[256];
} kv_user_payload;

/* One entry of the modem's stream log (138 bytes). */
typedef struct kv_stream_entry {
  uint8_t length;        /* data bytes that follow */
  uint8_t kind;          /* 41: a whole stream packet, from its 0xFF byte */
  uint8_t zero[8];
  uint8_t data[128];
} kv_stream_entry;

/* The modem's stream log (2217 bytes); entries from count on carry no data. */
typedef struct kv_stream_data {
  uint8_t count;         /* 16 at most */
  kv_stream_entry entries[16];
  uint8_t zero[8];
} kv_stream_data;

/* A decoded radio packet (259 bytes): kind 1 a radio_location, 2 a radio_telemetry,
 * 3 a radio_user_payload in record; 0 not decoded. */
typedef struct kv_radio_packet {
  uint8_t kind;
  uint8_t record[258];
} kv_radio_packet;
#pragma pack(pop)

/* The identity of the unit at the address. */
TESSARO_API uint8_t kv_get_device_version_and_id(uint8_t address, kv_device_version_and_id *record);
/* A beacon's short telemetry (two requests: the telemetry, then its short version for
 * the supply scale); both must succeed. */
TESSARO_API uint8_t kv_get_beacon_telemetry(uint8_t address, kv_beacon_telemetry *record);
/* The devices the modem knows. */
TESSARO_API uint8_t kv_get_devices_list(kv_devices_list *list);
/* Wakes a device, or sends it to sleep. */
TESSARO_API uint8_t kv_wake_device(uint8_t address);
TESSARO_API uint8_t kv_send_to_sleep_device(uint8_t address);
/* The latest positions the modem holds. */
TESSARO_API uint8_t kv_get_last_locations(kv_last_locations *record);
TESSARO_API uint8_t kv_get_last_locations2(kv_last_locations2 *record);
/* The last distances the modem measured; with the inverse-system flag set each pair is
 * reported second unit first. */
TESSARO_API uint8_t kv_get_last_distances(kv_last_distances *record);
/* Identity first. Sends a user payload to the address through a modem; any other unit
 * on the port takes it itself. */
TESSARO_API uint8_t kv_send_user_payload_data(uint8_t address, const kv_user_payload_data *record);
/* Identity first. Fetches the next user payload the modem holds; 0 with last error 4
 * when it holds none. */
TESSARO_API uint8_t kv_get_user_payload_data(kv_user_payload *record);
/* The modem's stream log. */
TESSARO_API uint8_t kv_get_stream_data(kv_stream_data *record);
/* Decodes a captured radio packet: bytes[0] is its length n, bytes[1..n] the packet.
 * Always 1; last error unchanged. */
TESSARO_API uint8_t kv_parse_radio_packet(const uint8_t *bytes, kv_radio_packet *result);
/* Decodes a stream-log entry of kind 41 with parse_streaming_packet and stores the
 * record's address (null for a type without decoder) in *record; the record is the
 * library's and is overwritten by the next parse. 0, leaving *record alone, for any
 * other kind. Last error unchanged. */
TESSARO_API uint8_t kv_parse_stream_record(const kv_stream_entry *entry, const void **record);

/* ---- kv_: network, map and device settings ---- */
/*
 * The update rate is a period in ms of the router's table: 500, 1000, 2000, 4000, 8000,
 * 12000, 16000, 999999, 50, 100, 200. Setting picks the nearest (the lower on a tie);
 * anything above 16000 means 999999.
 */

#pragma pack(push, 1)
/* A submap's settings (78 bytes). */
typedef struct kv_submap_settings {
  uint8_t byte1;
  uint8_t bytes32[4];
  uint8_t flag2;
  uint8_t flag4;
  uint8_t byte3_bit7;
  uint8_t byte3_value;   /* 0 to 127 */
  int16_t values16[4];
  int16_t values116[4];
  int16_t value104;
  int16_t value108;
  uint8_t frozen;
  uint8_t flag6;
  uint8_t not_flag1;
  uint8_t flag5;
  uint8_t bytes4[12];
  uint8_t count;         /* polygon points, 8 at most */
  int16_t points[8][2];  /* x, y */
} kv_submap_settings;

/* A beacon's ultrasound settings (17 bytes). */
typedef struct kv_ultrasound_settings {
  uint16_t word5;
  uint8_t byte10;
  uint8_t byte23_clear;
  uint16_t word11;
  uint8_t bytes26[5];
  uint8_t bits31[5];
  uint8_t byte55;
} kv_ultrasound_settings;

typedef struct kv_beacon_location {
  int32_t x, y, z;
} kv_beacon_location;

/* A distance to hold fixed between two beacons (6 bytes). */
typedef struct kv_beacons_distance {
  uint8_t first_address;
  uint8_t second_address;
  int32_t distance;
} kv_beacons_distance;

typedef struct kv_beacon_height {
  uint8_t selector;      /* returned as given */
  int32_t height;
} kv_beacon_height;

typedef struct kv_realtime_player_settings {
  uint8_t enabled;
  uint8_t value_a;       /* 5 bits */
  uint8_t value_b;       /* 5 bits */
  uint8_t flag;
  uint8_t zero;
} kv_realtime_player_settings;

typedef struct kv_georeferencing_settings {
  int32_t value_a;
  int32_t value_b;
} kv_georeferencing_settings;

typedef struct kv_update_position_mode {
  uint8_t mode;
  uint8_t zero[7];
} kv_update_position_mode;
#pragma pack(pop)

/* The update rate; 0 for a code beyond the table. */
TESSARO_API uint8_t kv_get_update_rate_setting(int32_t *period_ms);
/* Identity first. */
TESSARO_API uint8_t kv_set_update_rate_setting(const int32_t *period_ms);
/* Identity first: add, delete, freeze or unfreeze a submap. */
TESSARO_API uint8_t kv_add_submap(uint8_t submap);
TESSARO_API uint8_t kv_delete_submap(uint8_t submap);
TESSARO_API uint8_t kv_freeze_submap(uint8_t submap);
TESSARO_API uint8_t kv_unfreeze_submap(uint8_t submap);
TESSARO_API uint8_t kv_get_submap_settings(uint8_t submap, kv_submap_settings *settings);
/* Identity first. */
TESSARO_API uint8_t kv_set_submap_settings(uint8_t submap, const kv_submap_settings *settings);
/* A device's ultrasound settings (its short version is read first for the layout). */
TESSARO_API uint8_t kv_get_ultrasound_settings(uint8_t address, kv_ultrasound_settings *settings);
/* Identity first. */
TESSARO_API uint8_t kv_set_ultrasound_settings(uint8_t address, const kv_ultrasound_settings *settings);
/* Identity first: commands. The alarm state is 2 bytes. */
TESSARO_API uint8_t kv_erase_map(void);
TESSARO_API uint8_t kv_set_default_settings(uint8_t address);
TESSARO_API uint8_t kv_set_alarm_state(uint8_t address, const uint8_t *state);
TESSARO_API uint8_t kv_set_update_position_command(void);
/* Starts a distance measurement (14 bytes of command data). */
TESSARO_API uint8_t kv_send_distances_measurement_command(const uint8_t *command);
/* Identity first: freezes or unfreezes the map; sets the three beacons of the axes. */
TESSARO_API uint8_t kv_freeze_map(void);
TESSARO_API uint8_t kv_unfreeze_map(void);
TESSARO_API uint8_t kv_beacons_to_axes(const uint8_t *beacons);
/* The air temperature (°C) the modem assumes. */
TESSARO_API uint8_t kv_get_air_temperature(uint8_t *celsius);
TESSARO_API uint8_t kv_set_air_temperature(const int8_t *celsius);
TESSARO_API uint8_t kv_get_update_position_mode(kv_update_position_mode *mode);
/* Identity first. */
TESSARO_API uint8_t kv_set_update_position_mode(const kv_update_position_mode *mode);
/* Identity first: a beacon's location, a fixed distance between two beacons. */
TESSARO_API uint8_t kv_set_beacon_location(uint8_t address, const kv_beacon_location *location);
TESSARO_API uint8_t kv_set_beacons_distance(const kv_beacons_distance *distance);
/* A mobile beacon's height (set: identity first). */
TESSARO_API uint8_t kv_get_rovik_height(uint8_t address, int32_t *height);
TESSARO_API uint8_t kv_set_rovik_height(uint8_t address, const int32_t *height);
/* A beacon's height (set: identity first). */
TESSARO_API uint8_t kv_get_beacon_height(uint8_t address, kv_beacon_height *height);
TESSARO_API uint8_t kv_set_beacon_height(uint8_t address, const kv_beacon_height *height);
/* Real-time player settings of a device (set: identity first). */
TESSARO_API uint8_t kv_get_realtime_player_settings(uint8_t address, kv_realtime_player_settings *settings);
TESSARO_API uint8_t kv_set_realtime_player_settings(uint8_t address, const kv_realtime_player_settings *settings);
/* Georeferencing of the modem's map (set: identity first). */
TESSARO_API uint8_t kv_get_georeferencing_settings(kv_georeferencing_settings *settings);
TESSARO_API uint8_t kv_set_georeferencing_settings(const kv_georeferencing_settings *settings);

/* ---- kv_: robots (no identity read) ---- */

#pragma pack(push, 1)
/* Movement-control commands: a kind, bytes A and B, three values, bytes C. */
typedef struct kv_robot_motors {
  uint8_t kind;
  uint8_t byte_a;
  uint8_t byte_b;
} kv_robot_motors;

typedef struct kv_robot_motors2 {
  uint8_t kind;
  uint8_t byte_a;
  uint8_t byte_b;
  int16_t values[3];
  uint8_t c[7];
  uint8_t unused;
} kv_robot_motors2;

typedef struct kv_robot_movement_params {
  uint8_t byte_a;
  uint8_t unused[8];
} kv_robot_movement_params;

typedef struct kv_robot_program_item {
  uint8_t byte_b;
  uint8_t c0;
  uint8_t byte_a;
  int16_t values[3];
} kv_robot_program_item;

typedef struct kv_robot_program_item2 {
  uint8_t byte_b;
  uint8_t c0;
  uint8_t byte_a;
  int16_t values[3];
  uint8_t c1_6[6];
} kv_robot_program_item2;

typedef struct kv_robot_command {
  uint8_t byte_a;
  int16_t values[3];
} kv_robot_command;

/* Register blocks, copied whole. */
typedef struct kv_robot_block16 {
  uint8_t bytes[16];
} kv_robot_block16;
typedef struct kv_robot_block64 {
  uint8_t bytes[64];
} kv_robot_block64;
typedef struct kv_robot_block128 {
  uint8_t bytes[128];
} kv_robot_block128;
/* Byte 0 selects the block, byte 1 its length (2 to 34), bytes 2 to 33 its contents. */
typedef struct kv_robot_settings {
  uint8_t bytes[34];
} kv_robot_settings;
#pragma pack(pop)

/* Movement-control commands to the robot at the address. */
TESSARO_API uint8_t kv_set_robot_motors_control(uint8_t address, const kv_robot_motors *in);
TESSARO_API uint8_t kv_set_robot_motors_control2(uint8_t address, const kv_robot_motors2 *in);
TESSARO_API uint8_t kv_robot_movement(uint8_t address, const kv_robot_movement_params *in);
TESSARO_API uint8_t kv_robot_stop(uint8_t address);
TESSARO_API uint8_t kv_set_robot_program_item(uint8_t address, const kv_robot_program_item *in);
TESSARO_API uint8_t kv_set_robot_program_item2(uint8_t address, const kv_robot_program_item2 *in);
TESSARO_API uint8_t kv_set_robot_command(uint8_t address, const kv_robot_command *in);
/* Tells a robot where it is; last error unchanged. */
TESSARO_API uint8_t kv_set_robot_position(uint8_t address, const robot_position *position);
TESSARO_API uint8_t kv_get_robot_telemetry(uint8_t address, kv_robot_block64 *telemetry);
TESSARO_API uint8_t kv_set_robot_settings(uint8_t address, const kv_robot_settings *settings);
/* settings->bytes[0] selects the block to read. */
TESSARO_API uint8_t kv_get_robot_settings(uint8_t address, kv_robot_settings *settings);
/* The q58 robot on the port. */
TESSARO_API uint8_t kv_robotq58_get_power(robotq58_power *record);
TESSARO_API uint8_t kv_robotq58_get_encoders(robotq58_encoders *record);
TESSARO_API uint8_t kv_robotq58_get_lidars(robotq58_lidars *record);
TESSARO_API uint8_t kv_robotq58_get_location(robotq58_location *record);
TESSARO_API uint8_t kv_robotq58_get_raw_imu(robotq58_raw_imu *record);
TESSARO_API uint8_t kv_robotq58_set_motors(const kv_robot_block16 *motors);
/* The status block of the robot on the port. */
TESSARO_API uint8_t kv_robot_get_status(kv_robot_block128 *status);
TESSARO_API uint8_t kv_robot_set_status(const kv_robot_block128 *status);
/* The kubrel robot's newest telemetry, lidar distances and location among the user
 * payloads the library has collected (the position pack is read first); 0 when none
 * of its payloads carries them. Last error unchanged. */
TESSARO_API uint8_t kv_get_kubrel_telemetry(uint8_t robot, kubrel_telemetry *record);
TESSARO_API uint8_t kv_get_kubrel_lidars(uint8_t robot, kubrel_lidars *record);
TESSARO_API uint8_t kv_get_kubrel_location(uint8_t robot, kubrel_location *record);

/* ---- kv_ext_: extended layouts (no identity read, no last error) ---- */

#pragma pack(push, 1)
/* A unit's state or a beacon's short telemetry (79 bytes); each read fills the fields
 * its request carries and leaves the others 0. */
typedef struct ext_usb_device_state {
  int32_t accel_x_mg, accel_y_mg, accel_z_mg;
  int32_t mag_x_mgauss, mag_y_mgauss, mag_z_mgauss;
  uint8_t status_a;
  float rail_3v3;
  uint16_t supply_voltage_raw;
  uint16_t supply_current_raw;
  int16_t temperature_c;
  uint8_t answer_byte29;
  uint32_t time_since_reset;
  uint8_t flag_c;
  uint8_t flag_e;
  uint8_t answer_byte27;
  uint8_t flag_f;
  uint8_t answer_byte28;
  uint16_t word_g;
  uint8_t telemetry_flags2;
  uint8_t telemetry_flags3;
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
  uint8_t byte34_mode;
} ext_usb_device_state;

/* Control parameters (21 bytes), as control_parameters from its not_bit1 on. */
typedef struct ext_control_parameters {
  uint8_t not_bit1;
  uint8_t bit2;
  uint8_t bit6;
  uint8_t bits_3_0to2;
  uint8_t bits_3_3to5;
  uint8_t bits_3_6to7;
  uint8_t bit7;
  uint8_t byte1;
  uint8_t byte4;
  uint8_t byte5;
  uint8_t byte2;
  uint8_t bits_6_0to5;
  uint8_t byte7;
  uint8_t byte8;
  uint8_t bytes9_14[6];
  uint8_t byte8_copy;
} ext_control_parameters;

/* The modem's parameters (90 bytes): router_params without its bytes 38 to 41. The
 * written-only fields carry no data. */
typedef struct ext_router_parameters {
  uint8_t head[38];      /* router_params bytes 0 to 37 */
  uint8_t tail[52];      /* router_params bytes 42 to 93 */
} ext_router_parameters;

/* The radio chip's register block (128 bytes). */
typedef struct ext_radio_parameters_regs {
  uint8_t regs[64];      /* 48 register bytes, then 16 zero bytes */
  uint8_t unused[64];
} ext_radio_parameters_regs;

/* Ultrasound settings in their 46-byte version (74 bytes): ultrasound_parameters bytes
 * 3 to 56 and 58 to 77, in order. */
typedef struct ext_ultrasound_parameters {
  uint8_t flag_4_0;
  uint8_t bits_5_01;
  uint32_t word0;
  uint8_t byte2;
  uint8_t byte3;
  uint32_t word6;
  int32_t word8;
  uint32_t byte15;
  uint8_t settings23[34]; /* flag_4_3 to byte26, then the low byte of word27_46 */
  uint8_t settings58[20]; /* byte28 to ext37 */
} ext_ultrasound_parameters;
#pragma pack(pop)

/* The state of the unit on the port (robot state read, mode 2). */
TESSARO_API uint8_t kv_ext_get_usb_device_state(ext_usb_device_state *buffer);
/* A beacon's short telemetry in the same layout. */
TESSARO_API uint8_t kv_ext_get_beacon_short_telemetry(uint8_t address, ext_usb_device_state *buffer);
/* Control parameters of a device that has their 16-byte form. */
TESSARO_API uint8_t kv_ext_read_control_parameters(uint8_t address, ext_control_parameters *buffer);
/* The modem's parameters (first block). */
TESSARO_API uint8_t kv_ext_read_router_parameters(ext_router_parameters *buffer);
/* The radio chip's register block 0. */
TESSARO_API uint8_t kv_ext_read_radio_parameters_regs(uint8_t address, ext_radio_parameters_regs *buffer);
/* Ultrasound settings (the short version is read first; nothing more when it fails). */
TESSARO_API uint8_t kv_ext_read_ultrasound_parameters(uint8_t address, ext_ultrasound_parameters *buffer);

#ifdef __cplusplus
}
#endif

#endif /* TESSARO_H */
