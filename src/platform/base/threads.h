#pragma once
// Whether this build can start threads. A browser build without SharedArrayBuffer (a page that
// is not cross-origin isolated, as a plain static host serves it) cannot: there the work that
// would go to a thread runs in the caller, or when it is asked for.

namespace cf {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace cf
