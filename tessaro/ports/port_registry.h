// The port registry: every known port item and the current, main and saved port.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tessaro/ports/port_item.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/ports/udp_port_item.h"

namespace tessaro {

class tcomm_port_items {
 public:
  static tcomm_port_items& instance();

  // Index in serial_ports is the port index of the port list.
  std::vector<std::unique_ptr<tserial_port_item>> serial_ports;
  std::vector<std::unique_ptr<tudp_port_item>> udp_ports;

  std::atomic<tcomm_port_item*> current_port{nullptr};
  std::atomic<tcomm_port_item*> main_port{nullptr};
  std::atomic<tcomm_port_item*> saved_port{nullptr};
  std::atomic<bool> list_changed{false};

  // Called with a port's name when it becomes the main port because there was none;
  // the stream reader pauses that port's channel briefly so the open settles.
  std::function<void(const std::string& name)> on_main_port_adopted;

  // Threads that use a port item outside transaction_lock (the stream readers) hold this
  // shared while they do. Forgetting an item holds it exclusively and bumps
  // items_generation, so such a thread knows that a pointer it kept may be gone.
  std::shared_mutex& item_use_lock() { return item_use_lock_; }
  std::atomic<uint64_t> items_generation{0};

  // Forgets every port (library start-up; tests).
  void reset();

  // A known serial port as the port list shows it. `item` is compared, never followed: it
  // tells which entry is the main port.
  struct listed_port {
    std::string name;
    const tcomm_port_item* item = nullptr;
  };
  // The serial ports in list order, as of their last change. Readable at any time without
  // transaction_lock, which an exchange holds until its answer or its time-out: the copy
  // is rewritten under a lock of its own by every change of serial_ports.
  std::vector<listed_port> listed_ports() const;

  tserial_port_item* find_port_by_name(const std::string& name) const;
  tserial_port_item* find_or_add_serial_port(const std::string& name);
  void remove_serial_port(tserial_port_item* item);
  // The item for host (ASCII case ignored) and port, created with its receive thread
  // when new; it becomes current and main when there is no main port.
  tudp_port_item* find_or_add_udp_port(const std::string& host, uint32_t port);
  // Forgets a UDP port item (its thread is the item's own business).
  void remove_udp_port(tcomm_port_item* item);
  void close_main_port();
  void close_port_by_name(const std::string& name);

  // Used by the exchange: without a lock, 0 when there is no current port.
  uint8_t write_current(const uint8_t* data, size_t length);
  uint8_t read_current(uint8_t* buffer, size_t capacity, size_t& count,
                       answer_complete_fn complete = nullptr);
  // The current port's read_rest: the rest of an answer whose first bytes came.
  uint8_t read_rest_current(uint8_t* buffer, size_t capacity, size_t& count);
  // The current port's bytes_to_drain. Called by the exchange, which holds
  // transaction_lock already; 0 when there is no current port.
  uint32_t bytes_available_current();

 private:
  void clear_references(tcomm_port_item* item);
  void publish_listed_ports();

  std::shared_mutex item_use_lock_;
  mutable std::mutex listed_lock_;  // guards listed_ only; nothing is locked under it
  std::vector<listed_port> listed_;
};

// Alias used across the library for the one registry.
inline tcomm_port_items& port_registry() { return tcomm_port_items::instance(); }

bool equal_ignoring_ascii_case(const std::string& a, const std::string& b);

}  // namespace tessaro
