/*
 * Turns the program's arguments into one decision: open the window, show help or the version, or
 * refuse. AsksForHelpOrVersion is a quick scan for an early answer, while ParseWindowCommandLine
 * reads everything and passes the document through DocumentPath. Both recognise the same spellings
 * through IsHelp and IsVersion.
 */
#include "app/CommandLine.h"

#include <QByteArray>
#include <QUrl>

#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

bool IsVersion(std::string_view argument) { return argument == "--version"; }

}  // namespace

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments)
{
    WindowCommandLine result;
    bool options = true;
    for (const std::string& argument : arguments) {
        // Once options is false, each argument falls through to the document branch: "-- --help"
        // opens a file named "--help".
        if (options && argument == "--") {
            options = false;
        } else if (options && IsHelp(argument)) {
            // The first deciding argument ends the reading, and a document found earlier is
            // dropped.
            return {WindowCommandLine::Action::ShowHelp, std::nullopt, {}};
        } else if (options && IsVersion(argument)) {
            return {WindowCommandLine::Action::ShowVersion, std::nullopt, {}};
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            // A lone "-" is too short to be an option and is taken as a document name.
            return {WindowCommandLine::Action::Refuse, std::nullopt,
                FormatMessage(
                    Tr("tavirel : option inconnue « %s »\nEssayez « tavirel --help » pour plus d'informations.\n"),
                    argument)};
        } else if (!result.document) {
            result.document = DocumentPath(argument);
        }
    }
    return result;
}

bool AsksForHelpOrVersion(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            return false;
        // Unknown options are passed over: "--x --help" gives true here, whereas
        // ParseWindowCommandLine stops at "--x".
        if (IsHelp(argument) || IsVersion(argument))
            return true;
    }
    return false;
}

std::string DocumentPath(std::string_view argument)
{
    if (!argument.starts_with("file:"))
        return std::string(argument);
    const QUrl url(QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size())));
    if (!url.isLocalFile())
        return std::string(argument);
    // Decoded to bytes, not through a QString: "%E9" stays the byte E9.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string HelpText()
{
    return Tr("Utilisation : tavirel [FICHIER]\n"
              "Ouvre la fenêtre de Tavirel, qui réécrit la mise en page d'un document RTF :\n"
              "taille du papier, marges, distances de l'en-tête et du pied de page,\n"
              "taille et marges de la section, largeur de tabulation par défaut.\n"
              "\n"
              "  FICHIER        document RTF ouvert dès le démarrage\n"
              "  -h, --help     affiche cette aide et quitte\n"
              "      --version  affiche la version et quitte\n"
              "\n"
              "Les valeurs souhaitées sont conservées dans OSTREVITAVIREL.ini, à côté du\n"
              "programme ou dans ~/.config/Ostrevi/. Pour les scripts : tavirel-cli --help.\n");
}

// TAVIREL_VERSION has to be a string literal, since the three pieces are joined at compile time.
std::string VersionText() { return "tavirel " TAVIREL_VERSION "\n"; }

}  // namespace tavirel
