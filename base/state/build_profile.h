// Build profiles: one program serves several editions, and the profile object fixed at
// build time decides the captions, a few defaults and the feature switches that other parts
// consult. Exactly one profile exists for a run (`current_profile`).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

// An edition differs from the others in two ways: data fields, which its constructor can change,
// and virtual answers, which it overrides. The five pure virtuals keep this class abstract;
// tvodudoduz_profile_general answers them all, and the other editions here derive from it,
// directly or through another class.
class tvodudoduz_profile {
 public:
  // Turns every switch on. It runs before the body of a derived constructor, so an edition names
  // only the switches it turns off.
  tvodudoduz_profile();
  // Virtual because the run's profile is owned and destroyed through a pointer to this base.
  virtual ~tvodudoduz_profile() = default;

  // Switches 1 .. 17; other numbers answer false.
  bool feature(int n) const { return n >= 1 && n <= 17 && feature_switch[size_t(n - 1)]; }

  // Callers count from 1 and the array from 0: feature(1) reads element 0 and feature(17) element
  // 16. A constructor that sets an element directly must use the lower number.
  std::array<bool, 17> feature_switch{};  // [n - 1] is switch n
  // These fields are public and current_profile gives a reference that is not const, so a value
  // changed during the run is seen by every later reader.
  bool poll_after_submit = false;
  bool beacons_autodetect_allowed = true;
  float range_threshold_m = 0.05f;
  bool usound_frequency_hints = true;
  bool map_window_switch = true;
  bool radio_rewrite_switch = true;
  // A mobile beacon on the port has its accumulated log read once per run.
  bool accumulated_log_download = true;
  int32_t test_bench_variant = 0;
  int32_t map_popup_switch = 0;
  int32_t firmware_update_variant = 0;
  std::string waypoint_hint_text = "Robot waypoint";
  // Every edition reminds the operator of a map that is not frozen.
  bool freeze_reminder = true;

  virtual std::string product_name() const = 0;
  virtual std::string mode_name() const = 0;
  virtual float hubrex_supply_max_v() const = 0;
  virtual bool factory_switch_a() const = 0;
  virtual bool plain_test_display() const = 0;
  // Not pure, and no edition here overrides it, so all of them answer 53.
  virtual int32_t default_messages_panel_height() const { return 53; }
  // Kept apart from product_name: an edition that changes only one of the two still shows the
  // general text for the other.
  virtual std::string window_caption() const { return "Vodudoduz - indoor positioning system"; }
  virtual bool firmware_test_switch() const { return false; }
  // Empty unless an edition names a folder.
  virtual std::string test_folder() const { return {}; }
  virtual bool is_factory_test() const { return false; }
};

// The first class that can be created, and the source of defaults for the rest. A changed answer
// here reaches each edition that does not override it.
class tvodudoduz_profile_general : public tvodudoduz_profile {
 public:
  std::string product_name() const override { return "Vodudoduz"; }
  std::string mode_name() const override { return "ultimate - indoor positioning system"; }
  float hubrex_supply_max_v() const override { return 13.5f; }
  bool factory_switch_a() const override { return false; }
  bool plain_test_display() const override { return false; }
};

// Changes the mode name only, so the window caption stays the general one.
class tvodudoduz_profile_berr : public tvodudoduz_profile_general {
 public:
  std::string mode_name() const override { return "BERR/PERR"; }
};

class tvodudoduz_profile_radio_test : public tvodudoduz_profile_general {
 public:
  std::string mode_name() const override { return "radio test"; }
  std::string window_caption() const override { return "Vodudoduz - radio test"; }
};

class tvodudoduz_profile_rl : public tvodudoduz_profile_general {
 public:
  std::string mode_name() const override { return "RL"; }
};

// Apart from its mode name it differs by answering true to firmware_test_switch; the caption is
// inherited.
class tvodudoduz_profile_auto_map_build : public tvodudoduz_profile_general {
 public:
  std::string mode_name() const override { return "Auto map build"; }
  bool firmware_test_switch() const override { return true; }
};

class tvodudoduz_profile_kubrel2 : public tvodudoduz_profile_general {
 public:
  std::string mode_name() const override { return "robots"; }
  std::string window_caption() const override { return "Vodudoduz - robots"; }
};

class tvodudoduz_profile_distance_meter : public tvodudoduz_profile_general {
 public:
  std::string product_name() const override { return "Vodudoduz - Distance meter"; }
  // The mode name is empty rather than inherited; without this override the general "ultimate"
  // text would be returned beside the product name.
  std::string mode_name() const override { return {}; }
  std::string window_caption() const override { return "Vodudoduz - Distance meter"; }
  bool firmware_test_switch() const override { return true; }
};

// The edition this program is built as.
class tvodudoduz_profile_imu_fusion_nia : public tvodudoduz_profile_general {
 public:
  // Sets data fields, which cannot be overridden as the virtual answers are: switch 1 goes off and
  // firmware_update_variant becomes 1.
  tvodudoduz_profile_imu_fusion_nia();
  std::string product_name() const override { return "Vodudoduz - IMU sensor fusion (NIA)"; }
  std::string mode_name() const override { return {}; }
  std::string window_caption() const override { return "Vodudoduz - IMU sensor fusion (NIA)"; }
  bool firmware_test_switch() const override { return true; }
};

// Common base of the test editions. Deriving from it is enough to answer true to is_factory_test;
// the product name stays the general one, and so does the mode name until a subclass gives its
// own.
class tvodudoduz_profile_chiness_test : public tvodudoduz_profile_general {
 public:
  bool is_factory_test() const override { return true; }
};

class tvodudoduz_profile_chiness_modem_32_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Modem HW v3.2 test"; }
  std::string window_caption() const override { return "Vodudoduz - Modem HW v3.2 test"; }
  bool firmware_test_switch() const override { return true; }
};

// Leaves firmware_test_switch at the inherited false, unlike the modem, Omni-equipped receiver and
// Horn tests.
class tvodudoduz_profile_chiness_gravik_rx_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Gravik RX test"; }
  std::string window_caption() const override { return "Vodudoduz - Gravik RX test"; }
};

class tvodudoduz_profile_chiness_gravik_rx_with_omni_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Gravik RX with Omni test"; }
  std::string window_caption() const override { return "Vodudoduz - Gravik RX with Omni test"; }
  bool firmware_test_switch() const override { return true; }
  // The only edition here with a test folder; the others return the empty default.
  std::string test_folder() const override { return "05_Gravik_RX_With_Omni"; }
};

class tvodudoduz_profile_chiness_lumetor_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Lumetor test"; }
  // The caption has a word that the mode name lacks, so neither text can be built from the other.
  std::string window_caption() const override { return "Vodudoduz - Gravik Lumetor test"; }
  bool firmware_test_switch() const override { return true; }
};

class tvodudoduz_profile_chiness_omni_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Omni test"; }
  // The only edition here that answers true; it also asks for the plain test display.
  bool factory_switch_a() const override { return true; }
  bool plain_test_display() const override { return true; }
  std::string window_caption() const override { return "Vodudoduz - Omni test"; }
};

class tvodudoduz_profile_chiness_mic_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "External microphone test"; }
  // Repeats the inherited answer, which sets this test apart from the Omni one: both use the plain
  // display, but only that one has this switch on.
  bool factory_switch_a() const override { return false; }
  bool plain_test_display() const override { return true; }
  std::string window_caption() const override { return "Vodudoduz - External microphone test"; }
};

class tvodudoduz_profile_chiness_gravik_rx_with_horn_test : public tvodudoduz_profile_chiness_test {
 public:
  std::string mode_name() const override { return "Gravik RX with Horn test"; }
  std::string window_caption() const override { return "Vodudoduz - Gravik RX with Horn test"; }
  bool firmware_test_switch() const override { return true; }
};

// The run's profile; created by `create_build_profile` before the action timers.
tvodudoduz_profile& current_profile();
// Does nothing once a profile exists, so a repeated call keeps the object and the values set in
// it. current_profile calls it too, so a reader that comes earlier still gets a profile.
void create_build_profile();

}  // namespace vz
