// The host's view of the known serial ports: the port list, choosing a port for good or
// for one request, and raw bytes queued for a named port.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"

namespace tessaro {

namespace {

constexpr size_t kListedNameLength = 15;
constexpr size_t kNameFieldLength = 16;

// A 16-byte name field: up to the first zero byte, all 16 characters when there is none.
std::string name_from_field(const char* field) {
  if (!field) return {};
  return std::string(field, strnlen(field, kNameFieldLength));
}

// Whether a unit's device texts mark it as one of ours.
bool qualifies(const port_device& d, const std::string** text) {
  if (d.bus_text.find("STM32 Virtual ComP") != std::string::npos) {
    *text = &d.bus_text;
    return true;
  }
  if (d.friendly_text.find("STMicro") != std::string::npos) {
    *text = &d.friendly_text;
    return true;
  }
  return false;
}

// A pseudo-terminal has no tty entry in sysfs at all, so no enumeration can judge it; it
// stays known for as long as its device node is there.
bool unseen_by_sysfs_but_present(const tserial_port_item& p) {
  std::error_code ec;
  const auto entry = std::filesystem::path(port_discovery_roots().sysfs) / "class" / "tty" / p.port_name;
  if (std::filesystem::exists(entry, ec)) return false;
  return is_tty_device_path(port_device_path(p.port_name));
}

// Brings the known serial ports in line with the units present now.
void refresh_serial_ports() {
  auto devices = enumerate_port_devices(device_class::usb_serial);
  if (!devices) return;
  auto& reg = port_registry();
  for (const auto& p : reg.serial_ports) p->seen = 0;
  tcomm_port_item* current = reg.current_port.load();
  tcomm_port_item* main = reg.main_port.load();
  const size_t known_before = reg.serial_ports.size();
  for (const auto& d : *devices) {
    const std::string* text = nullptr;
    if (!qualifies(d, &text)) continue;
    tserial_port_item* hit = nullptr;
    for (size_t i = 0; i < known_before && !hit; ++i)
      if (text_names_port(*text, reg.serial_ports[i]->port_name)) hit = reg.serial_ports[i].get();
    if (hit) hit->seen = 1;
    else reg.find_or_add_serial_port(d.tty);
  }
  reg.current_port = current;
  reg.main_port = main;
  std::vector<tserial_port_item*> gone;
  for (const auto& p : reg.serial_ports)
    if (!p->seen && !unseen_by_sysfs_but_present(*p)) gone.push_back(p.get());
  for (auto* p : gone) reg.remove_serial_port(p);
}

int find_listed_port(const std::string& name) {
  const auto& ports = port_registry().serial_ports;
  for (size_t i = 0; i < ports.size(); ++i)
    if (equal_ignoring_ascii_case(ports[i]->port_name, name)) return int(i);
  return -1;
}

}  // namespace

}  // namespace tessaro

using tessaro::port_registry;

extern "C" {

uint8_t kv_get_ports_list(port_list_buffer* buffer) {
  if (!buffer) return 0;
  auto& reg = port_registry();
  // The host lists the ports from its window, while its exchange worker may hold the lock
  // until an answer or its time-out. Then the list is the one of the ports as they last
  // changed, without the look for new units, and it is marked changed: the next call that
  // finds the lock free makes it afresh.
  std::unique_lock<std::recursive_mutex> g(tessaro::transaction_lock(), std::try_to_lock);
  if (g.owns_lock()) tessaro::refresh_serial_ports();
  const auto ports = reg.listed_ports();
  const tessaro::tcomm_port_item* main = reg.main_port.load();
  for (size_t i = 0; i < TESSARO_PORT_LIST_ENTRIES; ++i) {
    port_list_entry& e = buffer->entries[i];
    std::memset(e.name, 0, sizeof(e.name));
    e.index = uint8_t(i);
    if (i >= ports.size()) {
      e.state = 255;
      continue;
    }
    const std::string& name = ports[i].name;
    std::memcpy(e.name, name.data(), std::min(name.size(), tessaro::kListedNameLength));
    e.state = ports[i].item == main ? 1 : 0;
  }
  std::memset(buffer->reserved, 0, sizeof(buffer->reserved));
  if (!g.owns_lock()) {
    reg.list_changed = true;
    return 1;
  }
  tessaro::sync_stream_channels_locked(tessaro::kListedNameLength);
  reg.list_changed = false;
  if (!main && !reg.serial_ports.empty()) {
    // Some port must be the modem's; the first known one is, closed until opened.
    tessaro::tserial_port_item* first = reg.serial_ports.front().get();
    reg.current_port = first;
    reg.main_port = first;
    first->close();
  }
  return 1;
}

// Also 1 after a list made while a request had the ports: that list held the known ports
// as they last were, without the look for new units.
uint8_t kv_ports_list_changed(void) { return port_registry().list_changed ? 1 : 0; }

uint8_t kv_select_port(uint8_t index) {
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  auto& reg = port_registry();
  if (index >= reg.serial_ports.size()) return 0;
  const std::string name = reg.serial_ports[index]->port_name;
  // A request may be on its way to a port chosen for it alone: it keeps that port, and the
  // port chosen now is the one it hands back to, not the one that was current before.
  tessaro::tcomm_port_item* redirected =
      tessaro::single_exchange_pending() ? reg.current_port.load() : nullptr;
  const uint8_t result = tessaro::port_open_by_name(name);
  if (tessaro::tserial_port_item* p = reg.find_port_by_name(name)) {
    if (redirected) reg.saved_port = p;
    reg.current_port = redirected ? redirected : p;
    reg.main_port = p;
  }
  tessaro::sync_stream_channels_locked(std::string::npos);
  return result;
}

uint8_t kv_select_port_by_name(const char* name) {
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  const int index = tessaro::find_listed_port(tessaro::name_from_field(name));
  return index < 0 ? 0 : kv_select_port(uint8_t(index));
}

uint8_t kv_select_port_single_exchange(uint8_t index) {
  // Under the lock a choice for good cannot fall between what was current and the redirect.
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  auto& reg = port_registry();
  if (index >= reg.serial_ports.size()) return 0;
  tessaro::tserial_port_item* p = reg.serial_ports[index].get();
  if (!reg.saved_port.load()) reg.saved_port = reg.current_port.load();
  reg.current_port = p;
  if (p->was_opened && p->is_open) return 1;
  const uint8_t opened = tessaro::port_open_by_name(p->port_name);
  // A port that cannot be opened takes no exchange: the port current before stays current
  // (and main) for the next request instead of the dead one.
  if (!opened) tessaro::end_single_exchange();
  return opened;
}

uint8_t kv_select_port_by_name_single_exchange(const char* name) {
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  const int index = tessaro::find_listed_port(tessaro::name_from_field(name));
  return index < 0 ? 0 : kv_select_port_single_exchange(uint8_t(index));
}

uint8_t kv_single_exchange_pending(void) { return tessaro::single_exchange_pending() ? 1 : 0; }

uint8_t kv_single_exchange_cancel(void) {
  const bool pending = tessaro::single_exchange_pending();
  tessaro::end_single_exchange();
  return pending ? 1 : 0;
}

uint8_t kv_port_write_raw_by_name(const char* name, const uint8_t* data, uint32_t length) {
  if (!data || length == 0 || length > 255) return 0;
  tessaro::tserial_port_item* p = port_registry().find_port_by_name(tessaro::name_from_field(name));
  return p ? p->queue_outgoing(data, length) : 0;
}

}  // extern "C"
