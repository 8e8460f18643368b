// A window's push button under its form's name. Auto-default is off: in a dialog, Enter in
// an edit box must go to the box, not press a button.
#pragma once

#include <QString>

#include "base/strings/string_ids.h"

class QPushButton;
class QWidget;

namespace vz {

QPushButton* form_button(QWidget* parent, const char* name, const QString& text = {});
// Its caption follows the interface language.
QPushButton* form_button(QWidget* parent, const char* name, tmystrings_index caption);

}  // namespace vz
