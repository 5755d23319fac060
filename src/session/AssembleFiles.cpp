/*
 * Joins the parts in two passes over their files. The first reads each part's header into the
 * assembler and works out its page, so a bad part or an impossible page raises before the output
 * is opened. The second opens the parts again and copies their bodies in the same order, the index
 * tying each body to the header read earlier. The output is committed only after the end is
 * written.
 */
#include "session/AssembleFiles.h"

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "engine/SectionFollower.h"
#include "files/DocumentFiles.h"
#include "files/FileSystem.h"
#include "files/Paths.h"
#include "session/DocumentSession.h"
#include "session/PageFaults.h"

namespace tavirel {
namespace {

// The page part's first section has, or gets with request's page.
PartPage PageOfPart(const std::string& path, const std::optional<PageRequest>& request, const NumberFormat& numbers)
{
    // Only the first section counts: the callback may run again for later ones, and the test on
    // first ignores them.
    std::optional<SectionPage> first;
    InputFile file(path);
    ReadSections(file, [&](const SectionValues& section) {
        if (!first)
            first = PageOf(section);
    });
    SectionPage page = first.value_or(SectionPage{});
    WrittenPage written;
    if (request) {
        written = CompletedPage(page, *request);
    } else {
        // Without a request the part's own values are checked, a margin with no value being passed
        // on as unwritten.
        written.twips = page.twips;
        for (std::size_t i = 0; i < MarginCount; ++i)
            written.written[i] = page.twips[i].has_value();
    }
    std::vector<PageFault> faults;
    for (const FaultFacts& fault : FaultsOfPage(written))
        faults.push_back({1, KeywordText(fault), fault});
    if (!faults.empty())
        throw Error(
            FormatMessage(Tr(u"%s : %s"), FromUtf8(EscapedName(path)), ImpossiblePageMessage(faults, numbers, true)));
    page.twips = written.twips;
    return {LayOut(page), IsLandscape(page)};
}

}  // namespace

std::vector<AssembledPart> AssembleFiles(const AssembleRequest& request)
{
    const std::string outputIdentity = FileIdentity(request.output);
    // Comes before the force test, so force cannot let the output replace one of its own parts.
    for (const std::string& part : request.parts)
        if (part == request.output || FileIdentity(part) == outputIdentity)
            throw Error(
                FormatMessage(Tr(u"Le fichier \"%s\" est aussi une partie : il ne peut pas recevoir l'assemblage"),
                    FromUtf8(request.output)));
    if (!request.force && FileExists(request.output))
        throw Error(FormatMessage(
            Tr(u"Le fichier \"%s\" existe déjà : ajoutez --force pour le remplacer"), FromUtf8(request.output)));

    Assembler assembler({request.numbering, request.page.has_value()});
    std::vector<AssembledPart> parts;
    for (const std::string& path : request.parts) {
        {
            // The braces close this reader before PageOfPart opens the same path again.
            InputFile file(path);
            assembler.ReadHeader(file, FromUtf8(NameOf(path)));
        }
        parts.push_back({path, PageOfPart(path, request.page, request.numbers)});
    }
    OutputFile output(request.output);
    const ByteSink sink = output.Sink();
    assembler.WriteHeader(sink);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        InputFile file(parts[i].path);
        assembler.WriteBody(i, file, parts[i].page, sink);
    }
    assembler.WriteEnd(sink);
    output.Commit();
    return parts;
}

}  // namespace tavirel
