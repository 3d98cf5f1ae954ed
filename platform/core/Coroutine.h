#pragma once
// libc++ before 14 (emscripten's) has the coroutine library only under std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace zy::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace zy::co
#else
#include <experimental/coroutine>
namespace zy::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace zy::co
#endif
