/*
 * Holds the program's one gates configuration, built on first use: start-up fills it from the file
 * and logs its problems, and a later upload request passes it the device's stamp with the
 * monotonic time.
 */
#include "base/gates/gates_config.h"

#include "base/logs/events_log.h"
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"

namespace vz {

tgates_config& gates_config() {
  static tgates_config instance;
  return instance;
}

std::string gates_file_name() { return features_config_folder() + "gates.ini"; }

void gates_config_init() {
  tgates_config& g = gates_config();
  g.read(gates_file_name());
  g.pack();
  for (const auto& p : g.problems) log_event("gates config", p);
}

bool gates_prepare_upload(uint32_t device_stamp, tfilet_write_list& list) {
  return gates_config().prepare_upload(device_stamp, list, mono_now());
}

}  // namespace vz
