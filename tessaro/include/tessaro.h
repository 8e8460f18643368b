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
