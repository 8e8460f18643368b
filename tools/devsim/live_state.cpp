/*
 * Overlays live values on the stored state and short telemetry registers at the moment they are
 * read. Requests seen by observe set what later reads show: they restart units, clear the radio
 * test counters or name the device last addressed. The modem's state then carries either the test
 * counters or the radio link, while other units get only their uptime. The lock guards the link
 * and test fields, and is released before calls into the network or devices.
 */
#include "tools/devsim/live_state.h"

#include <memory>

#include "tools/devsim/command_registers.h"
#include "tools/devsim/radio_spectrum.h"
#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/misc_commands.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {

namespace proto = tessaro::protocol;
constexpr uint16_t kRegShortTelemetry = 0x0003;
constexpr size_t kShortTelemetryBytes = 32, kStateBytes = 36;
constexpr size_t kShortUptime = 0, kStateUptime = 30;
constexpr size_t kHeardAddressByte = 5, kRssiByte = 12, kFlagsByte = 34;
constexpr uint8_t kStaleBit = 0x10;  // of the flags byte: the level is stale
constexpr size_t kImuFlagsByte = 29;
constexpr uint8_t kAccelFailBit = 0x04, kGyroFailBit = 0x08;
// The skipped packet counter covers bytes 4..7 and so the heard address at byte 5, which is why a
// state answer carries either the counters or the link.
constexpr size_t kErrorPackets = 0, kSkippedPackets = 4, kBits = 14, kErrorBits = 18;
constexpr size_t kPacketSizeByte = 0;  // of the router block
constexpr uint32_t kDefaultPacketSize = 100;
constexpr uint32_t kBitsPerErrorBit = 2000, kPacketsPerErrorPacket = 50, kPacketsPerSkipped = 200;
constexpr int kChipCc1101 = 0;

}  // namespace

// Repeats every 8 addresses: 7 gives -65 dBm, 8 gives -58 again.
int live_state::link_dbm(uint8_t address) { return -58 - int(address % 8); }

double live_state::seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void live_state::set_radio_test(bool on) {
  std::lock_guard<std::mutex> g(lock_);
  radio_test_ = on;
  // Counting restarts when the test is switched either way, without adding to the number of
  // clears.
  counting_since_ = std::chrono::steady_clock::now();
}

// Derives the counters from the time elapsed instead of accumulating them, so a changed packet
// size rescales the whole count. After 10 s at size 100 there are 200 packets, 160000 bits, 80
// error bits, 4 error packets and 1 skipped. It takes the lock itself, so a caller must not hold
// it.
live_state::radio_test_counters live_state::radio_test_now() {
  const std::vector<uint8_t> router = net_.modem().get_register(proto::kRegRouterFirst);
  uint32_t size = router.size() > kPacketSizeByte ? router[kPacketSizeByte] : 0;
  if (size < 1 || size > 100) size = kDefaultPacketSize;
  std::chrono::steady_clock::time_point since;
  {
    std::lock_guard<std::mutex> g(lock_);
    since = counting_since_;
  }
  const auto packets = uint32_t(seconds_since(since) * kTestPacketsPerSecond);
  radio_test_counters c;
  c.bits = packets * size * 8;
  c.error_bits = c.bits / kBitsPerErrorBit;
  c.error_packets = packets / kPacketsPerErrorPacket;
  c.skipped_packets = packets / kPacketsPerSkipped;
  return c;
}

int live_state::radio_test_clears() {
  std::lock_guard<std::mutex> g(lock_);
  return clears_;
}

void live_state::observe(const request_info& rq) {
  // A reset of all devices goes out as a broadcast, which no device answers: each device
  // behind the modem restarts all the same. A reset of one device restarts it once it
  // takes the command (command_registers).
  if (rq.address == 0) {
    const auto c = command_registers::parse(rq);
    // Runs without the lock, since it touches only the network's devices and none of the guarded
    // fields.
    if (c && c->reg == proto::kRegReset)
      for (uint8_t a : net_.addresses())
        if (sim_device* dev = net_.device(a)) dev->restart();
    return;
  }
  if (rq.address == proto::kAddressOnPort) {
    const auto c = command_registers::parse(rq);
    // Other requests to the unit on the port change nothing here; in particular they do not
    // replace the device last reached by radio.
    if (c && c->reg == proto::kRegMisc && c->code == proto::misc::kEraseMap) {
      std::lock_guard<std::mutex> g(lock_);
      counting_since_ = std::chrono::steady_clock::now();
      ++clears_;
    }
    return;
  }
  std::lock_guard<std::mutex> g(lock_);
  // Taken from the request alone, whether or not the device answers it.
  last_reached_ = rq.address;
}

std::optional<std::vector<uint8_t>> live_state::read(sim_device& dev, const request_info& rq) {
  if (rq.reg == kRegShortTelemetry) {
    std::vector<uint8_t> b = dev.get_register(kRegShortTelemetry);
    b.resize(kShortTelemetryBytes, 0);
    tessaro::store_le<uint32_t>(b.data() + kShortUptime, dev.uptime_s());
    return b;
  }
  if (rq.reg != proto::kRegState) return std::nullopt;
  std::vector<uint8_t> b = dev.get_register(proto::kRegState);
  // Gives exactly 36 bytes, whatever length is stored, so that the fixed offsets written below are
  // in range.
  b.resize(kStateBytes, 0);
  tessaro::store_le<uint32_t>(b.data() + kStateUptime, dev.uptime_s());
  // Identity decides, not the address: from here on only the modem's answer is changed.
  if (&dev != &net_.modem()) return b;
  bool radio_test = false;
  uint8_t heard = 0;
  {
    // Copies the fields and lets go of the lock before radio_test_now locks it again; the mutex is
    // not recursive.
    std::lock_guard<std::mutex> g(lock_);
    radio_test = radio_test_;
    heard = last_reached_;
  }
  if (radio_test) {
    const radio_test_counters c = radio_test_now();
    tessaro::store_le<uint32_t>(b.data() + kErrorPackets, c.error_packets);
    tessaro::store_le<uint32_t>(b.data() + kSkippedPackets, c.skipped_packets);
    tessaro::store_le<uint32_t>(b.data() + kBits, c.bits);
    tessaro::store_le<uint32_t>(b.data() + kErrorBits, c.error_bits);
  } else if (heard != 0) {
    b[kHeardAddressByte] = heard;
    b[kRssiByte] = radio_spectrum::raw_rssi(kChipCc1101, link_dbm(heard));
    // Clears only the stale bit, so the level counts as fresh and the other stored flags survive.
    // Before a device has been addressed, the stored link bytes stay as they are.
    b[kFlagsByte] &= uint8_t(~kStaleBit);
  }
  return b;
}

void report_imu_failure(sim_device& dev) {
  std::vector<uint8_t> b = dev.get_register(proto::kRegState);
  b.resize(kStateBytes, 0);
  // Sets both bits in the stored register, not in one answer; read starts from that register and
  // leaves byte 29 alone outside the radio test, so the failure shows in later answers.
  b[kImuFlagsByte] |= kAccelFailBit | kGyroFailBit;
  dev.set_register(proto::kRegState, std::move(b));
}

live_state& add_live_state(sim_network& net) {
  if (live_state* s = net.behaviour<live_state>()) return *s;
  auto added = std::make_shared<live_state>(net);
  // Bound before the pointer is moved away; the reference is good for as long as the network keeps
  // the behaviour.
  live_state& s = *added;
  net.add_behaviour(std::move(added));
  return s;
}

}  // namespace devsim
