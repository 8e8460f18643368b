// What the operator sees of a firmware write outside the firmware window: the band text of
// the flash indicator's state in four lengths (the longest that fits the space is shown),
// the colours and the progress fill of the two bands on the map window and of the thin
// strip above the main window's status bar, and the short "###" banner of the main window
// caption. The texts and colours are plain functions of a set of facts, so that they can
// be checked without a window; the bands themselves are drawn by whoever plugs the
// surfaces link.
//
// Everything here runs on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

// What the band texts are made of, gathered from the indicator's run record and the write.
struct fw_band_facts {
  std::string recovery_prefix;  // role change text + " - ", or "RECOVERY WRITE - ", or empty
  bool recovery_not_role = false;  // a recovery write that is not a role change (red band)
  std::string device, file, port;  // file without its folder
  bool multi = false;              // the firmware window flashes every similar device
  std::string blocks;              // "n/m"
  int32_t percent = 0;
  std::string verify;              // the block verification's short text
  bool committed = false, install_accepted = false;
  std::string commit_port;
  int32_t commit_address = -1;
  std::string confirm_banner, confirm_short;
  std::string refused_device, refusal_reason;
  std::string step;          // the latest start step
  bool step_shown = false;   // a start step is shown (start steps on and a step set)
  std::string default_text;  // the Default status text
  std::string previous;      // the unfinished earlier update's details
  int64_t stalled_seconds = 0;  // whole seconds since the block counter last changed
  std::string two_stage_prefix;
  bool two_stage_active = false;
  bool verify_mismatch = false;  // the verification found blocks that differ
  std::string cut;               // why the write was cut off and what it left; empty when not
};

constexpr int kBandLevels = 4;

// The facts of the current write.
fw_band_facts fw_band_facts_now();

// The band text of a state at a level (0 longest .. 3 shortest); empty when idle.
std::string fw_flash_band_text_at(const fw_band_facts& f, int32_t state, bool progress_known, int level);
// The same for the indicator's current state.
std::string fw_flash_band_text(int level);

// Measures a text in the font of the place it goes to.
class fw_text_measure {
 public:
  virtual int text_width(const std::string& text) const = 0;

 protected:
  ~fw_text_measure() = default;
};

// The longest of the four texts that fits `lines` lines of `width` pixels; level 3 cut
// and ended with "..." when even that is too wide. Without a measure or a width the
// level 3 text.
std::string fw_band_fit(const std::array<std::string, kBandLevels>& levels, const fw_text_measure* measure,
                        int width, int lines);
// The same for the current state; empty when idle.
std::string fw_flash_band_fit(const fw_text_measure* measure, int width, int lines);

// The caption banner of a state; empty when idle.
std::string fw_flash_banner_at(const fw_band_facts& f, int32_t state, bool progress_known);
// The banner kept by the last update.
std::string fw_flash_banner_text();
// The band text (level 0) kept by the last update.
std::string fw_flash_band_full_text();

// A refusal reason for the shorter band: at most 90 characters, cut at a word when one
// ends late enough, then "...".
std::string fw_reason_cut(const std::string& reason);

// Colours as 0x00RRGGBB.
struct fw_band_colours {
  uint32_t background = 0;
  uint32_t text = 0;
  uint32_t fill = 0;   // the progress fill of bands and strip
  uint32_t strip = 0;  // the strip's background
};
fw_band_colours fw_band_colours_for(int32_t state, bool recovery_not_role);

// What the surfaces show: nothing, or both bands with the fill (percent −1: no fill).
struct fw_band_look {
  bool shown = false;
  fw_band_colours colours;
  int32_t percent = -1;
};

// Where the bands go: the map window's two bands and the main window's strip. The bands
// fit their own text to their width through fw_flash_band_fit.
class fw_band_surfaces {
 public:
  // False while there is no map window.
  virtual bool map_window_exists() = 0;
  virtual void show_bands(const fw_band_look& look) = 0;
  virtual void hide_bands() = 0;
  virtual void show_strip(const fw_band_look& look) = 0;
  virtual void hide_strip() = 0;

 protected:
  ~fw_band_surfaces() = default;
};
fw_band_surfaces*& fw_band_surfaces_link();
void reset_fw_band_surfaces();

// Keeps the band text and the banner of the current state and places and fills the bands
// and the strip. A failure while drawing the map bands switches them off for the rest of
// the run; the caption banner and the status bar go on.
void fw_flash_bands_update();
bool fw_map_bands_enabled();
// A fresh start (tests).
void fw_flash_bands_reset();

}  // namespace vz
