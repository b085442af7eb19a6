#pragma once

// Debian's emscripten ships the libc++ of LLVM 14, which lacks a few C++20
// library pieces that the library uses. The web build includes this header
// before every source, so the library's own files stay as they are; each
// bridge is defined only where the library does not have it.

#include <memory>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 16000

namespace std {

// Storage for a run of bytes that is written before it is read: the
// elements are default-initialised, not zeroed.
template <class T>
  requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t count) {
  return unique_ptr<T>(new remove_extent_t<T>[count]);
}

template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}

}  // namespace std

#endif
