// The device list as the Default after an update sees it; its messages go into the map
// window's lists. The Default action itself is the owner's: the program runs the parameter
// panel's.
#pragma once

#include <string>

#include "base/messages/messages_list.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_post_update_defaults_links.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;
class check_window;

class defaults_on_devices : public post_update_default_links {
 public:
  // Without a list the program's.
  explicit defaults_on_devices(check_window& window, trobots_list* list = nullptr);
  pud_device device(const std::string& cpu_id) override;
  bool device0_at_default() override;
  void default_action(const std::string& cpu_id) override;
  void reread_radio(const std::string& cpu_id) override;
  void message(const std::string& text, uint32_t colour) override;
  void trace(const std::string& text) override;

 protected:
  virtual void run_default(trobot_vodudoduz_parameters& device) = 0;

 private:
  trobots_list* list() const;
  trobot_vodudoduz_parameters* find(const std::string& cpu_id) const;
  check_window& window_;
  trobots_list* list_;
  tmessages_list_item left_, info_;
};

// The Default run by the owner's action (the program's: the parameter panel's Default);
// an action that finds no panel to run it leaves a trace line saying so.
class defaults_by_action : public defaults_on_devices {
 public:
  using default_runner = bool (*)(trobot_vodudoduz_parameters& device);
  defaults_by_action(check_window& window, default_runner action, trobots_list* list = nullptr)
      : defaults_on_devices(window, list), action_(action) {}

 protected:
  void run_default(trobot_vodudoduz_parameters& device) override;

 private:
  default_runner action_;
};

// What the flash indicator asks of the Default: pending for the target (the scheduled
// apply), or reported by the device found by its CPU id in the list.
class defaults_watch_on_devices final : public fw_default_watch {
 public:
  // Without a list the program's.
  explicit defaults_watch_on_devices(trobots_list* list = nullptr) : list_(list) {}
  bool apply_scheduled(const std::string& cpu_id) override;
  bool default_confirmed(const std::string& cpu_id) override;

 private:
  trobots_list* list_;
};

}  // namespace vz
