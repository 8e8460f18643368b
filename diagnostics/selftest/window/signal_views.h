// What the ultrasound windows that show one dump as a signal over distance and as its
// spectrum have in common: the chart of each view, and the saving of both views' pictures
// in turn.
#pragma once

#include <cstdint>
#include <functional>

class QChart;
class QChartView;
class QValueAxis;
class QWidget;

namespace vz {

// A chart with a value axis at the bottom (titled) and at the left, no legend, in a view
// of the given object name.
struct signal_chart {
  QChart* chart = nullptr;
  QValueAxis* x = nullptr;
  QValueAxis* y = nullptr;
  QChartView* view = nullptr;
};
signal_chart make_signal_chart(QWidget* parent, const char* name, const char* bottom_title);

// Shows the signal view, repaints and saves its picture; only when that was written, the
// same for the spectrum view. The view shown before comes back. True when both pictures
// were written. `show(spectrum)` switches the view, `save(spectrum)` writes its picture.
bool save_signal_and_spectrum(QWidget& window, bool spectrum_shown, const std::function<void(bool)>& show,
                              const std::function<bool(bool)>& save);

}  // namespace vz
