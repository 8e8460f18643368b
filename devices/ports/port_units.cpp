/*
 * Keeps the units on extra USB ports in step with the library's port list. A refresh marks each
 * unit whose port is still listed, makes units for new ports and removes the rest, then flags
 * shared addresses, sorts and renumbers the list, and may hand the main port to a modem found on
 * an extra one. The records live in the device list's unit storage, while their buttons are owned
 * here and the records hold bare pointers to them. A removal therefore has two steps in fixed
 * order: drop_unit() cuts the ties to the record, then the storage destroys it.
 */
#include "devices/ports/port_units.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/ports_left.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "tessaro.h"

namespace vz {

namespace {

// The message stays until it is replaced or withdrawn.
constexpr double kDuplicatesMessageSeconds = 100500000;
constexpr uint32_t kDuplicatesColour = 0x0000FF;
// Button groups of port units start here (the radio records use 1..255).
constexpr int32_t kPortUnitGroupBase = 257;
// Added to the sort key of a flagged unit: with address 7 it sorts as 1007, behind every unflagged
// unit whose address is lower than that.
constexpr int32_t kFlaggedSortOffset = 1000;
constexpr double kCommandUpdateSettleS = 30;  // no main-port switch this long after a command-file update

tport_units* program_units = nullptr;

std::string seconds_2(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  return buf;
}

// The address row wins when the record has one. For a unit without it the fallback is the list
// position that number_units() wrote last.
int32_t radio_address_of(const trobot_vodudoduz_parameters& d) {
  return d.rows.device_address ? int32_t(d.rows.device_address->value()) : d.radio_address;
}

std::string join(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : ", ") + p;
  return text;
}

}  // namespace

tport_units* port_units() { return program_units; }
void set_port_units(tport_units* units) { program_units = units; }

// ---- The library's port list ----

bool library_port_list::read_ports(std::vector<listed_port>& ports) {
  port_list_buffer buffer{};
  // On failure the caller's vector stays as it was, since it is cleared only after the library has
  // answered.
  if (!kv_get_ports_list(&buffer)) return false;
  ports.clear();
  for (const port_list_entry& e : buffer.entries) {
    listed_port p;
    p.index = e.index;
    p.state = e.state;
    // A name may fill its whole field with no ending zero, so the length is bounded by the field
    // size.
    p.name.assign(e.name, strnlen(e.name, sizeof e.name));
    ports.push_back(std::move(p));
  }
  return true;
}

void library_port_list::select_main_port(const std::string& name) {
  // A shorter name is padded with zeros and a longer one is cut at 16 bytes, the same length
  // find_port_unit() compares.
  char field[16]{};
  std::memcpy(field, name.data(), std::min(name.size(), sizeof field));
  kv_select_port_by_name(field);
}

// ---- The device list's part ----

void trobots_list::forget_port_unit(trobot_vodudoduz_parameters& unit) {
  // The list holds plain pointers to its records, so each one that names this unit has to go
  // before the unit is destroyed. A unit standing in the modem slot is taken out of it first.
  if (modem_slot_unit == &unit || modem_slot_device == &unit) restore_modem_slot();
  if (selected_ == &unit) selected_ = nullptr;
  if (last_clicked == &unit) last_clicked = nullptr;
  std::erase(multi_selection_, &unit);
  std::erase(commit_queue_, &unit);
}

// ---- Port units ----

tport_units::tport_units(trobots_list& list, port_list_source& ports) : list_(list), ports_(ports) {}

// Clears the program's pointer only if it still names this object, so another one set meanwhile
// stays in place.
tport_units::~tport_units() {
  if (program_units == this) program_units = nullptr;
}

// Each button is allocated on its own, so the pointer handed to a record stays valid while the
// vector grows. The button lives until drop_unit() erases it.
tbar_button* tport_units::make_button(int32_t group) {
  buttons_.push_back(std::make_unique<tbar_button>());
  tbar_button* b = buttons_.back().get();
  b->group = group;
  b->enabled = false;
  return b;
}

trobot_vodudoduz_parameters_ext_usb* tport_units::find_port_unit(const std::string& name) const {
  for (const auto& u : list_.units()) {
    auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(u.get());
    // The asked name is cut to 16 characters before the comparison. Sub-units fail the cast and
    // are passed over.
    if (usb && usb->port_name == name.substr(0, 16)) return usb;
  }
  return nullptr;
}

void tport_units::note_vanished_port(const std::string& name) {
  const double now = mono_now();
  for (auto& v : vanished_) {
    if (v.name == name) {
      v.at = now;
      return;
    }
  }
  vanished_.push_back({name, now});
}

double tport_units::take_vanished_port(const std::string& name) {
  const auto it = std::find_if(vanished_.begin(), vanished_.end(), [&](const vanished_port& v) { return v.name == name; });
  if (it == vanished_.end()) return -1;
  const double gone = std::max(0.0, mono_now() - it->at);
  vanished_.erase(it);
  return gone;
}

// A unit the list takes is there: active, so that its identification reads may go out
// (an inactive record's requests are refused before they are queued).
template <class T>
T& tport_units::take_unit(std::unique_ptr<T> made) {
  T& unit = list_.add_unit(std::move(made));
  unit.set_active(true);
  return unit;
}

// Cuts the ties between the unit and the rest of the program but leaves the record in storage. The
// caller destroys it afterwards, alone with erase_unit() or together with all the others.
void tport_units::drop_unit(trobot_vodudoduz_parameters& unit) {
  // The unit's stream reader must not call into a processor that outlives its unit.
  if (auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&unit)) device_links().live->port_unit_dropped(*usb);
  list_.forget_port_unit(unit);
  if (unit.button) {
    tbar_button* b = unit.button;
    // The record lets go of the pointer before the button it names is destroyed.
    unit.button = nullptr;
    std::erase_if(buttons_, [b](const std::unique_ptr<tbar_button>& held) { return held.get() == b; });
  }
  unit.use_checkbox.reset();
}

// Destroys the record, so references to it are dead afterwards and the indexes of later units move
// down by one.
void tport_units::erase_unit(trobot_vodudoduz_parameters& unit) {
  auto& units = list_.unit_storage();
  std::erase_if(units, [&](const std::unique_ptr<trobot_vodudoduz_parameters>& u) { return u.get() == &unit; });
}

// The index must be that of a port unit, as the cast below is unchecked. One call can remove
// several records, so the caller's indexes no longer hold after it.
void tport_units::vanish(size_t index) {
  auto& units = list_.unit_storage();
  auto* unit = static_cast<trobot_vodudoduz_parameters_ext_usb*>(units[index].get());
  const int32_t follow_s = gparams().selection_follow_s;
  // Decided before the drop, which clears the list's selection when it points to this unit. The
  // texts below are copied early for the same reason: the record is gone when the last journal
  // line is written.
  const bool follow = follow_s > 0 && list_.explicit_selection() == unit;
  std::string caption = model_text(*unit);
  if (caption.empty()) caption = "the device";
  const std::string cpu = uid_short_hex(unit->cpu_id.data());
  const std::string port = unit->port_name;

  note_vanished_port(port);
  journal("EXT-USB port " + port + " VANISHED - unit \"" + device_display_name(unit) +
          "\" (type=" + std::to_string(unit->type_code) + " ver " +
          firmware_version_text(unit->firmware_major, unit->firmware_minor, unit->firmware_build) +
          ") removed from the list");
  // Its sub-units go with it.
  std::vector<trobot_vodudoduz_parameters*> gone{unit};
  // Sub-units point to their main unit, so they may not outlive it. They are collected first and
  // erased afterwards, because erasing inside this loop would break the iteration.
  for (const auto& u : units) {
    auto* rhr = dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(u.get());
    if (rhr && rhr->main_unit == unit) gone.push_back(rhr);
  }
  for (auto* g : gone) {
    drop_unit(*g);
    erase_unit(*g);
  }
  if (follow) {
    list_.set_selected_device(nullptr, false, false);
    journal("SELECT FOLLOW: " + caption + " (cpu " + cpu + ") left " + port + " while selected - waiting up to " +
            std::to_string(follow_s) + " s for it");
  }
}

// Numbers follow the storage order, so this has to run after each change of it. The third unit
// gets radio_address 3 and address kDeviceCount + 2.
void tport_units::number_units() {
  int32_t position = 0;
  for (const auto& u : list_.unit_storage()) {
    u->radio_address = ++position;
    u->address = trobots_list::kDeviceCount + position - 1;
    u->update_button();
  }
}

void tport_units::sort_units(int32_t duplicate_offset) {
  auto& units = list_.unit_storage();
  auto key = [&](const trobot_vodudoduz_parameters& d) {
    const auto* ext = dynamic_cast<const trobot_vodudoduz_parameters_ext*>(&d);
    return radio_address_of(d) + (ext && ext->duplicated ? duplicate_offset : 0);
  };
  // A record moves before its predecessor while its key is not greater: equal keys end
  // in the reverse of their previous order.
  for (size_t i = 1; i < units.size(); ++i)
    for (size_t j = i; j > 0 && key(*units[j]) <= key(*units[j - 1]); --j) std::swap(units[j], units[j - 1]);
  // Renumbering waits until the moves are over, since the key of a unit without an address row is
  // read from radio_address.
  number_units();
}

bool tport_units::refresh_ext_usb_units() {
  // A unit taking a firmware image must not be probed, dropped or found again meanwhile.
  if (list_.file_transfer_active || device_links().firmware->port_hold_active()) return false;
  auto& units = list_.unit_storage();
  std::vector<listed_port> ports;
  const bool listed = ports_.read_ports(ports);
  // Without a list no unit is added or removed, as a failed read says nothing about the ports. The
  // duplicate check and the layouts below still run on the units at hand.
  if (listed) {
    std::vector<std::string> names;
    for (const listed_port& p : ports)
      if (p.state != 255) names.push_back(p.name);
    forget_left_ports_not_listed(names);
    trobot_vodudoduz_parameters* d0 = list_.device0();
    if (!d0 || !d0->active) {
      if (!units.empty()) {
        journal("EXT-USB units dropped: main unit inactive (" + std::to_string(units.size()) + " units)");
        // These units are not noted as vanished, so when their ports are seen again they count as
        // new ones, without a time gone.
        for (auto& u : units) drop_unit(*u);
        units.clear();
      }
      scan_flag = false;
      list_.reconnect_time = 0;
    } else {
      // Mark and sweep: every port unit starts as absent, the loop over the ports marks those
      // still there, and the loop after it removes the others.
      for (auto& u : units)
        if (auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(u.get())) usb->port_present = false;
      const auto used = std::count_if(ports.begin(), ports.end(), [](const listed_port& p) { return p.state != 255; });
      // With fewer than two ports in use there is no extra port. Nothing gets marked then, and all
      // port units vanish below.
      if (used >= 2) {
        for (const listed_port& p : ports) {
          // A port the operator left for another is no unit of the program's any more.
          if (p.state != 0 || port_was_left(p.name)) continue;
          if (auto* found = find_port_unit(p.name)) {
            // A unit marked for recycling (after its reset, or left unnamed after its
            // re-asks) is dropped now and made anew at the next rescan.
            if (found->reset_requested || found->recreate_on_port) list_.ext_usb_rescan_request = true;
            else found->port_present = true;
            continue;
          }
          // Example: list index 2 gives the unit number 3 and its button group 259, beyond the
          // groups of the radio records.
          auto made = std::make_unique<trobot_vodudoduz_parameters_ext_usb>(p.index + 1, &list_, p.name);
          made->button = make_button(p.index + kPortUnitGroupBase);
          made->use_checkbox = std::make_unique<trobot_vodudoduz_parameters::use_box>();
          auto& unit = take_unit(std::move(made));
          device_links().live->port_unit_added(unit);
          // Taking the name also forgets it, so one disappearance is reported as one return. A
          // negative result means the port was not noted, and the unit counts as newly appeared.
          const double gone = take_vanished_port(unit.port_name);
          if (gone >= 0) {
            unit.came_back_at = mono_now();
            unit.gone_seconds = float(gone);
            notices->unit_came_back();
            unit.request_identification("port " + unit.port_name + " came BACK after " + seconds_2(gone) + " s");
          } else {
            unit.request_identification("port " + unit.port_name + " appeared");
          }
        }
      }
      for (size_t i = 0; i < units.size();) {
        auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(units[i].get());
        if (usb && !usb->port_present) {
          vanish(i);  // removes the unit and its sub-units
          // The sub-units removed along with it may have stood anywhere in the list, so the search
          // starts over. It ends because each pass removes at least one unit.
          i = 0;
          continue;
        }
        ++i;
      }
      number_units();
      scan_flag = true;
    }
  }
  check_duplicated_addresses();
  list_.layout_device_buttons(0, true);
  list_.layout_robot_buttons(0, true);
  return listed;
}

void tport_units::check_duplicated_addresses() {
  auto& units = list_.unit_storage();
  // Sorting by the bare address puts equal addresses side by side, which the grouping below relies
  // on. Offset 0 keeps flags left from the last check from pulling a group apart.
  sort_units(0);
  std::vector<trobot_vodudoduz_parameters_ext*> ext;
  for (auto& u : units)
    if (auto* e = dynamic_cast<trobot_vodudoduz_parameters_ext*>(u.get())) {
      e->duplicated = false;
      ext.push_back(e);
    }
  std::vector<trobot_vodudoduz_parameters_ext*> collected;
  // Walks the runs of equal addresses: for 4, 7, 7, 7 the first run is one unit and stays
  // unflagged, the second has i = 1 and j = 4 and is flagged.
  for (size_t i = 0; i < ext.size();) {
    size_t j = i + 1;
    while (j < ext.size() && radio_address_of(*ext[j]) == radio_address_of(*ext[i])) ++j;
    if (j - i >= 2) {
      trobot_vodudoduz_parameters_ext* first = ext[i];
      for (size_t k = i; k < j; ++k) {
        ext[k]->duplicated = true;
        // The strict comparison keeps the earlier one in sort order when two appeared at the same
        // time. That unit loses its flag below but is still collected, so the message names it
        // too.
        if (ext[k]->appeared_at < first->appeared_at) first = ext[k];
        collected.push_back(ext[k]);
      }
      first->duplicated = false;
    }
    i = j;
  }
  std::vector<std::string> duplicated, to_change;
  for (auto* e : collected) {
    const std::string caption = e->caption_or_display_name(device_button_caption(*e));
    if (std::find(duplicated.begin(), duplicated.end(), caption) != duplicated.end()) continue;
    duplicated.push_back(caption);
    if (caption.find('#') != std::string::npos) to_change.push_back(caption);
  }
  const std::string text = duplicated.empty() ? std::string()
                                               : "Devices with duplicated addresses: " + join(duplicated) +
                                                     ". Change address for " + join(to_change);
  // Posted only on a change, as this check runs at every refresh. When the last duplicate is gone
  // the text turns empty, which withdraws the message.
  if (text != duplicates_text) {
    duplicates_text = text;
    notices->duplicates_message(text);
  }
  // Sorted again now that the flags are set, which moves the flagged units towards the end and
  // renumbers the list.
  sort_units(kFlaggedSortOffset);

  // Without a switch of the main port, the units' streams read.
  if (!switch_main_port()) device_links().live->port_unit_streams_start();
}

// A normal modem on an extra port takes the main port when the main port holds none.
// Not for a while after a command file started an update: the modem it wrote restarts, and
// meanwhile the main port holds nothing that answers as one.
bool tport_units::switch_main_port() {
  trobot_vodudoduz_parameters* d0 = list_.device0();
  if (!d0 || notices->main_port_latched() || device_links().firmware->update_stage_is_update() ||
      device_links().firmware->command_update_started_within(kCommandUpdateSettleS) ||
      device_is_normal_modem(*d0))
    return false;
  // One modem with firmware major 7 among the devices visited is enough to leave the main port as
  // it is.
  bool modem_7 = false;
  list_.for_each_device([&](const trobot_vodudoduz_parameters& d) {
    modem_7 = modem_7 || (device_type_is_modem(d.type_code) && d.firmware_major == 7);
  });
  if (modem_7) return false;
  for (auto& u : list_.unit_storage()) {
    auto* usb = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(u.get());
    if (!usb || !device_is_normal_modem(*usb)) continue;
    d0->mark_stale("");
    main_port_chosen();  // the modem found is the program's choice, not a stranger
    list_.reconnect_time = 0;
    journal("EXT-USB port " + usb->port_name + ": a normal modem - it becomes the main unit");
    // The first normal modem in list order gets the port. The old main unit is marked stale before
    // the switch, and the devices and submaps that belonged to it are cleared after it.
    ports_.select_main_port(usb->port_name);
    list_.deactivate_all();
    device_links().map_data->clear_submaps_list();
    // The modem's unit still stands in the list here. The requested rescan sorts that out, since a
    // port listed as the main one gets no unit.
    list_.ext_usb_rescan_request = true;
    return true;
  }
  return false;
}

trobot_vodudoduz_parameters_ext_rhr& tport_units::create_rhu_unit(trobot_vodudoduz_parameters_ext_usb& main) {
  const int32_t a = trobots_list::kDeviceCount + int32_t(list_.units().size());
  auto made = std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(a + 1, &list_, &main);
  made->button = make_button(a + kPortUnitGroupBase);
  made->use_checkbox = std::make_unique<trobot_vodudoduz_parameters::use_box>();
  auto& unit = take_unit(std::move(made));
  // Sorting gives the new unit its final place and number. The reference stays good, because the
  // sort swaps the owning pointers and not the records.
  sort_units(kFlaggedSortOffset);
  return unit;
}

void tport_units::remove_port_unit(trobot_vodudoduz_parameters& record) {
  if (!is_ext_unit(&record)) return;
  drop_unit(record);
  erase_unit(record);
  number_units();
}

}  // namespace vz
