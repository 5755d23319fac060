/*
 * Connects key sequences to the window's buttons and callbacks, and supplies the text, state and
 * file-name helpers behind them. Shortcut installers go through Bind, so a key press ends either
 * in a button's click or in a callback passed in by the caller. ProposedCopyName builds its result
 * on PaperSuffix, which compares the desired size with the known paper formats in both
 * orientations. No state is kept between calls: the window owns the shortcuts and the help box,
 * and callers pass in everything else.
 */
#include "app/WindowKeys.h"

#include <cstdlib>
#include <optional>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>

#include "app/CommandLine.h"
#include "app/QtText.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

namespace tavirel {

namespace {

// Making the window the shortcut's parent ties their lifetimes together. The window is also the
// connection's context object, so the action, which the connection stores as its own copy, cannot
// run once the window is gone.
void Bind(QWidget& window, const QKeySequence& keys, const std::function<void()>& action)
{
    auto* shortcut = new QShortcut(keys, &window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, action);
}

// A desired size within a millimetre (57 twips) of a paper format counts.
constexpr int kPaperTolerance = 57;

// The limit itself still counts: for an expected 12240, values from 12183 to 12297 match.
bool Near(int value, int expected) { return std::abs(value - expected) <= kPaperTolerance; }

// Both dimensions are needed to name a paper. The first matching entry in table order wins, and
// its upright form is tried before its landscape one. With an entry of 12240 by 15840, a desired
// 15840 by 12240 fails the first test, passes the swapped one and gets the landscape suffix.
std::u16string PaperSuffix(std::optional<std::int32_t> width, std::optional<std::int32_t> height)
{
    if (width && height) {
        for (const PaperFormat& paper : PaperFormats) {
            const std::u16string name = u"-" + FromUtf8(paper.name);
            if (Near(*width, paper.widthTwips) && Near(*height, paper.heightTwips))
                return name;
            if (Near(*width, paper.heightTwips) && Near(*height, paper.widthTwips))
                return name + Tr(u"-paysage");
        }
    }
    // Reached when a dimension is absent as well as when no format is close enough.
    return Tr(u"-copie");
}

}  // namespace

void InstallShortcuts(
    QWidget& window, QAbstractButton& open, QAbstractButton& apply, QAbstractButton& close, std::function<void()> help)
{
    // The returned lambda refers to the button itself, not to the outer lambda's parameter, so it
    // remains valid after this function returns. The buttons must therefore live as long as the
    // shortcuts can fire.
    const auto click = [](QAbstractButton& button) { return [&button] { button.click(); }; };
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_O), click(open));
    // The keypad's Enter matches Ctrl+Enter too.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        Bind(window, QKeySequence(keys), click(apply));
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Q), click(close));
    Bind(window, QKeySequence(Qt::Key_F1), std::move(help));
}

void InstallUndoShortcuts(QWidget& window, const std::function<void()>& undo, const std::function<void()>& redo)
{
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Z), undo);
    Bind(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), redo);
    Bind(window, QKeySequence(Qt::CTRL | Qt::Key_Y), redo);
}

void ShowApplyAvailable(QAbstractButton& apply, bool documentOpen)
{
    // The state is not tracked here, so the caller must call again each time a document becomes
    // open or stops being so.
    apply.setEnabled(documentOpen);
    apply.setToolTip(documentOpen ? ToQString(Tr(u"Écrire une copie du document avec les valeurs souhaitées (Ctrl+S)"))
                                  : ToQString(Tr(u"Ouvrez d'abord un document RTF avec « ... » (Ctrl+O)")));
}

// The keys listed are plain text, not derived from the bindings: a change in InstallShortcuts or
// InstallUndoShortcuts must be repeated here. Each Tr call is a separate message, so editing one
// section leaves the translations of the others usable.
QString ShortHelpText()
{
    // UTF-8 literals: xgettext joins adjacent literals only without a prefix.
    return QString::fromStdString(Tr("Raccourcis clavier :\n"
                                     "  Ctrl+O : ouvrir un document RTF (« ... », Alt+.)\n"
                                     "  Ctrl+S ou Ctrl+Entrée : appliquer (Alt+A)\n"
                                     "  Ctrl+Q : fermer (Alt+F)\n"
                                     "  Ctrl+Z, Ctrl+Maj+Z : annuler, rétablir un changement des valeurs souhaitées\n"
                                     "  Alt+M, Alt+T, Alt+O : compléter, orientation, format\n"
                                     "  Alt+Z, Alt+I : conserver la zone de texte, marges en miroir\n"
                                     "  F1 : cette aide\n\n")) +
        QString::fromStdString(Tr("Mise en page :\n"
                                  "  Par défaut, « Appliquer » remplace les nombres que le document écrit.\n"
                                  "  « Compléter la mise en page » donne la page voulue à chaque section :\n"
                                  "  les valeurs absentes sont ajoutées et l'orientation choisie suit\n"
                                  "  (Conserver : chaque section garde la sienne ; Portrait ; Paysage).\n"
                                  "  « Format » tape la taille du papier et de la section.\n\n")) +
        QString::fromStdString(Tr("Avec « Compléter la mise en page » seulement (grisés sinon) :\n"
                                  "  l'orientation ; « Marges en miroir » : les pages paires échangent\n"
                                  "  leurs marges gauche et droite (grisée : celles du document) ;\n"
                                  "  « Conserver la zone de texte » : chaque section garde sa zone de texte\n"
                                  "  sur le papier voulu ; les champs des marges montrent, sans saisie,\n"
                                  "  celles qui seront écrites.\n"
                                  "  « Reliure » élargit la marge intérieure (la gauche des pages impaires).\n"
                                  "  « Section » montre les valeurs et la page de chaque section ;\n"
                                  "  l'aperçu dessine la page de la section montrée telle que la copie l'aura\n"
                                  "  (reliure en bande, pages paires dessous quand elles sont en miroir).\n\n")) +
        QString::fromStdString(HelpText()) + ToQString(Tr(u"\nVoir aussi : man tavirel"));
}

void ShowShortHelp(QWidget& window)
{
    // Allocated on the heap because open() returns at once; a local box would be destroyed before
    // the user could read it.
    auto* box = new QMessageBox(
        QMessageBox::Information, ToQString(Tr(u"Aide de Tavirel")), ShortHelpText(), QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("shortHelpBox"));
    // Without this, each closed box would stay in memory as a child of the window until the window
    // itself goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

std::u16string ProposedCopyName(
    std::u16string_view documentPath, std::optional<std::int32_t> paperw, std::optional<std::int32_t> paperh)
{
    const QFileInfo document(ToQString(documentPath));
    // Only the last suffix is split off, so the suffix text lands just before it: "rapport.v2.rtf"
    // with no known paper becomes "rapport.v2-copie.rtf". A document without a suffix, such as
    // "notes", gets ".rtf".
    const QString name = document.completeBaseName() + ToQString(PaperSuffix(paperw, paperh)) +
        (document.suffix().isEmpty() ? QStringLiteral(".rtf") : QStringLiteral(".") + document.suffix());
    return ToU16(document.dir().filePath(name));
}

bool IsSameFile(const QString& first, const QString& second)
{
    const QString canonical = QFileInfo(first).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so without the first test two
    // missing files would compare equal. Testing one side is enough, since equality then makes the
    // other non-empty too.
    return !canonical.isEmpty() && canonical == QFileInfo(second).canonicalFilePath();
}

}  // namespace tavirel
