#pragma once
// The window's texts in the user's language. Every text Qt translates (the
// Designer form's, through uic's retranslateUi, and any tr()) is looked up in
// the same English catalogue as the core's messages (convert/Translation.h);
// French users also get Qt's own French texts for its dialogs and buttons.

#include <memory>
#include <vector>

#include <QTranslator>

#include "convert/Translation.h"

class QCoreApplication;

namespace tavirel {

// Gives the English of each French text for an English user, and nothing for
// a French one (the French text is the source text).
class CatalogueTranslator : public QTranslator {
public:
    explicit CatalogueTranslator(Language language) : language_(language) { }

    QString translate(
        const char* context, const char* sourceText, const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    Language language_;
};

// Installs the translators of language on the application: ours, and Qt's
// French texts (qtbase_fr, when installed) for French. They must live as long
// as the application.
std::vector<std::unique_ptr<QTranslator>> InstallTranslations(QCoreApplication& application, Language language);

}  // namespace tavirel
