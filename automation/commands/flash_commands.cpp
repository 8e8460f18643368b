#include <exception>
#include <filesystem>
#include <system_error>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/flash_targets.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/util/program_folder.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_start.h"

namespace vz {

std::string firmware_folder() { return program_file("firmware"); }

bool firmware_image_path(const std::string& written, std::string& resolved, std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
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
  const std::string inside = folder.string() + "/";
  if (real.string().compare(0, inside.size(), inside) != 0) {
    reason = "the image must lie in the program's firmware folder (" + folder.string() + ") - " + written +
             " is outside it - nothing written";
    return false;
  }
  resolved = real.string();
  return true;
}

namespace {

int address_of(const trobot_vodudoduz_parameters& d) { return netgate::int_of(d.rows.device_address, d.radio_address); }

void cmd_flash(const std::string& line) {
  try {
    const std::string args = split_command(line).args;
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
    for (int i = 1; i < trobots_list::kDeviceCount && !candidate; ++i)
      if (trobot_vodudoduz_parameters* d = list->device(i); d && address_of(*d) == addr) candidate = d;
    if (!candidate)
      for (const auto& u : list->units())
        if (address_of(*u) == addr) {
          candidate = u.get();
          break;
        }
    if (gparams().flash_cmd_ext_usb_target) {
      for (const auto& u : list->units()) {
        trobot_vodudoduz_parameters* usb = u.get();
        if (!is_ext_usb_unit(usb) || address_of(*usb) != addr || !device_is_rhu(usb)) continue;
        if (candidate && candidate != usb && candidate->version_known && !netgate::cpu_text(*candidate).empty() &&
            !hex_digits_equal(netgate::cpu_text(*candidate), netgate::cpu_text(*usb))) {
          write_command_result("ERROR flash: address " + a_text + " is used by " + device_display_name(candidate) +
                               " and by " + device_display_name(usb) + " - nothing written");
          return;
        }
        candidate = usb;
        break;
      }
    }
    if (!candidate) {
      write_command_result("ERROR flash: device " + a_text + " not in the device list (run \"status\" to see what is there)");
      return;
    }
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
    if (!firmware_image_path(parts.args, path, reason) || !fw_update_start_for_device(candidate, path, reason)) {
      write_command_result("ERROR flash: " + reason);
      return;
    }
    write_command_result("OK flash: started, " + fw_file_name_without_folder(path) + " -> dev " + a_text +
                         (over_usb ? " over USB. Poll with \"flashstatus\" - do NOT unplug the device."
                                   : " over radio. Poll with \"flashstatus\" - do NOT power the beacon off."));
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION flash: ") + e.what());
  }
}

}  // namespace

void add_flash_commands(command_dispatcher& d) { d.set_handler("flash", cmd_flash); }

}  // namespace vz
