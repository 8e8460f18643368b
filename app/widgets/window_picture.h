// A window's picture as a numbered PNG file: stem (folder and name start) + today's date
// stamp + "_" + a counter of three digits or more + ".png". The window's area is cut one
// pixel narrower and lower, as the pictures have always been.
#pragma once

#include <string>

class QWidget;

namespace vz {

// The counter grows with every name tried: a picture of an earlier run of the same day is
// never written over. The file written, or empty when it could not be.
std::string save_window_picture(QWidget& window, const std::string& stem, int& counter);

}  // namespace vz
