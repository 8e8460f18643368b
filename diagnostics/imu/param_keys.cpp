/*
 * Reads and sets parameters by text key for two tables through one shared pair of functions. A
 * table_access bundles a table's lookup, status formatter and text setter as function pointers,
 * and the public functions differ only in the bundle and operation they pick. Each path ends in a
 * key_answer that carries either the row's status line or the reason for a refusal.
 */
#include "diagnostics/imu/param_keys.h"

#include "devices/blocks/fusion_params.h"
#include "devices/blocks/rhu_pp_params.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

// One table's lookup, status line and set-from-text.
struct table_access {
  const char* what;
  // A null result is how an unknown key shows; the callers below test for it before they use the
  // other two pointers.
  tvodudoduz_parameter* (*find)(trobot_vodudoduz_parameters&, const std::string&);
  std::string (*status_line)(const tvodudoduz_parameter*);
  bool (*set_text)(tvodudoduz_parameter*, const std::string&, std::string&);
};

const table_access kFusion{
    "fusion setting", [](trobot_vodudoduz_parameters& d, const std::string& key) {
      return find_fparam_row(d.fusion_params, key);
    },
    fparam_row_status_line, fparam_row_set_value_text};
const table_access kRhu{
    "RHU setting", [](trobot_vodudoduz_parameters& d, const std::string& key) { return find_rhu_row(d.rhu_pp, key); },
    rhu_row_status_line, rhu_row_set_value_text};

key_answer unknown(const table_access& t, const std::string& key) {
  return {false, std::string("no ") + t.what + " has the key \"" + key + "\""};
}

key_answer report(const table_access& t, trobot_vodudoduz_parameters& d, const std::string& key) {
  const tvodudoduz_parameter* row = t.find(d, key);
  if (!row) return unknown(t, key);
  return {true, t.status_line(row)};
}

key_answer set(const table_access& t, trobot_vodudoduz_parameters& d, const std::string& key,
               const std::string& value) {
  tvodudoduz_parameter* row = t.find(d, key);
  if (!row) return unknown(t, key);
  std::string error;
  // On refusal the setter's error is prefixed with the key. On success the answer is built from
  // the row after the set, not from the caller's text.
  if (!t.set_text(row, value, error)) return {false, key + ": " + error};
  return {true, t.status_line(row)};
}

}  // namespace

key_answer fparam_report(trobot_vodudoduz_parameters& d, const std::string& key) { return report(kFusion, d, key); }
key_answer fparam_set(trobot_vodudoduz_parameters& d, const std::string& key, const std::string& value) {
  return set(kFusion, d, key, value);
}
key_answer rhuparam_report(trobot_vodudoduz_parameters& d, const std::string& key) { return report(kRhu, d, key); }
key_answer rhuparam_set(trobot_vodudoduz_parameters& d, const std::string& key, const std::string& value) {
  return set(kRhu, d, key, value);
}

}  // namespace vz
