#pragma once
// Our code raises errors as C++ exceptions, but Qt is built without exception
// support: an exception unwinding through its frames leaks and leaves widgets
// stale. Every place where Qt calls into our code (a user edit, a click, a
// drop, window creation) goes through RunEntryPoint, which ends the whole
// chain of nested handlers and shows the error in the default error display.

#include <functional>

#include "app/Dialogs.h"
#include "convert/Translation.h"

namespace tavirel {

// Shown when memory runs out.
inline constexpr std::u16string_view OutOfMemoryMessage = TrMark(u"Mémoire insuffisante");

void RunEntryPoint(Dialogs& dialogs, const std::function<void()>& action) noexcept;

}  // namespace tavirel
