/*
 * kvdemo: how a program drives a modem's network through the library's compact kv_
 * interface. It opens the modem, prints who the modem and the devices it knows are,
 * then prints the mobile beacons' positions from the modem's stream for a few seconds (a
 * network modem that streams nothing is said to).
 *
 *   kvdemo PORT [SECONDS]         a serial port by name (ttyACM0, /dev/ttyACM0)
 *   kvdemo HOST:PORT [SECONDS]    a network modem over UDP
 *
 * Exit status: 0 done, 1 bad arguments, 2 the port did not open, 3 the modem did not
 * answer.
 */
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>

#include "tessaro.h"

static atomic_int positions_seen;

static void print_identity(const char *who, const kv_device_version_and_id *id) {
  printf("%s: type %u, firmware %u.%u.%u, hardware %u, cpu %06lX\n", who, id->device_type, id->fw_major,
         id->fw_minor, id->fw_build, id->hw_code, (unsigned long)id->cpu_id_short);
}

/* Runs on the library's stream reader thread; the record is valid during the call only. */
static void on_position(void *user_data, uint16_t type_code, const void *record) {
  (void)user_data;
  rovik_coordinates at;
  memcpy(&at, record, sizeof(at));
  printf("position %u: x %ld y %ld z %ld mm%s (packet %04X)\n", at.address, (long)at.x_mm, (long)at.y_mm,
         (long)at.z_mm, (at.flags & 1) ? ", unavailable" : "", type_code);
  fflush(stdout);
  atomic_fetch_add(&positions_seen, 1);
}

/* "host:port" names a network modem; anything else is a serial port. */
static int is_network_modem(const char *target) { return strrchr(target, ':') && target[0] != '/'; }

static int open_modem(const char *target) {
  const char *colon = strrchr(target, ':');
  if (is_network_modem(target)) {
    kv_udp_open_params udp;
    memset(&udp, 0, sizeof(udp));
    size_t host_length = (size_t)(colon - target);
    if (host_length == 0 || host_length >= sizeof(udp.host)) return 0;
    memcpy(udp.host, target, host_length);
    long port = strtol(colon + 1, NULL, 10);
    if (port <= 0 || port > 65535) return 0;
    udp.udp_port = (uint16_t)port;
    udp.time_out_ms = 300;
    return kv_open_port_udp(&udp);
  }
  return kv_open_port_by_name(target);
}

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: kvdemo PORT|HOST:PORT [SECONDS]\n");
    return 1;
  }
  const double seconds = argc == 3 ? atof(argv[2]) : 3.0;
  int32_t version = 0, error = 0;
  kv_api_version(&version);
  printf("interface %d\n", (int)version);

  if (!open_modem(argv[1])) {
    kv_get_last_error(&error);
    fprintf(stderr, "kvdemo: cannot open %s (error %d)\n", argv[1], (int)error);
    return 2;
  }

  kv_device_version_and_id id;
  if (!kv_get_device_version_and_id(255, &id)) {
    kv_get_last_error(&error);
    fprintf(stderr, "kvdemo: the modem does not answer (error %d)\n", (int)error);
    kv_close_port();
    return 3;
  }
  print_identity("modem", &id);

  static kv_devices_list list; /* 2296 bytes: kept off the stack */
  if (kv_get_devices_list(&list)) {
    printf("devices: %u\n", list.count);
    for (unsigned i = 0; i < list.count; ++i) {
      const kv_device_entry *d = &list.devices[i];
      char who[32];
      snprintf(who, sizeof(who), "device %u", d->address);
      if (d->sleeping) {
        printf("%s: asleep\n", who);
      } else if (kv_get_device_version_and_id(d->address, &id)) {
        print_identity(who, &id);
      } else {
        printf("%s: no answer\n", who);
      }
    }
  } else {
    printf("devices: not listed\n");
  }

  /* The main port's stream channel has the empty name; callbacks go in while it is
   * paused, and every position packet type delivers the same record. */
  static const uint16_t position_types[] = {0x0001, 0x0011, 0x0081};
  stream_callback_pair pair;
  memset(&pair, 0, sizeof(pair));
  pair.function.packet = on_position;
  for (size_t i = 0; i < sizeof(position_types) / sizeof(position_types[0]); ++i)
    serial_stream_add_callback_name("", position_types[i], &pair);
  serial_stream_read_start_name("");
  struct timespec wait = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
  thrd_sleep(&wait, NULL);
  serial_stream_read_pause_name("");
  const int seen = atomic_load(&positions_seen);
  /* A network modem answers requests but need not stream: none seen there is no count. */
  if (seen == 0 && is_network_modem(argv[1]))
    printf("positions: none - the network modem carries no stream (its serial port does)\n");
  else
    printf("positions: %d\n", seen);

  kv_close_port();
  return 0;
}
