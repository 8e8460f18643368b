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

/* ---- Serial time-out profiles of the current port -------------------------------- */

/* Selects the standard profile (0) on the current port; 1 when it was applied to an
 * open serial port, 0 otherwise (no port, a UDP port, or the system refused). */
TESSARO_API uint8_t com_timeouts_std(void);
/* Selects the long (flag != 0) or medium (flag == 0) firmware profile; result as above.
 * On a UDP port only the answer margin changes. */
TESSARO_API uint8_t com_timeouts_fwupd(uint8_t flag);

/* ---- Frames --------------------------------------------------------------------- */

/* Relay mode: while on, read and write requests use the relayed function codes
 * (0x23, 0x30, 0x31 in place of 0x03, 0x10, 0x11). Any nonzero flag switches it on. */
TESSARO_API void tessaro_force_retranslator_mode(uint8_t flag);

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
 * removes it. Register while the channel is paused. Always returns 0. */
TESSARO_API uint8_t serial_stream_add_callback_name(const char *port_name, uint16_t type_code,
                                                    const stream_callback_pair *pair);
/* Replaces the error callback of every channel. Always returns 1. */
TESSARO_API uint8_t serial_stream_add_error_callback(const stream_callback_pair *pair);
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

#ifdef __cplusplus
}
#endif

#endif /* TESSARO_H */
