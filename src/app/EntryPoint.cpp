#include "app/EntryPoint.h"

#include <exception>
#include <new>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

namespace tavirel {

void RunEntryPoint(Dialogs& dialogs, const std::function<void()>& action) noexcept
{
    try {
        action();
    } catch (const Error& error) {
        dialogs.ShowError(DisplayMessage(error.message()));
    } catch (const std::bad_alloc&) {
        // The memory the failed step held is free again by now.
        dialogs.ShowError(DisplayMessage(Tr(OutOfMemoryMessage)));
    } catch (const std::exception& error) {
        // Not raised by our own code (a library fault): shown the same way
        // rather than letting it reach Qt.
        dialogs.ShowError(DisplayMessage(FromUtf8(error.what())));
    }
}

}  // namespace tavirel
