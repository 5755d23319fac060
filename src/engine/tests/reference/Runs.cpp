/*
 * Runs the same bytes through the streaming engine and through the search-based reference, and
 * gathers both outcomes in a Run of the same shape, so that they can be compared field by field.
 * Each side reads every value before it stores a token or rewrites anything. An Error ends the run
 * with its message and keeps what was stored until then.
 */
#include "engine/tests/reference/Runs.h"

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "engine/tests/reference/DocumentLines.h"
#include "engine/tests/reference/Margins.h"
#include "engine/tests/reference/ShownValues.h"

namespace tavirel::reference {

Run RunEngine(std::string_view bytes, const DesiredDigits& desired, std::size_t pieceUnits)
{
    Run run;
    try {
        MemorySource source(bytes);
        const ScanResult found = FindCurrentValues(source, true, pieceUnits);
        MarginTokens tokens;
        ReadAll(found.digits, NumberFormat::Comma(), tokens,
            [&](std::size_t i, const std::u16string& shown) { run.shown[i] = shown; });
        for (std::size_t i = 0; i < MarginCount; ++i)
            run.tokens[i] = tokens.token(i);
        // The rewriting pass starts from the first byte again, through a source of its own.
        MemorySource again(bytes);
        WriteRewritten(
            again, ChangesFor(tokens, desired), [&](std::string_view piece) { run.output.append(piece); }, pieceUnits);
    } catch (const Error& e) {
        run.error = e.message();
    }
    return run;
}

Run RunReference(std::string_view bytes, const DesiredDigits& desired)
{
    Run run;
    try {
        DocumentLines document;
        document.LoadFromBytes(bytes);
        TokenRecord tokens;
        MarginReader reader(document, tokens, NumberFormat::Comma());
        // One keyword after the other, each by its own search of the text.
        for (const KeywordRow& row : KeywordRows)
            run.shown[static_cast<std::size_t>(row.index - 1)] = reader.ReadOne(row.controlWord, row.index);
        // A second loop, so that an error in any reading leaves run.tokens empty, as in RunEngine.
        for (const KeywordRow& row : KeywordRows) {
            const auto i = static_cast<std::size_t>(row.index - 1);
            run.tokens[i] = ToUtf8(tokens[row.index]);
            // A keyword with no token passes an empty search text, for which ReplaceToken does
            // nothing.
            if (!desired.digits[i].empty())
                ReplaceToken(
                    document, tokens[row.index], std::u16string(row.controlWord) + FromUtf8(desired.digits[i]));
        }
        run.output = document.EncodedBytes();
    } catch (const Error& e) {
        run.error = e.message();
    }
    return run;
}

}  // namespace tavirel::reference
