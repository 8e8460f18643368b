/*
 * Owns the serial and UDP port items and tracks through three atomic pointers which one requests
 * use. Lookups by name add an item when none matches and adopt it when there is no main port; the
 * exchange's reads and writes then go to whatever current_port holds at that moment. Items are
 * destroyed only under the exclusive item_use_lock_, with items_generation bumped. Where
 * transaction_lock is also taken, it comes first. Each change of the serial list ends by
 * publishing a copy of names and pointers under listed_lock_.
 */
#include "tessaro/ports/port_registry.h"

#include <algorithm>

#include "tessaro.h"
#include "tessaro/core/library.h"

namespace tessaro {

tcomm_port_items& tcomm_port_items::instance() {
  static tcomm_port_items r;
  return r;
}

// Folds only a to z, by subtracting 32 ('a' 97 becomes 'A' 65), so the result does not depend on
// the locale and other bytes must match exactly.
bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

void tcomm_port_items::reset() {
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  std::unique_lock<std::shared_mutex> in_use(item_use_lock_);
  ++items_generation;
  // The pointers go null before the items they point to are destroyed below.
  current_port = main_port = saved_port = nullptr;
  serial_ports.clear();
  udp_ports.clear();
  list_changed = false;
  publish_listed_ports();
}

// The copy is built before the lock is taken, and the old entries, swapped into `now`, are freed
// after its release, so listed_lock_ covers just the swap.
void tcomm_port_items::publish_listed_ports() {
  std::vector<listed_port> now;
  now.reserve(serial_ports.size());
  for (const auto& p : serial_ports) now.push_back({p->port_name, p.get()});
  std::lock_guard<std::mutex> g(listed_lock_);
  listed_.swap(now);
}

std::vector<tcomm_port_items::listed_port> tcomm_port_items::listed_ports() const {
  std::lock_guard<std::mutex> g(listed_lock_);
  return listed_;
}

tserial_port_item* tcomm_port_items::find_port_by_name(const std::string& name) const {
  for (const auto& p : serial_ports)
    if (equal_ignoring_ascii_case(p->port_name, name)) return p.get();
  return nullptr;
}

// Adoption also applies to an item already known, whenever there is no main port. Marking it seen
// keeps a port added during a refresh from being dropped at that refresh's end.
tserial_port_item* tcomm_port_items::find_or_add_serial_port(const std::string& name) {
  tserial_port_item* item = find_port_by_name(name);
  if (!item) {
    serial_ports.push_back(std::make_unique<tserial_port_item>(name));
    item = serial_ports.back().get();
    list_changed = true;
    publish_listed_ports();
  }
  if (main_port.load() == nullptr) {
    current_port = item;
    main_port = item;
    if (on_main_port_adopted) on_main_port_adopted(item->port_name);
  }
  item->seen = 1;
  return item;
}

tudp_port_item* tcomm_port_items::find_or_add_udp_port(const std::string& host, uint32_t port) {
  // Openers call this outside a transaction; the lock keeps the array consistent.
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  tudp_port_item* item = nullptr;
  for (const auto& p : udp_ports)
    if (p->port_number == port && equal_ignoring_ascii_case(p->host, host)) item = p.get();
  if (!item) {
    udp_ports.push_back(std::make_unique<tudp_port_item>(host, uint16_t(port)));
    item = udp_ports.back().get();
    // Nothing is published here, since the published copy holds serial ports only.
    list_changed = true;
  }
  if (main_port.load() == nullptr) {
    current_port = item;
    main_port = item;
  }
  item->seen = 1;
  return item;
}

void tcomm_port_items::clear_references(tcomm_port_item* item) {
  for (auto* ref : {&current_port, &main_port, &saved_port}) {
    // A failed exchange overwrites `expected`, so it is set afresh for each pointer. The compare
    // leaves alone a pointer that has meanwhile moved to another item.
    tcomm_port_item* expected = item;
    ref->compare_exchange_strong(expected, nullptr);
  }
}

void tcomm_port_items::remove_serial_port(tserial_port_item* item) {
  clear_references(item);
  auto it = std::find_if(serial_ports.begin(), serial_ports.end(),
                         [item](const auto& p) { return p.get() == item; });
  if (it == serial_ports.end()) return;
  // Waits until the threads using items under the shared lock let go.
  std::unique_lock<std::shared_mutex> in_use(item_use_lock_);
  ++items_generation;
  (*it)->drop_handle();
  serial_ports.erase(it);  // keeps the order of the others: indexes are port indexes
  list_changed = true;
  publish_listed_ports();
}

void tcomm_port_items::remove_udp_port(tcomm_port_item* item) {
  clear_references(item);
  auto it = std::find_if(udp_ports.begin(), udp_ports.end(),
                         [item](const auto& p) { return p.get() == item; });
  if (it == udp_ports.end()) return;
  std::unique_lock<std::shared_mutex> in_use(item_use_lock_);
  ++items_generation;
  udp_ports.erase(it);
}

void tcomm_port_items::close_main_port() {
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  if (auto* p = main_port.load()) p->close();
}

void tcomm_port_items::close_port_by_name(const std::string& name) {
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  if (auto* p = find_port_by_name(name)) p->close();
}

uint8_t tcomm_port_items::write_current(const uint8_t* data, size_t length) {
  auto* p = current_port.load();
  return p ? p->write(data, length, length) : 0;
}

uint8_t tcomm_port_items::read_current(uint8_t* buffer, size_t capacity, size_t& count,
                                       answer_complete_fn complete) {
  auto* p = current_port.load();
  if (!p) {
    // On entry count is the number wanted; left at 8, say, it would read as 8 bytes received.
    count = 0;
    return 0;
  }
  return p->read(buffer, capacity, count, complete);
}

uint8_t tcomm_port_items::read_rest_current(uint8_t* buffer, size_t capacity, size_t& count) {
  auto* p = current_port.load();
  if (!p) {
    count = 0;
    return 0;
  }
  return p->read_rest(buffer, capacity, count);
}

uint32_t tcomm_port_items::bytes_available_current() {
  auto* p = current_port.load();
  return p ? p->bytes_to_drain() : 0;
}

}  // namespace tessaro

using tessaro::port_registry;

namespace {
// While a single exchange is redirected, current_port is the port chosen for it, so that one gets
// the profile.
uint8_t select_profile(uint8_t profile) {
  auto* p = port_registry().current_port.load();
  if (!p) return 0;
  return p->apply_timeout_profile(profile) ? 1 : 0;
}
}  // namespace

extern "C" {
uint8_t com_timeouts_std(void) { return select_profile(tessaro::kProfileStandard); }
uint8_t com_timeouts_fwupd(uint8_t flag) {
  return select_profile(flag ? tessaro::kProfileFirmwareLong : tessaro::kProfileFirmwareMedium);
}
}
