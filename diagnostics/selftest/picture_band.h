// The information band below the pictures the ultrasound windows save of themselves: the
// test conditions in three columns (receiver, transmitter, the units) with the units'
// firmware, signal strength, CPU ids and health. The band is a list of texts with their
// column position, line and look, built here (plain C++) so that its texts can be checked
// apart from the painting; the windows paint it below their image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;

// Pixels of the band below the window's image, and the left edges of its columns.
constexpr int32_t kPictureBand = 210;
constexpr int32_t kReceiverColumn = 10, kTransmitterColumn = 160, kUnitsColumn = 310;

// An enabled item is drawn white on green, a value out of its range white on red.
enum class picture_look { plain, enabled, bad };

struct picture_text {
  int32_t x = 0;
  int32_t line = 0;  // from the band's top line
  std::string text;
  picture_look look = picture_look::plain;
};

// The width of a text in the band's font (pixels).
class text_measure {
 public:
  virtual ~text_measure() = default;
  virtual int32_t width(const std::string& text) const = 0;
};

class picture_band {
 public:
  explicit picture_band(const text_measure& measure) : measure_(measure) {}
  // Puts a text; answers its right edge.
  int32_t put(int32_t x, int32_t line, const std::string& text, picture_look look = picture_look::plain);
  int32_t width(const std::string& text) const { return measure_.width(text); }
  const std::vector<picture_text>& texts() const { return texts_; }
  // The texts of one line, left to right, joined by "|" (for checks and logs).
  std::string line_text(int32_t line, int32_t from_x = 0) const;

 private:
  const text_measure& measure_;
  std::vector<picture_text> texts_;
};

// "<name>= Enabled" on green or "<name>= Disabled".
void put_channel_item(picture_band& band, int32_t x, int32_t line, const std::string& name, bool enabled);

// The unit column. Firmware lines first: a unit's label (its address and role) and its
// firmware text; the modem's line compares its firmware with the first unit's and marks a
// difference. Beside them, from the top, each unit's signal strength and CPU id with its
// tag ("   DUT", "   Ref."). Below all of them the health of the unit under test.
struct band_unit {
  const trobot_vodudoduz_parameters* device = nullptr;
  std::string label;  // "N005 (receiver): "
  std::string tag;    // after its CPU id
};
struct units_column {
  std::vector<band_unit> units;
  const trobot_vodudoduz_parameters* modem = nullptr;
  // The modem is the unit itself: its line reads " n/a".
  bool modem_is_unit = false;
  // Whose signal strength and CPU id are shown, in order (a null entry: an empty line).
  std::vector<band_unit> strengths;
  const trobot_vodudoduz_parameters* subject = nullptr;
  // The battery's top on the units with a wide supply.
  double wide_supply_max = 13.5;
  std::string program_version;  // "Vodudoduz:" v…
  std::string date_time;
};
void put_units_column(picture_band& band, const units_column& column);

// A signal strength line: "<caption of the RSSI row>= <value>", or "n/d " without a value;
// bad when weak (judged by `judge`'s family) or without a value.
picture_text strength_text(const trobot_vodudoduz_parameters& unit, const trobot_vodudoduz_parameters& judge);

// Where the pictures go: the bench's result folder when a bench runs a test, else the
// program's oscilloscope folder; with a trailing separator.
std::string picture_folder(const std::string& bench_folder);

}  // namespace vz
