/*
 * Puts a modal question through a replaceable hook and passes back its result. Both entry points
 * end in message_dlg_over, which checks the enabling source first and then keeps the owner in a
 * static for the time of the call.
 */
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

namespace {
void*& owner_now() {
  static void* owner = nullptr;
  return owner;
}
}  // namespace

int message_dlg(const std::string& text, int kind, int buttons) { return message_dlg_over(nullptr, cut_text(text), kind, buttons); }

int message_dlg_over(void* owner, const std::string& text, int kind, int buttons) {
  if (!dialogs_enabled_source() || !dialogs_enabled_source()()) return res_none;
  // Restoring the earlier owner, even on an exception, lets a box opened from within another leave
  // the outer one's window in place.
  struct owner_scope {
    void* before;
    explicit owner_scope(void* o) : before(owner_now()) { owner_now() = o; }
    ~owner_scope() { owner_now() = before; }
  } scope(owner);
  return message_box_hook()(text, kind, buttons);
}

void* message_dlg_owner() { return owner_now(); }

}  // namespace vz
