// The coordinates dialog against the map-build assistant's own window, offscreen: a beacon
// height set by hand becomes the assistant's height for that beacon, and only that beacon,
// while the window is shown; a refused or hidden-window set leaves the assistant alone.
#include "map/links/coord_enter_map_on_map_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "map/assistant/abm_form.h"
#include "map/assistant/window/form/simulate_map_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

constexpr int32_t kBeacon = 12;
constexpr int32_t kNeighbour = 13;

// The map side as the dialog sees it: the beacon's map item height and its frozen submaps.
class map_of_test final : public coord_enter_map_on_map_build, public coord_enter_devices {
 public:
  std::vector<int32_t> frozen_submaps_with(int32_t) override { return frozen; }
  void post_message(const std::string& text, double, tcolor) override { posted.push_back(text); }
  std::optional<double> beacon_height(int32_t) override { return item_height; }
  void apply_waypoint(double, double, double) override {}
  bool list_exists() override { return true; }
  bool present_awake(int32_t) override { return true; }
  void write_location(int32_t address, const location_block&) override { written.push_back(address); }

  std::vector<int32_t> frozen;
  std::optional<double> item_height;
  std::vector<std::string> posted;
  std::vector<int32_t> written;
};

class coordinates_for_map_build_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    drop_abm_assistant();
    assistant = &make_abm_assistant();
    logic = std::make_unique<tsimulate_map_logic>(*assistant);
    assistant->links.window = logic.get();
    window = std::make_unique<Tsimulate_map_form>(*logic);
    dialog = std::make_unique<Tcoord_enter_form>();
    dialog->links.devices = &map;
    dialog->links.map = &map;
    dialog->links.log_position_setup = [](int32_t, const std::string&) {};
  }
  void TearDown() override {
    dialog.reset();
    window.reset();
    logic.reset();
    drop_abm_assistant();
  }

  tabm_assistant* assistant = nullptr;
  std::unique_ptr<tsimulate_map_logic> logic;
  std::unique_ptr<Tsimulate_map_form> window;
  map_of_test map;
  std::unique_ptr<Tcoord_enter_form> dialog;
};

}  // namespace

TEST_F(coordinates_for_map_build_test, a_set_height_reaches_the_shown_assistant_for_that_beacon_only) {
  window->open_assistant();
  ASSERT_TRUE(window->isVisible());
  const double default_height = logic->beacon_height(kBeacon, false);

  // One dialog after another on the same beacon; each step says what the assistant then holds.
  struct step {
    const char* what;
    bool shown;
    std::vector<int32_t> frozen;
    bool use_z;  // "Set manual" with the typed z, or the map item's height
    double typed_z;  // the editors hold single precision: values exact in it
    std::optional<double> item_height;
    double held;  // the assistant's height of the beacon afterwards
  };
  const step steps[] = {
      {"typed height, window shown", true, {}, true, 2.5, std::nullopt, 2.5},
      {"the map item's height", true, {}, false, 9, 1.75, 1.75},
      {"no map item: nothing set", true, {}, false, 9, std::nullopt, 1.75},
      {"beacon in a frozen submap: refused", true, {4}, true, 3.5, std::nullopt, 1.75},
      {"window hidden: written, assistant untouched", false, {}, true, 0.75, std::nullopt, 1.75},
      {"shown again", true, {}, true, 0.5, std::nullopt, 0.5},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.shown && !window->isVisible()) window->open_assistant();
    if (!s.shown && window->isVisible()) window->close_buttonClick();
    ASSERT_EQ(auto_map_build_visible(), s.shown);
    map.frozen = s.frozen;
    map.item_height = s.item_height;
    if (s.use_z) {
      dialog->prepare(kBeacon, 1, 2, s.typed_z, 0);
      dialog->set_manual_click();
    } else {
      dialog->apply(kBeacon, 1, 2, s.typed_z, false, false);
    }
    EXPECT_DOUBLE_EQ(logic->beacon_height(kBeacon, false), s.held);
  }
  EXPECT_DOUBLE_EQ(logic->beacon_height(kNeighbour, false), default_height);
  EXPECT_EQ(map.written, std::vector<int32_t>(4, kBeacon));  // every step but the refused ones
  EXPECT_EQ(map.posted.size(), 1u);                          // the frozen submap's refusal
}
