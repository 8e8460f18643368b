// Instance slots: each running copy of the program holds one of eleven numbered slots, so
// that a copy can tell that another one runs. A slot is a lock file in the user's runtime
// folder, held with flock for the life of the process: the kernel frees it when the
// process ends, also when it crashes.
#pragma once

#include <string>

namespace vz {

constexpr int kInstanceSlots = 11;

// "Korvane Vodudoduz" for slot 0, the same followed by the number for slots 1 .. 10.
std::string instance_slot_name(int n);

// $XDG_RUNTIME_DIR when it is a private folder of this user, else a private per-user
// folder under the temporary folder (created with mode 0700). Empty when neither is
// usable. With a trailing '/'.
std::string user_runtime_folder();

// Takes the first free slot; -1 when all eleven are taken (the program runs without one).
int take_instance_slot();
// The name of the slot this copy holds; empty when it holds none.
std::string instance_mutex_name();
// Whether any other slot is held by a running copy; also remembered as the last result.
bool another_instance_running();
bool other_instance_found();

}  // namespace vz
