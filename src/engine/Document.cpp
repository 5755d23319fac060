/*
 * Keeps an opened file's bytes in memory with the values scanned from them, and runs each later
 * copy or section reading through a new source over those same bytes, so one call never starts
 * where another stopped.
 */
#include "engine/Document.h"

#include <new>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "files/DocumentFiles.h"

namespace tavirel {

void Document::Open(const std::string& path)
{
    InputFile file(path);
    RequireMemoryFor(file.size());
    ByteBuffer bytes;
    try {
        bytes = ByteBuffer(static_cast<std::size_t>(file.size()));
        std::size_t filled = 0;
        // A read may give fewer bytes than asked, so reading goes on until the buffer is full or a
        // read gives none.
        while (filled < bytes.size()) {
            const std::size_t n = file.read(bytes.data() + filled, bytes.size() - filled);
            if (n == 0)
                break;
            filled += n;
        }
        bytes.ShrinkTo(filled);  // the file shrank while it was read
    } catch (const std::bad_alloc&) {
        throw Error(Tr(u"Mémoire insuffisante"));
    }
    ScanResult found;
    try {
        MemorySource source(bytes.view());
        found = FindCurrentValues(source, true);  // checks a UTF-8 document to its end
    } catch (const std::bad_alloc&) {
        throw Error(Tr(u"Mémoire insuffisante"));
    }
    // Replaced only once reading and scanning have succeeded: an error above leaves the previous
    // document whole.
    bytes_ = std::move(bytes);
    found_ = std::move(found);
}

// A UTF-8 file holding just its three-byte mark gives 3 <= 3, hence empty.
bool Document::isEmpty() const { return bytes_.size() <= ByteOrderMark(found_.encoding).size(); }

void Document::WriteCopy(const DigitsChanges& changes, const ByteSink& sink) const
{
    MemorySource source(bytes_.view());
    WriteRewritten(source, changes, sink);
}

void Document::WriteCompleted(const PageRequest& request, const ByteSink& sink) const
{
    MemorySource source(bytes_.view());
    // Qualified because the member's own name hides the namespace's function.
    tavirel::WriteCompleted(source, request, sink);
}

void Document::ReadSections(const SectionReceiver& receiver) const
{
    MemorySource source(bytes_.view());
    tavirel::ReadSections(source, receiver);
}

}  // namespace tavirel
