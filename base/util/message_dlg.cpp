#include "base/util/message_dlg.h"

#include "base/strings/short_text.h"

namespace vz {

std::function<bool()>& dialogs_enabled_source() {
  static std::function<bool()> source = [] { return false; };
  return source;
}

message_box_fn& message_box_hook() {
  // No box without the widgets shell, which installs the real one: a question counts as refused.
  static message_box_fn hook = [](const std::string&, int, int) { return int(res_none); };
  return hook;
}

int message_dlg(const std::string& text, int kind, int buttons) {
  if (!dialogs_enabled_source() || !dialogs_enabled_source()()) return res_none;
  return message_box_hook()(cut_text(text), kind, buttons);
}

}  // namespace vz
