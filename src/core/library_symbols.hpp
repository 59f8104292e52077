#pragma once
// Functions of a library opened at run time with dlopen.

#include <dlfcn.h>

namespace velto {

// Points `out` at `name` in `library`; false when the library has no such symbol.
template <class F>
bool look_up(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace velto
