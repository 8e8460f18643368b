// The program's throw entry: records where the exception is raised, then hands the throw
// to the C++ library's own entry. Defined in the program, it stands in front of the
// library's entry for every throw of the process, the C++ library's own included.
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>

#include "automation/crash/throw_frames.h"

namespace {

constexpr int kMaxFrames = 64;
thread_local void* t_frames[kMaxFrames];
thread_local int t_count = 0;

using throw_fn = void (*)(void*, void*, void (*)(void*));

throw_fn library_throw() {
  static throw_fn fn = reinterpret_cast<throw_fn>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return fn;
}

}  // namespace

extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* type, void (*destroy)(void*)) {
  t_count = backtrace(t_frames, kMaxFrames);
  library_throw()(thrown, type, destroy);
  __builtin_unreachable();
}

namespace vz {

crash_frames last_throw_frames() {
  crash_frames f;
  // Frame 0 is the throw entry itself; frame 1 the code that threw.
  if (t_count > 1) f.raised_at = reinterpret_cast<uintptr_t>(t_frames[1]);
  for (int i = 2; i < t_count; ++i) f.frames.push_back(reinterpret_cast<uintptr_t>(t_frames[i]));
  return f;
}

}  // namespace vz
