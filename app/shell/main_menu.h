// The main window's menu bar, the program's command centre: the menu tree with its
// captions and actions, the rules that show, hide, enable and check items by interface
// mode and build profile, the View menu built at run time and the Settings menu's
// time-synchronisation item. Most items open another part's window through that
// part's open operation (main_window_links::open_window, by item name).
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/util/switches.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace vz {

// What the rules decide for one item; an unset field leaves that state as it is.
struct menu_rule {
  std::string name;
  std::optional<bool> visible;
  std::optional<bool> enabled;
};
// The item states for interface mode m (0 user, 1 advanced, 2 admin), the build profile
// and the device list's snapshot of the selected device.
std::vector<menu_rule> menu_visibility_rules(int mode, bool ber_profile, const selected_device_snapshot& selected);

class tmain_menu : public QObject {
  Q_OBJECT
 public:
  tmain_menu(QMenuBar* bar, QWidget* form);

  // An item (or a submenu's own item) by name; null when there is none.
  QAction* item(const std::string& name) const;
  QMenu* menu(const std::string& name) const;
  // The items in tree order (separators included), and the menu bar's headers.
  std::vector<QAction*> all_items() const;

  // "Advanced mode" follows the interface mode, then the rules apply.
  void apply_mode_to_menu();
  // The rules by interface mode, profile and selection; an item that opens a window no
  // part builds yet is disabled.
  void refresh_menu_visibility();
  // The Settings and Tools menus' open handlers.
  void settings_opened();
  void tools_opened();
  // Run-time captions from the string table (the window's language updater).
  void retranslate();
  // The triple-cases switch changed.
  void mirror_triple_cases(bool on);

  // ---- View ----
  bool view_menu_exists() const { return view_ != nullptr; }
  void build_view_menu();
  void refresh_view_checks();
  // The command-file interface's View command: actions 0 and 1 set a tag, 2 shows every
  // part, a negative action only reports.
  std::string view_menu_command(int tag, int action);
  // Index of the View menu among the menu bar's headers; -1 without it.
  int view_menu_index() const;
  int view_item_count() const;

 private:
  void build_tree();
  void connect_actions();
  void on_item(const std::string& name, bool checked);
  void on_view_item(int tag);
  void open_help_page(const std::string& name);
  bool window_built(const std::string& name) const;
  void upload_firmware();

  QMenuBar* bar_;
  QWidget* form_;
  std::map<std::string, QAction*> items_;
  std::map<std::string, QMenu*> menus_;
  std::vector<QAction*> order_;
  QAction* time_sync_ = nullptr;
  QMenu* view_ = nullptr;
  std::vector<QAction*> view_items_;
};

// The caption of the Help menu's maker item and the pages the Help items open.
std::string help_page_address(const std::string& item_name);

}  // namespace vz
