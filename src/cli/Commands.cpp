#include "cli/Commands.h"

#include <new>

#include "convert/Error.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

constexpr char16_t kOutOfMemory[] = u"Mémoire insuffisante";

std::string Displayed(std::u16string_view message) { return ToUtf8(DisplayMessage(message)); }

}  // namespace

std::string MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return Displayed(e.message());
    } catch (const std::bad_alloc&) {
        return Displayed(kOutOfMemory);
    } catch (const std::exception& e) {
        return Displayed(u"Erreur inattendue : " + FromUtf8(e.what()));
    } catch (...) {
        return Displayed(u"Erreur inattendue");
    }
}

FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work)
{
    FileOutcome outcome;
    try {
        work(outcome);
    } catch (...) {
        outcome.failed = true;
        outcome.error = (named ? file + " : " : std::string()) + MessageOf(std::current_exception());
    }
    return outcome;
}

}  // namespace tavirel
