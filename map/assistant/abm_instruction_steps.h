// The assistant's instruction to the operator, decided on every 125 ms tick from the
// clusters, the recording and the walking checks: set the clusters up (step 1), start the
// recording (2), approach each beacon of the current cluster and walk near the listed ones
// (3), the three phases of a solved cluster's mirror check with arrows on the map (5),
// confirm a built cluster's beacons (6), stand where two clusters overlap to merge them
// (8), walk between two clusters to adjust their angle (10), the pauses after each (7, 9,
// 11), the verification walk (15), and the build's running, finished and failed states
// (13, 14, 16). GUI thread only, under the
// window's step lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/assistant/abm_form.h"
#include "map/assistant/abm_window_links.h"

namespace vz {

// Instruction colours (0xBBGGRR).
constexpr int32_t kAbmInstructionBlue = 0xFF0000;
constexpr int32_t kAbmInstructionOrange = 0x0158DC;
constexpr int32_t kAbmInstructionGreen = 0x8000;
constexpr int32_t kAbmInstructionRed = 0xFF;

class tabm_instruction_steps final : public abm_instruction_steps {
 public:
  void instruction_tick(tsimulate_map_logic& form) override;

  // The lines of the last tick that produced an instruction.
  const abm_instruction_lines& lines() const { return lines_; }

 private:
  bool hold(tsimulate_map_logic& form);
  bool cluster_instructions(tsimulate_map_logic& form);
  bool collect_instructions(tsimulate_map_logic& form);
  bool merge_instructions(tsimulate_map_logic& form);
  // The mirror check's arrows beside the cluster's slot beacons 0 and 1; false without
  // the three slot beacons' items.
  bool draw_mirror_arrows(tsimulate_map_logic& form, const tabm_beacons_cluster& k);
  void hold_mirror_arrows(tsimulate_map_logic& form);
  void list_beacons(const std::vector<int32_t>& addresses);
  void list_cluster_beacons(const tabm_beacons_cluster& k);
  void choose_setup_step(tsimulate_map_logic& form);
  void compose_texts(tsimulate_map_logic& form);

  bool busy_ = false;
  int32_t blink_counter_ = 0;
  bool blink_phase_ = false;
  int32_t previous_step_ = 0;
  abm_instruction_lines lines_;
  std::string full_list_, short_list_;
  // The set-up defect step 1 names.
  int32_t smallest_ = -1, smallest_id_ = -1, largest_ = -1, largest_id_ = -1;
  int32_t missing_reference_ = -1;
};

}  // namespace vz
