#include "base/util/open_hook.h"


namespace vz {

open_document_fn& open_document_hook() {
  // Without a desktop (the widgets shell installs one) there is nothing to open with.
  static open_document_fn hook = [](const std::string&) {};
  return hook;
}

}  // namespace vz
