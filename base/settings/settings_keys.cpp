/*
 * Expands one list of macro calls into a constant array of descriptors, pairing each setting's
 * file name with its bounds and its member pointer, so walkers of the table need no code per key.
 */
#include "base/settings/settings_keys.h"

#include "base/settings/global_params.h"

namespace vz {

namespace {

constexpr key_descriptor kKeys[] = {
#define VZ_KEY(kind, name, def, rule, lo, hi) \
  {#name, key_kind::kind, key_rule::rule, 0, lo, hi, nullptr, &global_params::name},
#define VZ_FLOAT(name, decimals, def, rule, lo, hi) \
  {#name, key_kind::f32, key_rule::rule, decimals, lo, hi, nullptr, &global_params::name},
#define VZ_TEXT(name, def, rule, words) \
  {#name, key_kind::text, key_rule::rule, 0, 0, 0, words, &global_params::name},
#define VZ_GROUP(marker) {"", key_kind::group, key_rule::marker, 0, 0, 0, nullptr, std::monostate{}},
#include "base/settings/settings_keys.inc"
#undef VZ_KEY
#undef VZ_FLOAT
#undef VZ_TEXT
#undef VZ_GROUP
};

}  // namespace

// The span points at static storage, so it stays valid for the whole run.
std::span<const key_descriptor> settings_keys() { return kKeys; }

}  // namespace vz
