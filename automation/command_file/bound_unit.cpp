/*
 * Describes the list's device0 in one line, with its CPU text and the stored main modem CPU side
 * by side for a reader to compare; nothing here compares them. A missing list or device gives a
 * fixed text instead.
 */
#include "automation/command_file/identity_gate.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

std::string bound_unit_identity_text() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return "no bound unit";
  const std::string stored = main_modem_guard().main_modem_cpu;
  return device_display_name(d0) + " type=" + std::to_string(d0->type_code) +
         " usecase=" + std::to_string(d0->variant) + " cpu=" + netgate::cpu_text(*d0) + " on COM" +
         std::to_string(get_modem_comport_num()) + "; expected main modem cpu=" + stored;
}

}  // namespace vz
