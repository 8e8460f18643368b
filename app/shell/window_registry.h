// Every window of the program is created once at start-up, in a fixed order, into its
// one instance, and lives until exit; other parts only show and hide it. The order is
// fixed here; each part adds the factory of its own window before start-up runs, and
// reaches the instance by the window's name afterwards.
#pragma once

#include <functional>
#include <span>
#include <string>

class QWidget;

namespace vz {

struct window_slot {
  int number;        // place in the creation order, from 1
  const char* name;  // the window's class name
  bool fitted;       // its client area is grown to hold its controls after creation
};
// The windows created after the main window and the about window, in creation order.
std::span<const window_slot> window_creation_order();

// Creates the window; the main window (null for the start-up splash) is its owner.
using window_factory = std::function<QWidget*(QWidget* main_window)>;

// False when the name is neither in the order nor one of the start-up windows
// ("Tpreload_form", the splash; "Tabout_form", the about window), or already has a
// factory.
bool register_window(const std::string& name, window_factory factory);

// Creates one window by its factory, once; later calls return the same instance. Null
// when nothing registered it.
QWidget* create_window(const std::string& name, QWidget* main_window);
// Creates every registered window of the order, in order, and fits those marked so.
// Answers how many were created.
int create_registered_windows(QWidget* main_window);

// The instance; null before it is created or when no part builds it.
QWidget* window_instance(const std::string& name);
// Whether the window exists and is shown.
bool window_shown(const std::string& name);
// How many times the window's factory ran (start-up checks).
int window_creation_count(const std::string& name);
int windows_created_total();

// Grows the client area to hold every child control (containers first, recursively);
// never shrinks it.
void fit_client_area(QWidget* window);

// Forgets factories and instances (tests).
void reset_window_registry();

}  // namespace vz
