// devsim: plays a modem and the devices behind it on a pseudo-terminal, and with --udp
// also as a network modem on 127.0.0.1.
//
//   devsim [--type CODE] [--fw MAJOR.MINOR.BUILD] [--cpu-id HEX24] [--variant HEX] [--bootloader]
//          [--device ADDR:TYPE[:MAJOR.MINOR.BUILD]]... [--device-variant ADDR:HEX]...
//          [--link PATH] [--udp PORT] [--stay]
//          [--stream KIND[,KIND...]] [--burst] [--stream-times PATH] [--baud RATE]
//          [--supply ADDR:MILLIVOLTS]... [--silent ADDR:SECONDS]... [--selftest ADDR:HZ[,HZ...][:16]]...
//          [--fw-after ADDR:MAJOR.MINOR.BUILD]... [--imu-motion ADDR]... [--radio-test]
//          [--robot ADDR]... [--pack-positions] [--imu-fail ADDR]... [--submaps]
//
// --variant sets the unit's hardware variant byte (0x20: a radio-to-USB unit, an RHU);
// --device-variant the variant byte of a device listed before it (0x16: a mobile beacon with
// a second, stream radio);
// --bootloader starts the unit on the port in its bootloader: it answers only version reads
// that carry the stay bit and starts its application at the first one without it. Each
// devsim serves one pseudo-terminal; several run side by side for several USB units.
// --stream streams packets of these kinds (positions, positions_ext, beacons, telemetry,
// quality, imu, pimu, distances; "all" for every one) at their own rates; with --burst
// they go back-to-back at the line's rate (RATE baud, 115200 unless given). --stream-times
// writes a line for every stream packet to PATH: the steady clock in nanoseconds as it was
// handed to the line and as its last byte was on it, its type code in hex and its size.
// --baud paces the pseudo-terminal as a serial line of RATE baud 8N1 (115200: about 87 us
// a byte): requests are answered once their last byte would have arrived, and answers and
// stream packets reach the program at the line's rate. Without it bytes pass at once.
// --silent makes the device at ADDR stop answering SECONDS after it was first asked: the
// modem then lists it as lost and announces it once in its stream log (a beacon-lost event).
// --selftest makes the listed device at ADDR answer the self-receive test of every
// transmitter channel with a tone of HZ (1024 samples of 8 bits; with :16, 512 of 16 bits);
// with five tones, one per channel TX1 ... TX5 (0 for a silent channel).
// --imu-motion makes the unit at ADDR (0: the unit on the port) move: its gyroscope data and
// its state's accelerometer and magnetometer readings change with every read (a LIDARs
// unit's state carries distances).
// --fw-after makes the device at ADDR report that firmware once an image written to it was
// committed, as a device restarted on its new firmware does.
// Every unit's time since reset runs, and the modem's state reports the link to the device
// it last reached. --radio-test runs the modem's radio test firmware: its state answers
// carry the counters of the test packets it receives (bits received, error bits, error and
// skipped packets) of the packet size the program writes into its router block; an
// erase-map command clears them.
// --robot makes the mobile beacon listed at ADDR the one on a Kubrel-2 robot: it controls
// the robot, the robot status block answers its settings and its computers' identifiers
// (the robot's own shows as 4B32 and ADDR in hexadecimal), the robot runs the bench-test
// commands, and about once a second it reports a lidar, a status and an extended record
// through the modem, which the program fetches with its position packs.
// --pack-positions makes the modem's position packs carry where its listed mobile beacons
// walk (the stream's circle), so that the map places them with no stream.
// --submaps gives the modem a map of its listed beacons: submaps 1, 2, ... of four beacons
// each, in the order listed, every beacon located where the stream places it.
//
// Prints "PTY <slave path>" once it serves (and "UDP 127.0.0.1 <port>" with --udp; port 0
// lets the system choose), then reads control lines on standard input:
//   fault NAME [COUNT [PARAM]]   the next COUNT requests get the fault
//   send HEX                     writes raw bytes on the line
//   packet CODE                  writes the sample packet of a stream type (hex code)
//   payload ADDR HEX             the modem queues the record (type code first, as a q58
//                                robot's telemetry) as a user payload of the device at ADDR
//   writes [FROM]                prints "WRITES" and each write the devices took and
//                                acknowledged in the whole run, oldest first, as
//                                " ADDRESS:REGISTER:DATA" (register and data in hex); the
//                                first FROM of them left out
//   asked ADDR [REG]             prints "ASKED ADDR N": how many requests of the whole run
//                                went to the device at ADDR (255 the unit on the port); with
//                                REG (hex) only those of that register
//   identity ADDR                prints "IDENTITY ADDR TYPE MAJOR.MINOR.BUILD COMMITS N": the
//                                device's type and firmware now, and how often an image
//                                written to it was committed
//   reidentify ADDR TYPE [CPU]   another unit answers at ADDR (1..254) from now on: it reports
//                                the type TYPE and, when given, the CPU id CPU (24 hex
//                                digits); its firmware and registers stay as they were
//   bootloader                   prints "BOOTLOADER IN RELEASES N": whether the unit on the
//                                port is in its bootloader (1 or 0), and how often a version
//                                read without the stay bit let it start its application
//   reregister ADDR              the modem's stream log announces the device registered again
//   logentry KIND HEX            the modem's stream log hands out one entry of the kind (one
//                                character, as '0' for a modem NIA timing item) with the
//                                payload
//   quit                         stops (so does SIGTERM or SIGINT at any time)
// The end of the input stops it too, unless --stay is given: a run in the background with
// no control input (scripts/run) keeps serving until a signal ends it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/devsim/beacon_supply.h"
#include "tools/devsim/device_registers.h"
#include "tools/devsim/firmware_target.h"
#include "tools/devsim/imu_fusion_log.h"
#include "tools/devsim/imu_motion.h"
#include "tools/devsim/live_state.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/q58_robot.h"
#include "tools/devsim/robot_selftest.h"
#include "tools/devsim/selftest_capture.h"
#include "tools/devsim/sim_network.h"
#include "tools/devsim/udp_link.h"
#include "tools/devsim/stream_source.h"
#include "wire/registers.h"

namespace {

constexpr uint8_t kModemRadioAddress = 1;

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

bool parse_hex(const std::string& text, std::vector<uint8_t>& out) {
  std::string digits;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    std::string byte = digits.substr(i, 2);
    long v = std::strtol(byte.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(uint8_t(v));
  }
  return true;
}

// One control line; false for "quit".
bool control_line(const std::string& line, devsim::sim_network& net, devsim::pty_link& link) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "quit") return false;
  if (cmd == "fault") {
    std::string name;
    int count = 1;
    uint32_t param = 0;
    in >> name >> count >> param;
    auto f = devsim::fault_from_name(name);
    if (!f) {
      std::fprintf(stderr, "devsim: unknown fault %s\n", name.c_str());
      return true;
    }
    net.inject(*f, count < 1 ? 1 : count, param);
  } else if (cmd == "send") {
    std::string rest;
    std::getline(in, rest);
    std::vector<uint8_t> bytes;
    if (parse_hex(rest, bytes)) link.send_raw(bytes);
    else std::fprintf(stderr, "devsim: bad hex\n");
  } else if (cmd == "packet") {
    std::string code;
    in >> code;
    auto packet = devsim::fixture_packet(uint16_t(std::strtoul(code.c_str(), nullptr, 16)));
    if (!packet.empty()) link.send_raw(packet);
    else std::fprintf(stderr, "devsim: unknown packet type %s\n", code.c_str());
  } else if (cmd == "payload") {
    unsigned address = 256;
    std::string rest;
    in >> address;
    std::getline(in, rest);
    std::vector<uint8_t> record;
    auto* map = net.behaviour<devsim::map_registers>();
    if (address < 255 && parse_hex(rest, record) && record.size() >= 2 && map)
      devsim::send_robot_record(*map, uint8_t(address), record);
    else
      std::fprintf(stderr, "devsim: payload needs an address below 255 and at least a type code in hex\n");
  } else if (cmd == "writes") {
    size_t from = 0;
    in >> from;
    std::string text = "WRITES";
    char part[16];
    for (const auto& rq : net.accepted_writes(from)) {
      std::snprintf(part, sizeof part, " %u:%04X:", unsigned(rq.address), unsigned(rq.reg));
      text += part;
      for (uint8_t b : rq.data) {
        std::snprintf(part, sizeof part, "%02X", unsigned(b));
        text += part;
      }
    }
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  } else if (cmd == "asked") {
    unsigned address = 256;
    in >> address;
    if (address > 255) {
      std::fprintf(stderr, "devsim: asked needs an address 0..255\n");
      return true;
    }
    std::string reg_text;
    in >> reg_text;
    const long reg = reg_text.empty() ? -1 : std::strtol(reg_text.c_str(), nullptr, 16);
    const size_t count =
        net.asked(uint8_t(address), reg < 0 ? std::nullopt : std::optional<uint16_t>(uint16_t(reg)));
    std::printf("ASKED %u %zu\n", address, count);
    std::fflush(stdout);
  } else if (cmd == "identity") {
    unsigned address = 256;
    in >> address;
    devsim::sim_device* device = address < 255 ? net.device(uint8_t(address)) : nullptr;
    if (address == 0) device = &net.modem();
    if (!device) {
      std::fprintf(stderr, "devsim: no device %u\n", address);
      return true;
    }
    const devsim::identity& id = device->id();
    auto* target = net.behaviour<devsim::firmware_target>();
    const int commits = target ? target->commits(uint8_t(address), devsim::firmware_target::image::main) : 0;
    std::printf("IDENTITY %u %u %u.%u.%u COMMITS %d\n", address, unsigned(id.type_code), unsigned(id.fw_major),
                unsigned(id.fw_minor), unsigned(id.fw_build), commits);
    std::fflush(stdout);
  } else if (cmd == "reidentify") {
    unsigned address = 0, type = 256;
    std::string cpu_text;
    in >> address >> type >> cpu_text;
    std::vector<uint8_t> cpu;
    devsim::sim_device* device = address >= 1 && address <= 254 ? net.device(uint8_t(address)) : nullptr;
    if (!device || type > 255 || (!cpu_text.empty() && (!parse_hex(cpu_text, cpu) || cpu.size() != 12))) {
      std::fprintf(stderr, "devsim: reidentify needs a device's address, a type 0..255 and maybe 24 hex digits\n");
      return true;
    }
    // No request sees half of the new identity.
    net.change([&] {
      device->id().type_code = uint8_t(type);
      if (!cpu.empty()) std::copy(cpu.begin(), cpu.end(), device->id().cpu_id.begin());
    });
  } else if (cmd == "bootloader") {
    std::printf("BOOTLOADER %d RELEASES %d\n", net.in_bootloader() ? 1 : 0, net.bootloader_releases());
    std::fflush(stdout);
  } else if (cmd == "reregister") {
    unsigned address = 0;
    in >> address;
    if (address >= 1 && address <= 254)
      net.reregister(uint8_t(address));
    else
      std::fprintf(stderr, "devsim: no device address %u\n", address);
  } else if (cmd == "logentry") {
    std::string kind, rest;
    in >> kind;
    std::getline(in, rest);
    std::vector<uint8_t> payload;
    auto* map = net.behaviour<devsim::map_registers>();
    if (kind.size() != 1 || !parse_hex(rest, payload) || payload.empty() || !map ||
        !map->queue_modem_log_entry(uint8_t(kind[0]), payload))
      std::fprintf(stderr, "devsim: logentry needs one kind character and 1..113 payload bytes in hex\n");
  } else if (!cmd.empty()) {
    std::fprintf(stderr, "devsim: unknown command %s\n", cmd.c_str());
  }
  return true;
}

int usage() {
  std::fprintf(
      stderr,
      "usage: devsim [--type CODE] [--fw MAJOR.MINOR.BUILD] [--cpu-id HEX24] [--variant HEX] [--bootloader] "
      "[--device ADDR:TYPE[:MAJOR.MINOR.BUILD]]... [--device-variant ADDR:HEX]... [--link PATH] [--udp PORT] "
      "[--stay] "
      "[--stream KIND[,KIND...]] [--burst] [--stream-times PATH] [--baud RATE] [--supply ADDR:MILLIVOLTS]... "
      "[--silent ADDR:SECONDS]... [--selftest ADDR:HZ[,HZ...][:16]]... "
      "[--fw-after ADDR:MAJOR.MINOR.BUILD]... [--imu-motion ADDR]... [--radio-test] "
      "[--robot ADDR]... [--pack-positions] [--imu-fail ADDR]... [--submaps]\n");
  return 2;
}

// A unit's radio chip runs on the network's band and holds its own address.
void give_radio_address(devsim::sim_device& device, uint8_t address) {
  device.set_register(0x0102, devsim::radio_chip_block(address));
}

}  // namespace

int main(int argc, char** argv) {
  devsim::sim_network net;
  // The modem's own radio address is 1, as on a unit out of the box; a saved map names it.
  give_radio_address(net.modem(), kModemRadioAddress);
  // Every unit reports its CPU id; the program writes no router block to a modem that has
  // not. --cpu-id gives another.
  net.modem().id().cpu_id = {0x4D, 0x0D, 0xE0, 0x01, 0x5E, 0x11, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x01};
  // The modem's router block asks for the rate the stream runs at: 8 positions a second
  // (choice 4 of the location update rate, the block's byte 31).
  std::vector<uint8_t> router(48, 0);
  router[31] = 4;
  net.modem().set_register(tessaro::protocol::kRegRouterFirst, std::move(router));
  std::string link_path;
  int udp_port = -1;
  bool stay = false;
  std::vector<devsim::stream_kind> stream_kinds;
  bool burst = false;
  std::string stream_times_path;
  uint32_t baud = 115200;
  bool paced = false;
  bool radio_test = false;
  bool pack_positions = false;
  bool submaps = false;
  std::vector<unsigned> robot_addresses;
  std::vector<unsigned> imu_fail_addresses;
  struct selftest_tone_of {
    unsigned address;
    std::vector<unsigned> hz;  // one for every channel, or one per channel
    bool sixteen_bit;
  };
  std::vector<selftest_tone_of> selftest_tones;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--type") {
      net.modem().id().type_code = uint8_t(std::stoi(value()));
    } else if (a == "--fw") {
      unsigned ma = 0, mi = 0, b = 0;
      if (std::sscanf(value().c_str(), "%u.%u.%u", &ma, &mi, &b) < 2) return usage();
      auto& id = net.modem().id();
      id.fw_major = uint8_t(ma);
      id.fw_minor = uint8_t(mi);
      id.fw_build = uint8_t(b);
    } else if (a == "--cpu-id") {
      std::vector<uint8_t> bytes;
      if (!parse_hex(value(), bytes) || bytes.size() != 12) return usage();
      std::copy(bytes.begin(), bytes.end(), net.modem().id().cpu_id.begin());
    } else if (a == "--variant") {
      char* end = nullptr;
      const std::string v = value();
      const long variant = std::strtol(v.c_str(), &end, 16);
      if (v.empty() || *end || variant < 0 || variant > 255) return usage();
      net.modem().id().hw_variant = uint8_t(variant);
    } else if (a == "--bootloader") {
      net.start_in_bootloader();
    } else if (a == "--device") {
      unsigned addr = 0, type = 0, ma = 0, mi = 0, b = 0;
      const int n = std::sscanf(value().c_str(), "%u:%u:%u.%u.%u", &addr, &type, &ma, &mi, &b);
      if ((n != 2 && n < 4) || addr > 254) return usage();
      devsim::identity id;
      id.type_code = uint8_t(type);
      if (n >= 4) {  // the device's own firmware
        id.fw_major = uint8_t(ma);
        id.fw_minor = uint8_t(mi);
        id.fw_build = uint8_t(b);
      }
      id.cpu_id[0] = uint8_t(addr);
      devsim::sim_device& device = net.add_device(uint8_t(addr), id);
      give_radio_address(device, uint8_t(addr));
      // A mobile beacon has an IMU fusion log to download.
      if (devsim::kind_of_type(id.type_code) == devsim::kRovik) devsim::install_imu_fusion_log(net, uint8_t(addr));
    } else if (a == "--device-variant") {
      unsigned addr = 0, variant = 0;
      if (std::sscanf(value().c_str(), "%u:%x", &addr, &variant) != 2 || addr > 254 || variant > 255)
        return usage();
      devsim::sim_device* device = net.device(uint8_t(addr));
      if (!device) return usage();
      device->id().hw_variant = uint8_t(variant);
    } else if (a == "--stream") {
      std::istringstream list(value());
      std::string name;
      while (std::getline(list, name, ',')) {
        if (name == "all") {
          stream_kinds = devsim::all_stream_kinds();
        } else if (auto k = devsim::stream_kind_from_name(name)) {
          stream_kinds.push_back(*k);
        } else {
          return usage();
        }
      }
    } else if (a == "--burst") {
      burst = true;
    } else if (a == "--stream-times") {
      stream_times_path = value();
    } else if (a == "--baud") {
      baud = uint32_t(std::strtoul(value().c_str(), nullptr, 10));
      if (baud < 300) return usage();
      paced = true;
    } else if (a == "--stay") {
      stay = true;
    } else if (a == "--udp") {
      char* end = nullptr;
      const std::string v = value();
      long p = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || p < 0 || p > 65535) return usage();
      udp_port = int(p);
    } else if (a == "--supply") {
      // A beacon's supply in its short telemetry, with an uptime that runs.
      unsigned addr = 0, mv = 0;
      if (std::sscanf(value().c_str(), "%u:%u", &addr, &mv) != 2 || addr > 254 || mv > 0x3FFF) return usage();
      devsim::set_beacon_supply(net, uint8_t(addr), uint16_t(mv));
    } else if (a == "--imu-motion") {
      char* end = nullptr;
      const std::string v = value();
      const long addr = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || addr < 0 || addr > 254) return usage();
      devsim::add_imu_motion(net, uint8_t(addr));
    } else if (a == "--silent") {
      // A device that stops answering a while after it was first asked.
      unsigned addr = 0;
      double seconds = 0;
      if (std::sscanf(value().c_str(), "%u:%lf", &addr, &seconds) != 2 || addr > 254 || !(seconds >= 0) ||
          seconds > 86400)
        return usage();
      net.go_silent(uint8_t(addr), uint32_t(seconds * 1000));
    } else if (a == "--selftest") {
      unsigned addr = 0, bits = 8;
      char tones[128] = {};
      const int n = std::sscanf(value().c_str(), "%u:%127[0-9,]:%u", &addr, tones, &bits);
      if (n < 2 || addr > 254 || (bits != 8 && bits != 16)) return usage();
      std::vector<unsigned> hz;
      std::istringstream list(tones);
      std::string one;
      while (std::getline(list, one, ',')) {
        if (one.empty() || one.size() > 6) return usage();
        hz.push_back(unsigned(std::stoul(one)));
      }
      const bool per_channel = hz.size() == 5;
      if (!per_channel && hz.size() != 1) return usage();
      for (unsigned f : hz)
        if (f > 80000 || (!per_channel && f == 0)) return usage();
      selftest_tones.push_back({addr, hz, bits == 16});
    } else if (a == "--fw-after") {
      // The firmware a device reports once a written image was committed.
      unsigned addr = 0, ma = 0, mi = 0, b = 0;
      int used = 0;
      const std::string v = value();
      if (std::sscanf(v.c_str(), "%u:%u.%u.%u%n", &addr, &ma, &mi, &b, &used) != 4 || size_t(used) != v.size() ||
          addr > 254 || ma > 255 || mi > 255 || b > 255)
        return usage();
      auto* target = net.behaviour<devsim::firmware_target>();
      if (!target) return usage();
      target->set_version_after_commit(uint8_t(addr), uint8_t(ma), uint8_t(mi), uint8_t(b));
    } else if (a == "--link") {
      link_path = value();
    } else if (a == "--radio-test") {
      radio_test = true;
    } else if (a == "--pack-positions") {
      pack_positions = true;
    } else if (a == "--submaps") {
      submaps = true;
    } else if (a == "--imu-fail") {
      // A unit whose state answer reports a failed accelerometer and gyroscope (0: the modem).
      char* end = nullptr;
      const std::string v = value();
      const long addr = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || addr < 0 || addr > 254) return usage();
      imu_fail_addresses.push_back(unsigned(addr));
    } else if (a == "--robot") {
      char* end = nullptr;
      const std::string v = value();
      const long addr = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || addr < 1 || addr > 254) return usage();
      robot_addresses.push_back(unsigned(addr));
    } else {
      return usage();
    }
  }
  // Last: the units with a supply or a motion of their own answer through those first.
  devsim::add_live_state(net).set_radio_test(radio_test);

  // After every --device, whatever the order they came in.
  for (const auto& t : selftest_tones) {
    devsim::sim_device* device = net.device(uint8_t(t.address));
    if (!device) return usage();
    if (t.hz.size() == 1) {
      devsim::lay_selftest_capture(*device, t.hz[0], t.sixteen_bit);
    } else {
      for (uint8_t channel = 0; channel < t.hz.size(); ++channel)
        devsim::lay_selftest_channel_capture(*device, channel, t.hz[channel], t.sixteen_bit);
    }
  }

  for (unsigned address : imu_fail_addresses) {
    devsim::sim_device* device = address == 0 ? &net.modem() : net.device(uint8_t(address));
    if (!device) return usage();
    devsim::report_imu_failure(*device);
  }

  if (auto* map = net.behaviour<devsim::map_registers>()) map->set_pack_positions(pack_positions);
  if (submaps) devsim::lay_beacon_submaps(net, devsim::cast_of(net));
  std::vector<std::shared_ptr<devsim::robot_selftest>> robots;
  for (unsigned address : robot_addresses) {
    auto robot = devsim::install_kubrel2_robot(net, uint8_t(address));
    if (!robot) {
      std::fprintf(stderr, "devsim: --robot %u needs a mobile beacon listed at that address\n", address);
      return usage();
    }
    robots.push_back(std::move(robot));
  }
  // The robots' own reports, about once a second whatever the control input does.
  auto next_reports = std::chrono::steady_clock::now();
  const auto robots_report = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (robots.empty() || now < next_reports) return;
    next_reports = now + std::chrono::seconds(1);
    for (const auto& robot : robots) robot->send_own_reports();
  };

  // No restart of interrupted calls: a signal ends the wait for input at once.
  struct sigaction stop_action {};
  stop_action.sa_handler = on_signal;
  sigemptyset(&stop_action.sa_mask);
  sigaction(SIGTERM, &stop_action, nullptr);
  sigaction(SIGINT, &stop_action, nullptr);

  devsim::pty_link link(net);
  if (paced) link.set_line_rate(baud);
  std::string error;
  if (!link.start(&error)) {
    std::fprintf(stderr, "devsim: %s\n", error.c_str());
    return 1;
  }
  if (!link_path.empty()) {
    ::unlink(link_path.c_str());
    if (::symlink(link.slave_path().c_str(), link_path.c_str()) != 0) {
      std::fprintf(stderr, "devsim: cannot link %s: %s\n", link_path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::printf("PTY %s\n", link.slave_path().c_str());
  devsim::udp_link udp(net);
  if (udp_port >= 0) {
    if (!udp.start(uint16_t(udp_port), &error)) {
      std::fprintf(stderr, "devsim: %s\n", error.c_str());
      return 1;
    }
    std::printf("UDP 127.0.0.1 %u\n", unsigned(udp.port()));
  }
  std::fflush(stdout);

  devsim::stream_source source(stream_kinds, devsim::cast_of(net));
  devsim::stream_sender sender(link, source);
  std::FILE* stream_times = nullptr;
  if (!stream_times_path.empty()) {
    stream_times = std::fopen(stream_times_path.c_str(), "w");
    if (!stream_times) {
      std::fprintf(stderr, "devsim: cannot write %s\n", stream_times_path.c_str());
      return 1;
    }
    sender.record_times(stream_times);
  }
  if (!stream_kinds.empty()) sender.start(burst, baud);

  // Control lines until "quit", a signal or the end of the input. The wait for input
  // looks at the stop flag every 200 ms, whatever the lines or their absence.
  std::string pending;
  bool quit = false;
  bool input_ended = false;
  while (!g_stop && !quit && !input_ended) {
    robots_report();
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      input_ended = true;
      if (!pending.empty()) quit = !control_line(pending, net, link);
      break;
    }
    pending.append(buf, size_t(n));
    for (size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      quit = !control_line(line, net, link);
    }
  }
  if (input_ended && !stay && !g_stop)
    std::fprintf(stderr, "devsim: end of input - stopping (--stay keeps serving until a signal)\n");
  // A background run has no control input: it serves until a signal arrives.
  while (stay && input_ended && !g_stop) {
    robots_report();
    ::poll(nullptr, 0, 200);
  }
  // The name goes before the line, as an unplugged device's node goes: a closed
  // pseudo-terminal's number is soon given to another, and a program still trying the
  // name must not reach that one.
  if (!link_path.empty()) ::unlink(link_path.c_str());
  // The link stops first: a write that the full pseudo-terminal holds up gives up, so the
  // stream sender ends too.
  udp.stop();
  link.stop();
  sender.stop();
  return 0;
}
