/*
 * Turns the values read from a robot's configuration into report lines and a plan, then carries
 * the plan out over successive ticks. robot_search_report resolves the numbers to names through
 * the radio interface and sets a change flag for each setting where the modem differs. start
 * accepts only a complete plan, and tick uses up its flags in the order system profile, radio
 * profile, channel before it wakes the beacons. due_ is both the time of the next step and the
 * running state, with 0 meaning idle.
 */
#include "map/control/robot_search.h"

namespace vz {

namespace {

std::string label(const std::string& text) {
  std::string s = text;
  if (s.size() < 20) s.resize(20, ' ');
  return s;
}

std::string address_text(int32_t a) { return a < 1 ? "unknown" : "n" + std::to_string(a); }

}  // namespace

std::vector<std::string> robot_search_report(const robot_config_values& v, robot_search_radio& radio,
                                             robot_search_plan& plan) {
  // Cleared first, so that each early return leaves an incomplete plan, which start ignores.
  plan = {};
  std::vector<std::string> report;
  if (!v.found) {
    report.push_back("Robot configuration not found");
    return report;
  }
  report.push_back("Robot: " + v.robot_name);
  report.push_back(label("Master rovik: ") + address_text(v.master));
  report.push_back(label("Slave rovik: ") + address_text(v.slave));
  bool complete = false;
  std::string profile_name, radio_profile_name, channel_name;
  int32_t channel_index = -1;
  if (v.master >= 1) {
    std::vector<std::pair<int32_t, std::string>> channels;
    if (v.profile >= 0 && v.band >= 0 && radio.system_profile(v.profile, v.band, profile_name, channels)) {
      report.push_back(label("Profile: ") + profile_name);
      if (radio.radio_profile_name(v.radio_profile, radio_profile_name)) {
        report.push_back(label("Radio profile: ") + radio_profile_name);
        // The file holds a channel number but the modem reports a position in this list, so the
        // position is kept: number 7 among channels 5, 7, 9 gives index 1.
        for (size_t k = 0; k < channels.size(); ++k)
          if (channels[k].first == v.radio_channel) {
            channel_index = int32_t(k);
            channel_name = channels[k].second;
            break;
          }
        if (channel_index >= 0) {
          report.push_back(label("Radio channel: ") + channel_name);
          complete = true;
        } else {
          report.push_back(label("Radio channel: ") + "unknown");
        }
      } else {
        report.push_back(label("Radio profile: ") + "unknown");
      }
    } else {
      report.push_back(label("Profile: ") + "unknown");
    }
  }
  report.push_back("");
  if (!complete) {
    report.push_back("No enough data to search robot");
    return report;
  }
  plan.complete = true;
  plan.master = v.master;
  plan.slave = v.slave;
  plan.change_profile = radio.modem_profile_text() != profile_name;
  if (plan.change_profile) plan.profile_name = profile_name, plan.band = v.band;
  // Applying a system profile also sends its defaults, so the channel and the radio profile are
  // set again after it even when they already matched.
  plan.change_channel = radio.modem_channel_index() != channel_index || plan.change_profile;
  if (plan.change_channel) plan.channel_name = channel_name;
  plan.change_radio_profile = radio.modem_radio_profile_text() != radio_profile_name || plan.change_profile;
  if (plan.change_radio_profile) plan.radio_profile_name = radio_profile_name, plan.radio_profile_number = v.radio_profile;
  if (plan.change_profile || plan.change_channel || plan.change_radio_profile) {
    report.push_back("Robot radio settings differ from the modem");
    report.push_back("Click \"OK\" to change modem's radio settings and wake the robot");
  } else {
    report.push_back("Robot radio settings are same as in modem");
    report.push_back("Click \"OK\" to wake the robot");
  }
  return report;
}

void robot_search::start(const robot_search_plan& plan, double now) {
  if (!plan.complete) return;
  plan_ = plan;
  due_ = now;
}

robot_search_message robot_search::tick(double now, robot_search_device0& device0) {
  if (due_ == 0 || now < due_) return {};
  if (plan_.change_profile) {
    // The flag is cleared before the call, so a change that is not made is not tried again; due_
    // then stays in the past and the next tick goes straight on. A change made at 100 s holds the
    // next step back until 107 s.
    plan_.change_profile = false;
    if (device0.apply_system_profile(plan_.profile_name, plan_.band)) {
      due_ = now + 7;
      return {"Changing system profile", 10};
    }
    return {};
  }
  if (plan_.change_radio_profile) {
    plan_.change_radio_profile = false;
    if (device0.apply_radio_profile(plan_.radio_profile_name)) {
      due_ = now + 7;
      return {"Changing radio profile", 10};
    }
    return {};
  }
  if (plan_.change_channel) {
    plan_.change_channel = false;
    if (device0.apply_radio_channel(plan_.channel_name)) {
      due_ = now + 3;
      return {"Changing radio channel", 5};
    }
    return {};
  }
  // Addresses outside 1 to 254 are passed over, so a robot without a slave address (-1) still gets
  // its master woken.
  for (int32_t a : {plan_.master, plan_.slave})
    if (a >= 1 && a <= 254) device0.use_and_wake(a);
  due_ = 0;
  return {"Waking robot", 5};
}

}  // namespace vz
