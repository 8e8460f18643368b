/*
 * Looks a submap up by number in the main submaps; an unknown number gives nullopt, which differs
 * from an empty text.
 */
#include "diagnostics/links/handover_submaps_on_submaps_list.h"

#include "map/data/submap_model.h"

namespace vz {

std::optional<std::string> handover_submaps_on_submaps_list::frequencies_text(int32_t number) {
  const tsubmap* s = main_submaps().find_submap(number);
  if (!s) return std::nullopt;
  return s->frequencies_text();
}

}  // namespace vz
