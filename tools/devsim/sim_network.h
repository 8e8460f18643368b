// The simulated network behind one port: the unit on the port (address 255) and the
// devices it relays to by radio address, with named faults switched per request.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/devsim/bounded_log.h"
#include "tools/devsim/register_behaviour.h"
#include "tools/devsim/sim_device.h"

namespace devsim {

enum class fault {
  none,
  silence,              // no answer at all
  late_answer,          // answer after `param` ms
  bad_crc,              // answer with its CRC spoiled
  exception,            // exception answer with code `param`
  wrong_byte_count,     // read answer whose byte count is one more than it carries
  stray_bytes,          // `param` stray bytes (default 3) right before the answer
  partial_frame,        // only the first half of the answer
  no_second_frame,      // relayed: the modem confirms, the device stays silent
  second_from_other,    // relayed: the device frame carries another address
  relayed_write_refused,// relayed write: the second frame has function code 0x7F
  refused_answer,       // an answer frame with function code 0x7F; the proper answer
                        // follows after `param` ms (none when 0)
  // Faults of the UDP envelope; over a serial line they answer normally.
  stale_index,          // a different answer under the previous index, then the answer
  oversize,             // a datagram of `param` bytes (default 300) in place of the answer
  foreign_burst,        // `param` datagrams (default 20) from another sender, then the answer
};

std::optional<fault> fault_from_name(const std::string& name);
const char* fault_name(fault f);

// One piece of output: bytes to send after a pause.
struct output_chunk {
  uint32_t delay_ms = 0;
  std::vector<uint8_t> bytes;
  // The modem's confirmation of a relayed request on a serial line; a network modem
  // sends only the device's frame.
  bool relay_confirmation = false;
};

// The fault that a handled request drew.
struct fault_taken {
  fault f = fault::none;
  uint32_t param = 0;
};

struct request_info {
  uint8_t address = 0;
  uint8_t function = 0;
  uint16_t reg = 0;
  uint8_t mode = 0;
  uint8_t sub = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> frame;  // the whole request frame as received
};

class sim_network {
 public:
  sim_network();

  sim_device& modem() { return *modem_; }
  // Adds (or replaces) a device; safe while the network serves.
  sim_device& add_device(uint8_t address, identity id);
  sim_device* device(uint8_t address);
  // A change to devices (their identity, their kind) once a link serves the network: f
  // runs while no request is being answered, so that none sees half of it.
  template <typename F>
  void change(F&& f) {
    std::lock_guard<std::mutex> g(serving_);
    f();
  }

  // Data length that a read of this register answers (stored bytes win).
  void set_read_length(uint16_t reg, size_t length);
  // The same for a table of registers of one length each, answered from what was written.
  void set_read_lengths(std::span<const std::pair<uint16_t, size_t>> lengths);

  // Register knowledge asked before the register map, in the order added.
  void add_behaviour(std::shared_ptr<register_behaviour> b);
  // The behaviour of that class, or null.
  template <typename T>
  T* behaviour() const {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  // Radio addresses of the devices behind the modem, in order.
  std::vector<uint8_t> addresses() const;

  // The next `count` requests get this fault.
  void inject(fault f, int count = 1, uint32_t param = 0);
  void clear_faults();

  // Length of the request frame that starts the buffer: 0 when more bytes are needed,
  // SIZE_MAX when the first byte cannot start a frame.
  static size_t frame_length(const uint8_t* data, size_t available);

  // Answers one complete request frame. A frame with a bad CRC gets no answer.
  std::vector<output_chunk> handle(const uint8_t* frame, size_t length,
                                   fault_taken* taken = nullptr);

  // The latest kKeptRequests requests seen, oldest first (kept for tests).
  static constexpr size_t kKeptRequests = 10000;
  std::vector<request_info> requests() const;
  // Requests seen since construction.
  size_t request_count() const;
  // The requests seen after the first `count` ones (a request_count() taken before).
  std::vector<request_info> requests_since(size_t count) const;
  // How many requests went to the address (0 the modem's broadcast, 255 the unit on the
  // port) in the whole run, past the request log's bound; with a register, only those of it.
  size_t asked(uint8_t address, std::optional<uint16_t> reg = std::nullopt) const;

  // The write requests the device took and acknowledged (not those a fault spoiled,
  // refused or left unanswered), every one of the run, oldest first: a test that checks an
  // edit made minutes ago still finds it. The first `from` are left out.
  std::vector<request_info> accepted_writes(size_t from = 0) const;
  size_t accepted_write_count() const;

  // The unit on the port in its bootloader (bit 4 of its hardware code): it answers the
  // version read that carries the stay bit (bit 0 of the mode byte) and stays; a version
  // read without it goes unanswered and the unit starts its application (the bit clears).
  static constexpr uint8_t kBootloaderBit = 0x10;
  void start_in_bootloader() {
    change([&] { modem_->id().hw_code = uint8_t(modem_->id().hw_code | kBootloaderBit); });
  }
  bool in_bootloader() {
    bool in = false;
    change([&] { in = modem_->id().hw_code & kBootloaderBit; });
    return in;
  }
  // How often a version read without the stay bit released the bootloader.
  int bootloader_releases() const { return bootloader_releases_.load(); }

  // A device that stops answering `after_ms` after it was first asked: from then on nothing
  // it is asked gets an answer, the modem's routed list reports it lost and the modem's
  // stream log announces it once. The unit on the port cannot fall silent.
  void go_silent(uint8_t address, uint32_t after_ms);
  bool silent(uint8_t address) const;
  // The devices that fell silent since the last call, each once.
  std::vector<uint8_t> take_newly_silent();
  // The modem registers the device again (a device found on its channel, back from a search):
  // its stream log announces it once, as for a device that fell silent.
  void reregister(uint8_t address);
  // The devices registered again since the last call, each once.
  std::vector<uint8_t> take_reregistered();
  // A behaviour keeps the device off the air (see radio_tuning); never the unit on the port.
  bool unreachable(uint8_t address) const;

 private:
  struct pending_fault {
    fault f;
    int count;
    uint32_t param;
  };
  fault take_fault(uint32_t& param);
  std::optional<size_t> read_length(sim_device& dev, uint16_t reg) const;
  std::vector<uint8_t> answer_from(sim_device& dev, const request_info& rq, bool& known,
                                   uint8_t& exception_code);
  // A version read without the stay bit to a bootloader on the port: no answer, it leaves.
  bool leaves_bootloader(sim_device& dev, const request_info& rq);
  std::atomic<int> bootloader_releases_{0};

  std::mutex serving_;  // held while one request is answered (before lock_ when both)
  mutable std::mutex lock_;
  std::unique_ptr<sim_device> modem_;
  std::map<uint8_t, std::unique_ptr<sim_device>> devices_;
  std::map<uint16_t, size_t> read_lengths_;
  std::deque<pending_fault> faults_;
  bounded_log<request_info> seen_{kKeptRequests};
  std::map<std::pair<uint8_t, uint16_t>, size_t> asked_;  // every request, by address and register
  std::vector<request_info> accepted_writes_;
  std::vector<std::shared_ptr<register_behaviour>> behaviours_;

  struct silence {
    uint32_t after_ms = 0;
    std::optional<std::chrono::steady_clock::time_point> from;  // set by the first request
    bool announced = false;
  };
  // A request to the address starts its silence clock; whether it is silent now.
  bool silent_after_request(uint8_t address);
  mutable std::mutex silence_lock_;  // guards silences_ only; nothing is locked under it
  std::map<uint8_t, silence> silences_;
  std::vector<uint8_t> reregistered_;  // under silence_lock_
};

// Adds the behaviours of the router, map, command and firmware registers, the radio
// spectrum the modem hears and the radio tuning the device search moves.
void install_request_behaviours(sim_network& net);

// Appends the CRC-16 to a frame body.
std::vector<uint8_t> with_crc(std::vector<uint8_t> body);

}  // namespace devsim
