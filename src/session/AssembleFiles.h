#pragma once
// Joining report files into one document, each part keeping its pages,
// headers and page numbers (see assemble/Assembler.h): the parts are read
// and checked before anything is written, and the document is written
// through the same safe replace as a rewritten copy.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "assemble/Assembler.h"
#include "convert/Conversions.h"
#include "page/Page.h"

namespace tavirel {

struct AssembleRequest {
    std::vector<std::string> parts;  // in the order they follow
    std::string output;
    bool force = false;  // an existing output is replaced
    PageNumbering numbering = PageNumbering::PerPart;
    // Complete mode: every part gets this page, as apply gives it.
    std::optional<PageRequest> page;
    NumberFormat numbers;  // how a refused page's lengths are written
};

// What was written: each part's page as its sections have it.
struct AssembledPart {
    std::string path;
    PartPage page;
};

// Writes the parts of request into its output. Raises, writing nothing:
// "Le fichier "OUTPUT" est aussi une partie : ..." when the output is one of
// the parts, "Le fichier "OUTPUT" existe déjà : ajoutez --force pour le
// remplacer", a part's own error after its name (not RTF, cannot be read,
// cut short), "« NAME » : page impossible, ..." for a page that cannot
// exist, and the output's errors.
std::vector<AssembledPart> AssembleFiles(const AssembleRequest& request);

}  // namespace tavirel
