/*
 * Connects Qt's text lookup to the program's own catalogue. InstallTranslations installs a
 * CatalogueTranslator whatever the language and, for French, Qt's own texts before it; the
 * returned vector owns them.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tavirel {

QString CatalogueTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    // A null QString makes Qt ask the next translator and, after the last, show the source text.
    if (language_ != Language::English || sourceText == nullptr)
        return {};
    const auto english = EnglishText(sourceText);
    return english ? QString::fromUtf8(english->data(), static_cast<qsizetype>(english->size())) : QString();
}

std::vector<std::unique_ptr<QTranslator>> InstallTranslations(QCoreApplication& application, Language language)
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (language == Language::French) {
        auto qtFrench = std::make_unique<QTranslator>();
        // If the load fails, this translator is dropped and only ours is installed.
        if (qtFrench->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            application.installTranslator(qtFrench.get());
            translators.push_back(std::move(qtFrench));
        }
    }
    // Installed last, asked first: Qt's own texts fall through to qtbase_fr.
    auto ours = std::make_unique<CatalogueTranslator>(language);
    application.installTranslator(ours.get());
    translators.push_back(std::move(ours));
    return translators;
}

}  // namespace tavirel
