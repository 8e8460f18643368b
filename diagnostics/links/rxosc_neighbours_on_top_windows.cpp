/*
 * Finds the self-test window by its class among Qt's top-level widgets, so no pointer to it is
 * kept that could outlive it.
 */
#include "diagnostics/links/rxosc_neighbours_on_top_windows.h"

#include <QApplication>
#include <QWidget>

#include "diagnostics/selftest/window/selftest_window.h"

namespace vz {

namespace {

// Qt lists hidden top-level windows too, so a result here does not mean that the window shows.
Tusound_rxself_form* selftest_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<Tusound_rxself_form*>(w)) return form;
  return nullptr;
}

}  // namespace

bool rxosc_neighbours_on_top_windows::selftest_visible() {
  Tusound_rxself_form* w = selftest_window();
  return w && w->isVisible();
}

void rxosc_neighbours_on_top_windows::close_selftest() {
  if (Tusound_rxself_form* w = selftest_window()) w->close();
}

}  // namespace vz
