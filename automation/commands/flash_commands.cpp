/*
 * Starts firmware updates on command and can run the checks without writing. flash picks its
 * target by radio address, while flashmodem and flashcheck share a parser that resolves a role, a
 * CPU id or a port and compares the image's role with the unit's usecase. All three pass the path
 * through firmware_image_path, which accepts images from the firmware folder only. An update goes
 * on after its command has returned, so the override set by a forced flashmodem is held in a
 * file-wide flag until flash_role_override_watch sees the update end.
 */
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/flash_targets.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/program_folder.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_port_hold.h"
#include "firmware/fw_start.h"
#include "tessaro.h"

namespace vz {

std::string firmware_folder() { return program_file("firmware"); }

bool firmware_image_path(const std::string& written, std::string& resolved, std::string& reason) {
  namespace fs = std::filesystem;
  // The error_code overloads turn a missing folder or file into a reason for the reply instead of
  // an exception.
  std::error_code ec;
  // The folder is made canonical as well, because the comparison below works on text: if the
  // folder itself were reached by a link, the two paths would not share a beginning.
  const fs::path folder = fs::canonical(firmware_folder(), ec);
  if (ec) {
    reason = "the program's firmware folder " + firmware_folder() + " does not exist";
    return false;
  }
  fs::path path(written);
  if (path.is_relative()) path = folder / path;
  // The image is taken only from the firmware folder: "..", a path elsewhere and a link
  // that points out of it would let a command file write any file into a device.
  const fs::path real = fs::canonical(path, ec);
  if (ec) {
    reason = "hex file not found: " + written;
    return false;
  }
  // The closing slash is needed for the prefix test. Without it a neighbour such as
  // firmware_old/a.hex would pass as lying in firmware.
  const std::string inside = folder.string() + "/";
  if (real.string().compare(0, inside.size(), inside) != 0) {
    reason = "the image must lie in the program's firmware folder (" + folder.string() + ") - " + written +
             " is outside it - nothing written";
    return false;
  }
  // The path that was checked is passed on, not the one written, so links and ".." are not
  // resolved a second time from the command's text.
  resolved = real.string();
  return true;
}

namespace {

int address_of(const trobot_vodudoduz_parameters& d) {
  return netgate::int_of(d.rows.device_address, d.radio_address);
}

void cmd_flash(const std::string& line) {
  try {
    const std::string args = split_command(line).args;
    // The first split takes off the command word, the second parts the address from the path.
    const command_split parts = split_command(args);
    if (parts.args.empty()) {
      write_command_result("ERROR flash: usage: flash <addr> <path to .hex>");
      return;
    }
    const std::string& addr_text = parts.word;
    const int addr = whole_number_or_minus_one(addr_text);
    if (addr < 0) {
      write_command_result("ERROR flash: bad address \"" + addr_text + "\"");
      return;
    }
    trobots_list* list = robots_list();
    if (!list || !list->device0()) {
      write_command_result("ERROR flash: no devices");
      return;
    }
    const std::string a_text = std::to_string(addr);
    trobot_vodudoduz_parameters* candidate = nullptr;
    // Record 0 is left out. The search stops at the first record with this address that is on the
    // network.
    for (int i = 1; i < trobots_list::kDeviceCount && !candidate; ++i)
      if (trobot_vodudoduz_parameters* d = list->device_record(i);
          d && address_of(*d) == addr && device_on_network(*d))
        candidate = d;
    // The tree is built only for the record chosen, not for each one looked at.
    if (candidate) candidate->ensure_tree();
    // The extra units are tried only when no indexed record matched. Whether the unit answers is
    // not asked here; the checks further down refuse one that does not.
    if (!candidate)
      for (const auto& u : list->units())
        if (address_of(*u) == addr) {
          candidate = u.get();
          break;
        }
    // With this setting on, an external USB RHU at the address is preferred to the record found so
    // far. If both have known CPU ids and these differ, two units share the address and the
    // command refuses to choose. Equal ids mean one unit seen twice, and the USB side is taken. A
    // record whose version or CPU id is not known does not block the USB unit.
    if (gparams().flash_cmd_ext_usb_target) {
      for (const auto& u : list->units()) {
        trobot_vodudoduz_parameters* usb = u.get();
        if (!is_ext_usb_unit(usb) || address_of(*usb) != addr || !device_is_rhu(usb)) continue;
        if (candidate && candidate != usb && candidate->version_known &&
            !netgate::cpu_text(*candidate).empty() &&
            !hex_digits_equal(netgate::cpu_text(*candidate), netgate::cpu_text(*usb))) {
          write_command_result("ERROR flash: address " + a_text + " is used by " +
                               device_display_name(candidate) + " and by " + device_display_name(usb) +
                               " - nothing written");
          return;
        }
        candidate = usb;
        break;
      }
    }
    if (!candidate) {
      write_command_result("ERROR flash: device " + a_text +
                           " not in the device list (run \"status\" to see what is there)");
      return;
    }
    // The unit chosen decides the route, and the route decides the test: over USB it only has to
    // be active, over radio it has to be awake.
    const bool over_usb = gparams().flash_cmd_ext_usb_target && is_ext_usb_unit(candidate);
    if (over_usb && !candidate->active) {
      write_command_result("ERROR flash: device " + a_text + " does not answer on its USB port");
      return;
    }
    if (!over_usb && (candidate->sleeping || !candidate->is_awake())) {
      write_command_result("ERROR flash: device " + a_text +
                           " is asleep - wake it first (\"wake\"), a sleeping beacon cannot be flashed");
      return;
    }
    std::string path, reason;
    // The order matters: the start is given the resolved path, so the folder check must succeed
    // first. Both fill the same reason.
    if (!firmware_image_path(parts.args, path, reason) ||
        !fw_update_start_for_device(candidate, path, reason)) {
      write_command_result("ERROR flash: " + reason);
      return;
    }
    write_command_result("OK flash: started, " + fw_file_name_without_folder(path) + " -> dev " + a_text +
                         (over_usb
                              ? " over USB. Poll with \"flashstatus\" - do NOT unplug the device."
                              : " over radio. Poll with \"flashstatus\" - do NOT power the beacon off."));
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION flash: ") + e.what());
  }
}

// ---- flashmodem and flashcheck ----

const char* flag_word(bool on) { return on ? "True" : "False"; }

// What flashmodem_parse makes of a line. It is filled step by step, so after a refusal only the
// fields reached are set; selector_text, for one, is still empty if the selector itself was
// refused.
struct flashmodem_request {
  std::string path;
  std::string selector_text;
  std::string kind, value;
  // Not owned. Null until the target lookup, and set back to null when the role check refuses the
  // unit.
  trobot_vodudoduz_parameters* device = nullptr;
  bool force = false;
  fw_role image_role = fw_role_none;
  std::string role_reason;
};

// `head` must be given in lower case, since only the text is lowered.
bool starts_with_ignoring_case(const std::string& text, const std::string& head) {
  return lower_ascii(text.substr(0, head.size())) == head;
}

// Reads the line, finds the target and checks the roles, but sends nothing to a device, which is
// what lets flashcheck use it for a dry run. On false, `reason` holds the text for the reply.
bool flashmodem_parse(const std::string& line, flashmodem_request& r, std::string& reason) {
  const std::string args = split_command(line).args;
  if (args.find(' ') == std::string::npos) {
    reason = "usage: flashmodem main|rhu|cpu=<cpuid>|port=<COMn> [force] <path to .hex>";
    return false;
  }
  const command_split first = split_command(args);
  const std::string& selector = first.word;
  std::string rest = first.args;
  const command_split maybe_force = split_command(rest);
  // The word counts as force only when something follows it. In "cpu=<id> force" nothing does, so
  // "force" is taken as the path.
  if (!maybe_force.args.empty() && lower_ascii(maybe_force.word) == "force") {
    r.force = true;
    rest = maybe_force.args;
  }
  const bool explicit_kind =
      starts_with_ignoring_case(selector, "cpu=") || starts_with_ignoring_case(selector, "port=");
  if (starts_with_ignoring_case(selector, "cpu=")) {
    r.kind = "cpu";
    // 4 is the length of "cpu="; the port selector below cuts 5 for "port=".
    r.value = trim_command_text(selector.substr(4));
  } else if (starts_with_ignoring_case(selector, "port=")) {
    r.kind = "port";
    r.value = trim_command_text(selector.substr(5));
  } else {
    r.kind = "role";
    r.value = lower_ascii(selector);
    if (r.value != "main" && r.value != "rhu") {
      reason = "unknown selector \"" + selector + "\" - use main | rhu | cpu=<cpuid> | port=<COMn>";
      return false;
    }
  }
  // A role needs no such test, as it was already held to "main" or "rhu".
  if (explicit_kind && r.value.empty()) {
    reason = "empty " + r.kind + "= selector";
    return false;
  }
  // A role is shown in capitals ("rhu" becomes RHU), while a CPU id or port keeps the spelling it
  // was given.
  std::string shown_value = r.value;
  for (char& c : shown_value) c = char(std::toupper(static_cast<unsigned char>(c)));
  r.selector_text = explicit_kind ? r.kind + "=" + r.value : shown_value;
  if (r.force && !explicit_kind) {
    reason =
        "force requires an explicit target - use cpu=<cpuid> or port=<COMn>. Forcing a bare role is refused: "
        "the "
        "role is exactly what is in doubt.";
    return false;
  }
  r.path = rest;
  if (r.path.empty()) {
    reason = "no path given";
    return false;
  }
  // Taken from the path as written; the folder check comes later, in the commands.
  r.image_role = fw_file_role(r.path, r.role_reason);
  // Catches a role that contradicts the image before any device is looked up. An image with no
  // stated role passes both tests, and for cpu= and port= the comparison is made against the unit
  // itself below.
  if (r.kind == "role" && r.value == "rhu" && r.image_role == fw_role_main_modem) {
    reason = "role rhu but this file is the MAIN MODEM firmware (" + r.role_reason + "): " + r.path;
    return false;
  }
  if (r.kind == "role" && r.value == "main" && r.image_role == fw_role_rhu) {
    reason = "role main but this file is the RHU firmware (" + r.role_reason + "): " + r.path;
    return false;
  }
  if (!flash_target_find(r.kind, r.value, r.device, reason)) return false;
  trobot_vodudoduz_parameters& d = *r.device;
  std::string mismatch;
  // The usecase is compared only for units with firmware 8 or later; with an older one no mismatch
  // is raised here.
  if (d.firmware_major >= 8) {
    // Keeps the upper four bits of the variant. A result of 0 does not speak against an RHU image:
    // a variant of 0x05 gives 0 and passes, 0x15 gives 0x10 and must then be an RHU variant.
    const int usecase = d.variant & 0xF0;
    const std::string name = device_display_name(&d);
    if (r.image_role == fw_role_rhu && usecase != 0 && !hw_variant_is_rhu(d.variant))
      mismatch = "the selected " + name + " reports a usecase that is NOT an RHU, and this is RHU firmware";
    else if (r.image_role == fw_role_main_modem && hw_variant_is_rhu(d.variant))
      mismatch = "the selected " + name + " reports an RHU usecase, and this is MAIN MODEM firmware";
  }
  if (mismatch.empty()) return true;
  // Force reaches this point only with cpu= or port=, as it was refused for a bare role above. The
  // overridden mismatch is journalled with the unit and the file, so the decision can be traced.
  if (r.force) {
    journal("FLASH FORCE OVERRIDE: " + mismatch + " - OVERRIDDEN by explicit \"force\" on " + r.kind + "=" +
            r.value + " (" + flash_target_text(d) + "), file " + r.path);
    return true;
  }
  // Taken back so that a refused request carries no target a caller could write to.
  r.device = nullptr;
  reason = mismatch +
           " - refusing. If this unit was written with the wrong firmware and you are putting the right one "
           "back, repeat the command with: flashmodem " +
           r.kind + "=" + r.value + " force <hex>";
  return false;
}

// The override a forced flashmodem set holds for its own update only.
bool g_override_ours = false;

// Each way out writes a result. Refusals and exceptions are also shown on the flash indicator, and
// from the image path check on they disarm the boot window too.
void cmd_flashmodem(const std::string& line) {
  // Declared outside the try, so the handler can still name the device or the selector.
  flashmodem_request r;
  std::string reason;
  try {
    if (!flashmodem_parse(line, r, reason)) {
      flash_indicator().refused(r.selector_text, reason);
      write_command_result("ERROR flashmodem: " + reason);
      return;
    }
    if (!r.device) {
      flash_indicator().refused(r.selector_text, "no target device was selected");
      write_command_result("ERROR flashmodem: no target device was selected");
      return;
    }
    std::string suffix;
    std::string path;
    if (!firmware_image_path(r.path, path, reason)) {
      boot_window_disarm("flashmodem refused to start");
      flash_indicator().refused(device_display_name(r.device), reason);
      write_command_result("ERROR flashmodem: " + reason);
      return;
    }
    // The override is set before the start so that it covers the update from its beginning. The
    // flag marks it as set here, so the watch clears only an override that belongs to this
    // command.
    if (r.force) {
      suffix = " (FORCED - role cross-check overridden)";
      flash_indicator().recovery_write(flash_target_text(*r.device),
                                       "role cross-check OVERRIDDEN by explicit \"force\"");
      fw_role_override_set();
      g_override_ours = true;
    }
    if (!fw_update_start_for_device(r.device, path.substr(0, 255), reason)) {
      // No update began, so the override ends here at once.
      if (g_override_ours) {
        fw_role_override_clear();
        g_override_ours = false;
      }
      boot_window_disarm("flashmodem refused to start");
      flash_indicator().refused(device_display_name(r.device), reason);
      write_command_result("ERROR flashmodem: " + reason);
      return;
    }
    write_command_result("OK flashmodem: started" + suffix + ", " + fw_file_name_without_folder(path) +
                         " -> " + flash_target_text(*r.device) +
                         ". Poll with \"flashstatus\" - do NOT unplug or close the Vodudoduz.");
  } catch (const std::exception& e) {
    // An override set before the exception is not cleared here; flash_role_override_watch does
    // that on its next call with no update running or pending.
    boot_window_disarm("flashmodem raised an exception");
    flash_indicator().refused(r.device ? device_display_name(r.device) : r.selector_text,
                              std::string("exception: ") + e.what());
    write_command_result(std::string("EXCEPTION flashmodem: ") + e.what());
  }
}

bool port_in_library_list(const std::string& port) {
  // Zeroed before the library fills it, so unused entries have empty names and the loop over the
  // whole array skips them.
  port_list_buffer buffer{};
  kv_get_ports_list(&buffer);
  for (const port_list_entry& e : buffer.entries) {
    // strnlen stops at the field's size, so a name that fills its field without a closing zero is
    // not read past its end.
    const std::string name = trim_command_text(std::string(e.name, strnlen(e.name, sizeof e.name)));
    if (!name.empty() && lower_ascii(name) == lower_ascii(port)) return true;
  }
  return false;
}

// Goes through flashmodem's parsing and the image checks but starts no update and sets no
// override, even with force on the line.
void cmd_flashcheck(const std::string& line) {
  journal("FLASHCHECK - DRY RUN, nothing will be written: " + line);
  flashmodem_request r;
  std::string reason;
  if (!flashmodem_parse(line, r, reason)) {
    write_command_result("REFUSED flashcheck (nothing was written): " + reason);
    return;
  }
  if (!r.device) {
    write_command_result("REFUSED flashcheck (nothing was written): no target device was selected");
    return;
  }
  std::string path;
  // The same checks as the write runs before it sends anything.
  if (!firmware_image_path(r.path, path, reason) || !fw_image_checks(*r.device, path, reason)) {
    write_command_result("REFUSED flashcheck (nothing was written): " + reason);
    return;
  }
  const trobot_vodudoduz_parameters& d = *r.device;
  // An empty port name means the unit is the bound device and needs no redirect, so it counts as
  // listed without asking the library.
  const std::string redirect = device_port_name(&d);
  const bool listed = redirect.empty() || port_in_library_list(redirect);
  std::string text = "OK flashcheck: DRY RUN - NOTHING WAS WRITTEN.  target: " + flash_target_text(d) +
                     "  class=" + device_record_class_name(d) + " rhu=" + flag_word(device_is_rhu(&d)) +
                     " main=" + flag_word(device_is_plain_modem(d)) + " type=" + std::to_string(d.type_code) +
                     " usecase=" + std::to_string(d.variant);
  text += "  ||  THE BYTES WOULD LEAVE BY: " + device_port_text(&d) +
          (redirect.empty() ? " (no redirect - this unit IS the bound device)"
                            : " (redirect armed before EVERY request of the stream)");
  // An unlisted port adds a warning but the line still begins with OK, so a script has to read on
  // past the first word.
  if (!listed)
    text += "  ***WARNING: \"" + redirect +
            "\" is NOT in tessaro's port list - the redirect would be ignored without an error and the "
            "stream would "
            "leave by the bound port. DO NOT FLASH until this is understood.***";
  if (!redirect.empty())
    text +=
        "  ||  stream reader on " + redirect + ": " +
        (is_serial_stream_active_name(redirect.c_str())
             ? std::string("ACTIVE - the flash will pause it for the run and restart it afterwards")
             : std::string(
                   "off - nothing to pause (a SELECTED ext-USB device has its capture stopped on purpose; "
                   "the flash will leave it off)"));
  if (fw_port_hold_active())
    text += "  ***A FIRMWARE UPDATE IS RUNNING RIGHT NOW on " + fw_port_hold_port_name() +
            " - wait for it to finish.***";
  text += "  ||  image: " + fw_file_name_without_folder(r.path) + " role=" +
          (r.image_role == fw_role_main_modem ? "MAIN MODEM"
           : r.image_role == fw_role_rhu      ? "RHU"
                                              : "not stated by the name") +
          (r.role_reason.empty() ? std::string() : " (" + r.role_reason + ")");
  if (r.force) text += "  ||  force=YES - the role cross-check WOULD BE OVERRIDDEN";
  text += "  ||  run the same line as \"flashmodem ...\" to write it.";
  write_command_result(text);
}

}  // namespace

// Has to be called repeatedly, since nothing else ends the override after a successful start. It
// waits until no update is running and none is pending: an update that is pending but not yet
// running would otherwise lose its override before it began.
void flash_role_override_watch() {
  if (g_override_ours && !fw_update_is_running() && !fw_start_state().cmd_update_pending) {
    fw_role_override_clear();
    g_override_ours = false;
  }
}

void add_flash_commands(command_dispatcher& d) {
  d.set_handler("flash", cmd_flash);
  d.set_handler("flashmodem", cmd_flashmodem);
  d.set_handler("flashcheck", cmd_flashcheck);
}

}  // namespace vz
