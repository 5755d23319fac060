// The open and apply commands and the file information panel, through the
// real window on Qt's offscreen platform, with scripted dialogs; opening from
// the command line and by a drop.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "app/preview/PagePreview.h"
#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"
#include "files/SystemReason.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

using testing::CommaLocale;
using testing::PointLocale;
using testing::ReadBytes;
using testing::WriteBytes;

// Four of the keywords, on CR LF lines as the tool writes them.
const std::string kSmallDocument = "{\\rtf1\\ansi\\paperw12240\\margl1800\\margr1800\r\n\\deftab720 Bonjour\\par}\r\n";
// The same with the built-in desired values.
const std::string kSmallDocumentWithDefaults =
    "{\\rtf1\\ansi\\paperw11906\\margl1418\\margr1134\r\n\\deftab1134 Bonjour\\par}\r\n";

// What the fifteen current labels show after opening kSmallDocument.
const std::vector<QString> kSmallDocumentLabels = {
    QStringLiteral("12240 TWIPS :21,59 cm"),
    {},
    QStringLiteral("1800 TWIPS :3,17 cm"),
    QStringLiteral("1800 TWIPS :3,17 cm"),
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    {},
    QStringLiteral("720 TWIPS :1,27 cm"),
    {},
    {},
};

// Replaces the occurrences from left to right and resumes after the inserted text. This lets "\n"
// become "\r\n": a search resumed at p would find the new "\n" again and never end. An empty from
// would be found at every position, so it must not be passed.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

// The message expected when a target cannot be created. The reason comes from SystemReason, so a
// test only names the errno it provokes, such as ENOTDIR.
std::u16string CannotCreate(const std::string& path, int errorNumber)
{
    return u"Impossible de créer le fichier \"" + FromUtf8(path) + u"\". " + SystemReason(errorNumber) + u".";
}

// The same for a source that cannot be opened; the tests use it with ENOENT.
std::u16string CannotOpen(const std::string& path, int errorNumber)
{
    return u"Impossible d'ouvrir le fichier \"" + FromUtf8(path) + u"\". " + SystemReason(errorNumber) + u".";
}

// The effective user becomes nobody for the scope when the tests run as root,
// for whom file permissions do not apply; glibc changes every thread.
class Unprivileged {
public:
    // Changes the group before the user, because once the effective user is 65534 the process may
    // no longer switch to a group it does not have. If either change fails, active_ stays false
    // and the caller must not rely on file permissions.
    Unprivileged()
    {
        // Permissions already apply to an ordinary user: the scope is active, with nothing to undo
        // at its end.
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        if (::setegid(65534) != 0)
            return;
        // Only the effective user changes, so the process can come back to root. When this fails,
        // the group already changed is put back here, as the destructor acts on dropped_ alone.
        if (::seteuid(65534) != 0) {
            [[maybe_unused]] const int restored = ::setegid(0);
            return;
        }
        active_ = dropped_ = true;
    }
    // Undoes the change in the reverse order: the user first, so that the group is changed with
    // root's rights again.
    ~Unprivileged()
    {
        if (dropped_) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    // A copy would restore root when it dies, in the middle of the scope of the other object.
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether permissions now apply.
    bool active() const { return active_; }

private:
    // True when permissions apply, either because the user was never root or because the change
    // succeeded.
    bool active_ = false;
    // True only when the constructor changed the ids, which is what the destructor has to undo;
    // for an ordinary user active_ is true and this stays false.
    bool dropped_ = false;
};

// Sets TZ for the scope.
class TimeZone {
public:
    // Keeps the old value before replacing it, so that the destructor can put it back.
    explicit TimeZone(const char* zone)
    {
        // Copied into a string at once, since the pointer from getenv may no longer hold the old
        // value after setenv.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", zone, 1);
    }
    // A variable that was not set is removed again rather than left empty, because an empty TZ is
    // a setting of its own.
    ~TimeZone()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    // Without a value when TZ was not set, which is kept apart from a TZ set to an empty string.
    std::optional<std::string> saved_;
};

// Gives each test a small document on disk and a started window. Open and Apply queue the dialog's
// answer and then click the real button, so the commands run as for a user; the results are read
// back from the labels, the files and the settings file.
class CommandsTest : public testing::WindowFixture {
public:
    std::string document = folder / "modele.rtf";

    // The document is written but not opened: the tests also cover the window before any document.
    void SetUp() override
    {
        WriteBytes(document, kSmallDocument);
        StartWindow();
    }

    // Hides the fixture's function of the same name to supply regional settings, with a decimal
    // comma by default. The lambda captures them by value, so it does not depend on this parameter
    // after the return. Tests call it again to get a fresh window.
    void StartWindow(RegionalSettings regional = CommaLocale())
    {
        WindowFixture::StartWindow([regional] { return regional; });
    }

    // Turns a path into a dialog answer; no path stands for a cancelled dialog.
    static std::optional<std::u16string> Answer(const std::optional<std::string>& path)
    {
        return path ? std::optional(FromUtf8(*path)) : std::nullopt;
    }

    // Clicks "..." with the open dialog answering path, or cancelled.
    void Open(const std::optional<std::string>& path)
    {
        // Queued before the click, because click() runs the command and its dialog before it
        // returns.
        dialogs.openAnswers.push_back(Answer(path));
        Button("browseButton").click();
    }

    // Clicks "Appliquer" with the save dialog answering path, or cancelled,
    // and the replace question answered when one is expected.
    void Apply(const std::optional<std::string>& path, std::optional<ConfirmAnswer> answer = std::nullopt)
    {
        // As in Open, the answers must be in place before the click.
        dialogs.saveAnswers.push_back(Answer(path));
        if (answer)
            dialogs.confirmAnswers.push_back(*answer);
        Button("applyButton").click();
        // An answer still queued means that the question never came up, which fails the test.
        EXPECT_TRUE(dialogs.confirmAnswers.empty()) << "the replace question was not asked";
        // Dropped so that an unused answer cannot reply to the question of a later apply.
        dialogs.confirmAnswers.clear();
    }

    QString State() const { return Label("stateLabel").text(); }
    QString SavedPath() const { return Label("savedPathLabel").text(); }
    QString FileInformation() const { return Label("fileInfoLabel").text(); }

    // The fifteen values of the settings file.
    std::vector<std::u16string> StoredSettings() const
    {
        // Read from disk at each call, so that the values are those of the latest apply. The
        // result follows the order of MarginKeywords: index 0 is paperw and index 14 is deftab.
        // The "(absent)" default tells a missing key from one stored with an empty text.
        const IniFile file(settingsPath);
        std::vector<std::u16string> values;
        for (const MarginKeyword& keyword : MarginKeywords)
            values.push_back(file.ReadString(SettingsSection, FromUtf8(keyword.key), u"(absent)"));
        return values;
    }

    // What an apply to a new file writes now.
    std::string Applied(const std::string& name)
    {
        // The name must be new in the folder: no answer to the replace question is queued here.
        const std::string output = folder / name;
        Apply(output);
        return ReadBytes(output);
    }
};

// Follows one sample from the open dialog to the saved copy: what the dialogs are given, what the
// labels show, which bytes are written, what the settings keep, and what stays unchanged in the
// window afterwards.
TEST_F(CommandsTest, OpenThenApplyToANewFile)
{
    const std::string corpus = testing::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no sample documents";
    const std::string source = corpus + "/striprtf__TX_RTF32_18.0.541.501.rtf";

    Open(source);
    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(dialogs.openShown.size(), 1u);
    EXPECT_EQ(dialogs.openShown[0].title, u"Modèle RTF");
    EXPECT_EQ(dialogs.openShown[0].filter, u"Fichier RTF|*.rtf");
    EXPECT_EQ(dialogs.openShown[0].defaultExtension, u"rtf");
    EXPECT_EQ(PathField().Text(), FromUtf8(source));
    // The centimetres follow from 1440 twips to the inch: 1440 twips are 2,54 cm and 720 are 1,27
    // cm.
    const QString inch = QStringLiteral("1440 TWIPS :2,54 cm");
    const QString half = QStringLiteral("720 TWIPS :1,27 cm");
    const std::vector<QString> opened = {
        QStringLiteral("11905 TWIPS :21,00 cm"),
        QStringLiteral("15307 TWIPS :27,00 cm"),
        inch,
        inch,
        inch,
        inch,
        half,
        half,
        QStringLiteral("11905 TWIPS :21,00 cm"),
        QStringLiteral("15307 TWIPS :27,00 cm"),
        inch,
        inch,
        inch,
        inch,
        QStringLiteral("1134 TWIPS :2,00 cm"),
        {},
        {},
    };
    EXPECT_EQ(CurrentLabels(), opened);
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_EQ(SavedPath(), QStringLiteral("..."));
    const QString information = FileInformation();
    EXPECT_EQ(Label("fileInfoLabel").Lines().size(), 8);
    EXPECT_TRUE(information.endsWith(QStringLiteral("\r\nTaille :\r\n1,52 ko"))) << information.toStdString();

    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    ASSERT_EQ(dialogs.saveShown.size(), 1u);
    EXPECT_EQ(dialogs.saveShown[0].title, u"Enregistrer modèle");
    EXPECT_EQ(dialogs.saveShown[0].filter, u"Fichier RTF|*.rtf");
    EXPECT_EQ(dialogs.saveShown[0].defaultExtension, u"rtf");
    // The document's name, followed by the desired paper.
    EXPECT_EQ(dialogs.saveShown[0].fileName, FromUtf8(source.substr(0, source.size() - 4) + "-A4.rtf"));

    // Every line ends with CR LF, and each keyword carries its desired value.
    std::string expected = ReadBytes(source);
    // Done on the bare "\n" of the sample; a line already ending in CR LF would get a second CR
    // here.
    ReplaceAll(expected, "\n", "\r\n");
    // The number is part of each search text, so "\margl1440" cannot match inside "\marglsxn1440"
    // and the order of the pairs does not matter. The tab width has no pair: the sample's 1134 is
    // already the desired value.
    const std::pair<const char*, const char*> rewrites[] = {
        {"\\paperw11905", "\\paperw11906"},
        {"\\paperh15307", "\\paperh16838"},
        {"\\margl1440", "\\margl1418"},
        {"\\margr1440", "\\margr1134"},
        {"\\margt1440", "\\margt851"},
        {"\\margb1440", "\\margb794"},
        {"\\headery720", "\\headery28"},
        {"\\footery720", "\\footery400"},
        {"\\pgwsxn11905", "\\pgwsxn11906"},
        {"\\pghsxn15307", "\\pghsxn16838"},
        {"\\marglsxn1440", "\\marglsxn1418"},
        {"\\margtsxn1440", "\\margtsxn851"},
        {"\\margrsxn1440", "\\margrsxn1134"},
        {"\\margbsxn1440", "\\margbsxn794"},
    };
    for (const auto& [from, to] : rewrites)
        ReplaceAll(expected, from, to);
    // Compared as whole files, so any other change to the text would show as well.
    EXPECT_EQ(ReadBytes(output), expected);

    EXPECT_EQ(State(), QStringLiteral("Enregistré"));
    EXPECT_EQ(SavedPath(), QStringLiteral("Engr.:") + QString::fromStdString(output));
    EXPECT_EQ(Label("savedPathLabel").toolTip(), QString::fromStdString(output));
    // A successful apply also stores the desired values, in twips.
    EXPECT_EQ(StoredSettings(), DesiredTwips());
    // The window still describes the document as it was opened.
    EXPECT_EQ(CurrentLabels(), opened);
    EXPECT_EQ(PathField().Text(), FromUtf8(source));
    EXPECT_EQ(FileInformation(), information);
}

// Tries the answers on one document, with Yes last because it overwrites the file: the refusals
// before it compare the file with its original bytes and expect that no settings file exists yet.
TEST_F(CommandsTest, TheReplaceQuestionAndEachAnswer)
{
    Open(document);
    // Replacing the opened document itself, after the question.
    for (const ConfirmAnswer answer : {ConfirmAnswer::No, ConfirmAnswer::Other, ConfirmAnswer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // Emptied for each answer, so that the size checked below counts the questions of this
        // round only.
        dialogs.questions.clear();
        Apply(document, answer);
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].caption, u"Confirmer");
        // The question names the file without its folder.
        EXPECT_EQ(dialogs.questions[0].message, u"Voulez-vous remplacer modele.rtf?");
        // A refusal, or any answer other than Yes, must leave the file, the state and the settings
        // as they were.
        if (answer != ConfirmAnswer::Yes) {
            EXPECT_EQ(ReadBytes(document), kSmallDocument);
            EXPECT_EQ(State(), QStringLiteral("Chargé"));
            EXPECT_EQ(SavedPath(), QStringLiteral("..."));
            EXPECT_FALSE(std::filesystem::exists(settingsPath));
        }
    }
    // After Yes the opened file itself carries the desired values: its \margl1800 has become
    // \margl1418, for example.
    EXPECT_EQ(ReadBytes(document), kSmallDocumentWithDefaults);
    EXPECT_EQ(State(), QStringLiteral("Enregistré"));
    EXPECT_EQ(SavedPath(), QStringLiteral("Engr.:") + QString::fromStdString(document));
    EXPECT_EQ(StoredSettings(), DesiredTwips());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ALongSavedPathStaysOnItsLineElidedInTheMiddle)
{
    Open(document);
    std::string deep = folder.path();
    // Four nested folders with long names make a path that is too wide for the label.
    for (int level = 1; level <= 4; ++level)
        deep += "/un dossier au nom assez long pour le niveau " + std::to_string(level);
    std::filesystem::create_directories(deep);
    const std::string output = deep + "/le modèle de lettre définitif.rtf";
    Apply(output);
    const AutoLabel& label = Label("savedPathLabel");
    ASSERT_EQ(label.Lines().size(), 1);
    // Lines() gives what is drawn, while text(), checked further down, still gives the whole path.
    // The elided line must keep the caption at its start and the file name at its end.
    const QString shown = label.Lines().constFirst();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Engr.:"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("définitif.rtf"))) << shown.toStdString();
    // U+2026 is the ellipsis that takes the place of the middle of the path.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // One line of the font in height: the path was shortened, not wrapped.
    EXPECT_EQ(label.height(), QFontMetrics(label.font()).height());
    EXPECT_LE(label.geometry().right(), 862);
    EXPECT_EQ(label.text(), QStringLiteral("Engr.:") + QString::fromStdString(output));
    EXPECT_EQ(label.toolTip(), QString::fromStdString(output));

    // A new open puts "..." back, without a tooltip.
    Open(document);
    EXPECT_EQ(SavedPath(), QStringLiteral("..."));
    EXPECT_TRUE(label.toolTip().isEmpty());
}

// Cancels the open dialog with and without a document, then the save dialog twice, and expects the
// window and the folder to stay as they were.
TEST_F(CommandsTest, CancellingEitherDialogChangesNothing)
{
    Open(std::nullopt);
    EXPECT_EQ(PathField().Text(), u"");
    EXPECT_EQ(State(), QStringLiteral("Non chargé"));
    EXPECT_EQ(FileInformation(), QStringLiteral("..."));

    Open(document);
    const QString information = FileInformation();
    // With a document open, a cancelled dialog must keep its values and its file information.
    Open(std::nullopt);
    EXPECT_EQ(dialogs.openShown.back().fileName, FromUtf8(document));  // the last name chosen
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_EQ(FileInformation(), information);

    Apply(std::nullopt);
    // Applied a second time to look at the name proposed after a cancel: it is still
    // "modele-A4.rtf", made from the document and not from the earlier proposal.
    Apply(std::nullopt);
    EXPECT_EQ(dialogs.saveShown.back().fileName, FromUtf8(folder / "modele-A4.rtf"));
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_EQ(SavedPath(), QStringLiteral("..."));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
    // The document is the only entry left in the folder: neither a copy nor a temporary file has
    // been made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ApplyingWithNoTextShowsNothing)
{
    // Before any document: no dialog at all (an unexpected one fails the test).
    Button("applyButton").click();

    // An empty file, or one holding only a byte-order mark, is no RTF
    // document: refused, so nothing without text is ever opened.
    for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF")}) {
        const std::string empty = folder / "vide.rtf";
        WriteBytes(empty, bytes);
        // The name has the right extension, so it is the content that gets the file refused.
        Open(empty);
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"« vide.rtf » n'est pas un document RTF."});
        EXPECT_EQ(State(), QStringLiteral("Non chargé"));
        // No save answer is queued and no save dialog must appear, since the refusal left the
        // window without a document.
        Button("applyButton").click();
        EXPECT_TRUE(dialogs.saveShown.empty());
    }
}

// Three ways for an open to fail: a missing file, bytes that cannot be decoded, and content that
// is not RTF. After each, the window and the next copy must still be those of the document opened
// before.
TEST_F(CommandsTest, AFileThatCannotBeOpenedOrIsRefusedLeavesTheDocumentShown)
{
    const std::string undecodable = folder / "casse.rtf";
    // The byte-order mark announces UTF-8, in which FF is never valid. It comes after 3 bytes of
    // mark and 7 of "{\rtf1 ", which makes it byte 11, the position given in the message.
    WriteBytes(undecodable, "\xEF\xBB\xBF{\\rtf1 \xFF}");
    const std::string picture = folder / "photo.rtf";
    WriteBytes(picture, "\x89PNG\r\n");
    const struct {
        std::string path;
        std::u16string error;
    } cases[] = {
        {folder / "absent.rtf", CannotOpen(folder / "absent.rtf", ENOENT)},
        {undecodable,
            u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible (octet 11)"},
        {picture, u"« photo.rtf » n'est pas un document RTF."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Opened again in each round, so that each failure starts from the same state.
        Open(document);
        const QString information = FileInformation();

        Open(c.path);
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{c.error});
        // Path, values, state and information are still the document's; so
        // are the copy and the name proposed for it.
        EXPECT_EQ(PathField().Text(), FromUtf8(document));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("modele.rtf — Tavirel"));
        EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
        EXPECT_EQ(State(), QStringLiteral("Chargé"));
        EXPECT_EQ(FileInformation(), information);
        // The labels alone would not show which text is held for saving, so a copy is written and
        // compared too.
        EXPECT_EQ(Applied("apres-echec.rtf"), kSmallDocumentWithDefaults);
        EXPECT_EQ(dialogs.saveShown.back().fileName, FromUtf8(folder / "modele-A4.rtf"));
        // Removed so that the next round finds the name free and no replace question comes up.
        std::filesystem::remove(folder / "apres-echec.rtf");
    }
    // The refused file has not been written to.
    EXPECT_EQ(ReadBytes(picture), "\x89PNG\r\n");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, APathTypedIntoThePathFieldOpensWithEnter)
{
    const std::string other = folder / "autre.rtf";
    WriteBytes(other, "{\\rtf1\\paperw15840 x}\r\n");
    window->show();
    Open(document);
    EditField& path = PathField();
    path.setFocus();
    // The text typed next replaces the whole path instead of being added to it.
    path.selectAll();
    QTest::keyClicks(&path, QString::fromStdString(other));
    QTest::keyClick(&path, Qt::Key_Return);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Current("paperw").text(), QStringLiteral("15840 TWIPS :27,94 cm"));

    // A path that cannot be opened stays typed, marked, and changes nothing else.
    path.selectAll();
    QTest::keyClicks(&path, QString::fromStdString(folder / "absent.rtf"));
    // The keypad's Enter, where the first path was opened with Return: both keys open the path.
    QTest::keyClick(&path, Qt::Key_Enter);
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{CannotOpen(folder / "absent.rtf", ENOENT)});
    EXPECT_EQ(path.Text(), FromUtf8(folder / "absent.rtf"));
    EXPECT_TRUE(path.IsMarkedInvalid());
    EXPECT_EQ(Current("paperw").text(), QStringLiteral("15840 TWIPS :27,94 cm"));
    // The copy is still made from autre.rtf, the last document that opened. Only its \paperw is
    // rewritten: keywords that a document lacks are not added to it.
    EXPECT_EQ(Applied("copie.rtf"), "{\\rtf1\\paperw11906 x}\r\n");
    EXPECT_EQ(dialogs.saveShown.back().fileName, FromUtf8(folder / "autre-A4.rtf"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// One number in the document is too large to be read. It must not keep the others from being shown
// or rewritten, and must itself come out unchanged.
TEST_F(CommandsTest, ADamagedValueShowsItsMessageAndTheOthersAreRead)
{
    const std::string source = folder / "illisible.rtf";
    // 99999999999 is well above 2147483647, the largest 32-bit integer.
    WriteBytes(source, "{\\rtf1\\paperw11000\\paperh99999999999\\margl1000 x}\r\n");
    Open(source);
    EXPECT_TRUE(TakeErrors().empty());
    std::vector<QString> labels(MarginCount);
    labels[0] = QStringLiteral("11000 TWIPS :19,40 cm");
    labels[2] = QStringLiteral("1000 TWIPS :1,76 cm");
    // The damaged row: its message, elided to stay clear of the fields, whole as tooltip.
    const QString damage = QStringLiteral("\\paperh : '99999999999' n'est pas une valeur entière correcte");
    // How much of the message fits depends on the font, so the shown text is taken as it is for
    // the comparison of the whole list. Its tooltip, its beginning and its right edge are checked
    // on their own below.
    labels[1] = Current("paperh").text();
    EXPECT_EQ(CurrentLabels(), labels);
    EXPECT_EQ(Current("paperh").toolTip(), damage);
    EXPECT_TRUE(Current("paperh").text().startsWith(QStringLiteral("\\paperh : '9")))
        << Current("paperh").text().toStdString();
    // The label must end at x = 508 at the latest, which leaves a gap before x = 512.
    EXPECT_LE(Current("paperh").geometry().right(), 512 - 4);
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    // The damaged number stays as written; the others take their desired values.
    EXPECT_EQ(Applied("sortie.rtf"), "{\\rtf1\\paperw11906\\paperh99999999999\\margl1418 x}\r\n");

    // Opening a sound document again clears the message.
    Open(document);
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_TRUE(Current("paperh").toolTip().isEmpty());
}

TEST_F(CommandsTest, AValueOnlyInsideAnIgnorableDestinationIsMarkedUnused)
{
    const std::string source = folder / "destination.rtf";
    // In RTF, \* marks a destination that a reader may skip if it does not know it. \margr stands
    // only inside such a group, whereas \margl stands in the document itself.
    WriteBytes(source, "{\\rtf1{\\*\\pgdsctbl{\\margr2000}}\\margl1000 x}\r\n");
    Open(source);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Current("margl").text(), QStringLiteral("1000 TWIPS :1,76 cm"));
    EXPECT_TRUE(Current("margl").toolTip().isEmpty());
    // The mark is looked for in the tooltip, which holds the full text; the label itself is only
    // held to its right edge.
    EXPECT_EQ(Current("margr").toolTip(), QStringLiteral("2000 TWIPS :3,53 cm (inutilisé)"));
    EXPECT_LE(Current("margr").geometry().right(), 512 - 4);
}

TEST_F(CommandsTest, AFileThatIsNotRtfIsRefused)
{
    const std::string picture = folder / "photo.png";
    // The length is given because the data contains zero bytes, at the first of which a plain C
    // string would end. The 16 bytes are the 8 of the PNG signature, 4 of chunk length and the 4
    // letters IHDR.
    WriteBytes(picture, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Open(picture);
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"« photo.png » n'est pas un document RTF."});
    EXPECT_EQ(State(), QStringLiteral("Non chargé"));
    EXPECT_FALSE(Button("applyButton").isEnabled());

    // With a document open, the refusal keeps it, as a file that cannot be
    // loaded does: a copy is still the document's, with its values.
    Open(document);
    // Opening the picture a second time, now over an open document, must give exactly one message.
    Open(picture);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Applied("sortie.rtf"), kSmallDocumentWithDefaults);
    // The picture still has its 16 bytes, so the apply wrote to the new file and not to the
    // refused one.
    EXPECT_EQ(ReadBytes(picture).size(), 16u);
}

// Removes a file as soon as the label it watches changes size, which the
// open command makes happen after it loaded the file.
class RemoveOnResize : public QObject {
public:
    explicit RemoveOnResize(std::string path) : path_(std::move(path)) { }

protected:
    // Acts on the first resize only and passes the event on, so the label is resized as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !path_.empty()) {
            std::filesystem::remove(path_);
            // An empty path marks the work as done; later resizes then have no effect.
            path_.clear();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::string path_;
};

// Makes the file vanish between its loading and the query of its attributes. The document counts
// as opened, with its values and state, and only the file information is empty.
TEST_F(CommandsTest, AFileRemovedAfterLoadingFailsTheAttributeQuery)
{
    // Qt holds back the resize events of hidden widgets, so the filter would not fire in time
    // without a shown window.
    window->show();
    RemoveOnResize remover(document);
    Current("paperw").installEventFilter(&remover);
    Open(document);
    // Makes sure that the removal took place during the open; otherwise the checks below would
    // test an ordinary open.
    ASSERT_FALSE(std::filesystem::exists(document));
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"Erreur système.  Code : 2.\n" + SystemReason(ENOENT) + u"."});
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_EQ(SavedPath(), QStringLiteral("..."));
    EXPECT_EQ(FileInformation(), QString());
}

// A save that fails must leave the target as it was, leave nothing new beside it, and store no
// settings. The three targets fail for different reasons, two of which depend on file permissions.
TEST_F(CommandsTest, AFailedSaveLeavesTheOldFileAndWritesNoSettings)
{
    Open(document);
    // Open to everyone through mode 0777, so that the read-only file inside is the only obstacle;
    // the other folder, with 0555, can be entered but takes no new file.
    const std::string writable = folder / "ouvert";
    const std::string locked = folder / "verrouille";
    std::filesystem::create_directory(writable);
    std::filesystem::create_directory(locked);
    ::chmod(writable.c_str(), 0777);
    ::chmod(locked.c_str(), 0555);
    const std::string readOnly = writable + "/lecture.rtf";
    WriteBytes(readOnly, "ancien");
    ::chmod(readOnly.c_str(), 0444);

    const struct {
        const char* what;
        std::string target;
        bool exists;
        int errorNumber;
        // Set for the cases that rest on mode bits, which do not stop root. A path below a regular
        // file fails with ENOTDIR for any user.
        bool needsPermissions;
    } cases[] = {
        {"a path under a file", document + "/sortie.rtf", false, ENOTDIR, false},
        {"a read-only file", readOnly, true, EACCES, true},
        {"a folder that cannot be written", locked + "/sortie.rtf", false, EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Lives only around the apply; the checks after the block run as the original user
            // again.
            const Unprivileged unprivileged;
            if (c.needsPermissions && !unprivileged.active()) {
                ADD_FAILURE() << "cannot leave the root user here";
                // Leaving the round from inside the block still runs the destructor, so the user
                // is restored on this path too.
                continue;
            }
            // A target that exists brings up the replace question first; the Yes makes the command
            // go on to the failing write.
            Apply(c.target, c.exists ? std::optional(ConfirmAnswer::Yes) : std::nullopt);
        }
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{CannotCreate(c.target, c.errorNumber)});
        EXPECT_EQ(State(), QStringLiteral("Chargé"));
        EXPECT_EQ(SavedPath(), QStringLiteral("..."));
        EXPECT_FALSE(std::filesystem::exists(settingsPath));
    }
    EXPECT_EQ(ReadBytes(readOnly), "ancien");
    // Only lecture.rtf is in the folder, so no temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(writable), {}), 1);
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST_F(CommandsTest, AFileSizeLimitGivesTheWriteError)
{
    Open(document);
    const std::string output = folder / "sortie.rtf";
    {
        // The document is longer than 16 bytes, so the write fails partway with EFBIG. The limit
        // ends with the block, before anything else is written.
        const testing::FileSizeLimit limit(16);
        Apply(output);
    }
    EXPECT_EQ(TakeErrors(),
        std::vector<std::u16string>{
            u"Erreur d'écriture dans le flux : \"" + FromUtf8(output) + u"\". " + SystemReason(EFBIG) + u"."});
    // The part already written must not stay behind as a cut-off document.
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(CommandsTest, ASettingsFileThatCannotBeWrittenAfterTheSave)
{
    // A path below a regular file cannot be created, not even by root. The window is then started
    // again with this settings path.
    settingsPath = document + "/OSTREVITAVIREL.ini";
    StartWindow();
    Open(document);
    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"Impossible d'écrire dans " + FromUtf8(settingsPath) + u"."});
    EXPECT_EQ(ReadBytes(output), kSmallDocumentWithDefaults);
    // The copy was written, so the state reports it as saved although the settings could not be
    // stored.
    EXPECT_EQ(State(), QStringLiteral("Enregistré"));
    EXPECT_EQ(SavedPath(), QStringLiteral("Engr.:") + QString::fromStdString(output));
}

// Saves twice, with different values, from a document whose file is already gone. The second copy
// must start again from the text as opened, not from the first copy.
TEST_F(CommandsTest, EveryApplyWritesTheCurrentValuesIntoACopyOfTheOpenedDocument)
{
    Open(document);
    // The opened file is no longer needed.
    std::filesystem::remove(document);

    // A failed apply leaves no trace in the next one.
    const std::string obstacle = folder / "obstacle";
    WriteBytes(obstacle, "");
    // Fails because obstacle is a regular file and not a folder.
    Apply(obstacle + "/sortie.rtf");
    EXPECT_EQ(TakeErrors().size(), 1u);

    // Centimetres are turned into twips at 567 to the centimetre: 20 gives 11340 and 1 gives 567.
    // The second round has 30, which gives 17010, and 1,5, which gives 850.5 and is written as
    // 850.
    Cm("paperw").SetText(u"20");
    Cm("deftab").SetText(u"1");
    const std::string first = folder / "premier.rtf";
    Apply(first);
    Cm("paperw").SetText(u"30");
    Cm("deftab").SetText(u"1,5");
    const std::string second = folder / "second.rtf";
    Apply(second);
    // After a successful save the dialog proposes the file just saved, no longer the name made
    // from the document.
    EXPECT_EQ(dialogs.saveShown.back().fileName, FromUtf8(first));

    EXPECT_EQ(ReadBytes(first), "{\\rtf1\\ansi\\paperw11340\\margl1418\\margr1134\r\n\\deftab567 Bonjour\\par}\r\n");
    EXPECT_EQ(ReadBytes(second), "{\\rtf1\\ansi\\paperw17010\\margl1418\\margr1134\r\n\\deftab850 Bonjour\\par}\r\n");
    EXPECT_EQ(SavedPath(), QStringLiteral("Engr.:") + QString::fromStdString(second));
    EXPECT_EQ(StoredSettings()[0], u"17010");
    EXPECT_EQ(StoredSettings()[14], u"850");
    // The current values describe the opened document and do not follow the copies.
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, DesiredTextsReachTheDocumentAsPlainNumbers)
{
    Open(document);
    // An empty field keeps the document's value; a hexadecimal text is
    // written in decimal. The settings keep the texts.
    Twips("margl").SetText(u"");
    // $2D0 is 2 * 256 + 13 * 16 = 720, the number expected in the document. Calling the base class
    // sets the text without going through the field's own SetText.
    Twips("margr").QLineEdit::setText(QStringLiteral("$2D0"));  // as if typed, not yet settled
    EXPECT_EQ(
        Applied("sortie.rtf"), "{\\rtf1\\ansi\\paperw11906\\margl1800\\margr720\r\n\\deftab1134 Bonjour\\par}\r\n");
    // Index 2 is margl and index 3 is margr.
    EXPECT_EQ(StoredSettings()[2], u"");
    EXPECT_EQ(StoredSettings()[3], u"$2D0");
    EXPECT_TRUE(dialogs.errors.empty());
}

// Tries a fraction, a blank and a lone "$". The apply must report the text and stop before it asks
// for a file name.
TEST_F(CommandsTest, ADesiredTextThatIsNotAnIntegerStopsTheApplyBeforeTheSaveDialog)
{
    Open(document);
    for (const char16_t* text : {u"12.5", u" ", u"$"}) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        const std::u16string error = u"'" + std::u16string(text) + u"' n'est pas une valeur entière correcte.";
        // The message of the direct call lacks the full stop that the error dialog shows, so one
        // is added for the comparison. The text stays in the field all the same, as the apply
        // below reports it again.
        EXPECT_EQ(testing::MessageOf([&] { Twips("margb").SetText(text); }) + u".", error);
        Button("applyButton").click();
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{error});
    }
    EXPECT_TRUE(dialogs.saveShown.empty());
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

// Margins that leave no room for the text are refused before the save
// dialog: nothing is written, neither copy nor settings.
TEST_F(CommandsTest, APageThatCannotExistStopsTheApplyBeforeTheSaveDialog)
{
    // Keyboard focus and the Ctrl+S shortcut need an active window.
    ShowAndActivate();
    Open(document);
    // 6000 twips on each side make 12000, more than the 11906 of the paper. In the message's
    // centimetres, 10,58 + 10,58 = 21,16 against 21,00.
    for (const char* key : {"margl", "margr"}) {
        EditField& field = Twips(key);
        field.selectAll();
        QTest::keyClicks(&field, QStringLiteral("6000"));
        QTest::keyClick(&field, Qt::Key_Tab);
    }
    // Sent to whichever widget the last Tab reached, so the apply is started by its shortcut and
    // not by the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(TakeErrors(),
        std::vector<std::u16string>{u"La page ne peut pas exister : marge gauche 10,58 cm + marge droite 10,58 cm ≥ "
                                    u"largeur du papier 21,00 cm."});
    EXPECT_TRUE(dialogs.saveShown.empty());
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(CommandsTest, TheFileInformationInACommaAndAPointLocale)
{
    // A POSIX rule spelled out in full, which needs no time zone database: one hour ahead of UTC,
    // and summer time from the last Sunday of March to the last Sunday of October.
    const TimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string source = folder / "taille.rtf";
    // The text around the letters takes 9 bytes, "{\rtf1 " with 7 and "}\n" with 2, so the file
    // has 45678 bytes. Divided by 1024 that is 44.607, shown as 44,61.
    WriteBytes(source, "{\\rtf1 " + std::string(45678 - 9, 'a') + "}\n");
    // Last written 2 January 2024 08:00:00 in Paris; last read in the future,
    // which reading the file again leaves alone under relatime.
    const timespec times[2] = {{3928773599, 750'000'000}, {1704178800, 0}};
    // The first entry is the access time, the second the modification time. The access time
    // carries 750 ms, which must be cut off: rounded up, it would show as midnight on 1 July.
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    const struct {
        RegionalSettings regional;
        const char* birth;  // the pattern of the creation time: now
        QStringList rest;
    } cases[] = {
        {CommaLocale(), R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)",
            {QStringLiteral("Modifié :"), QStringLiteral("02/01/2024 08:00:00"), QStringLiteral("Accès :"),
                QStringLiteral("30/06/2094 23:59:59"), QStringLiteral("Taille :"), QStringLiteral("44,61 ko")}},
        {PointLocale(), R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)",
            {QStringLiteral("Modifié :"), QStringLiteral("02.01.2024 08:00:00"), QStringLiteral("Accès :"),
                QStringLiteral("30.06.2094 23:59:59"), QStringLiteral("Taille :"), QStringLiteral("44.61 ko")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest.last().toStdString());
        StartWindow(c.regional);
        Open(source);
        const QStringList lines = FileInformation().split(QStringLiteral("\r\n"));
        // An assertion, because the lines are indexed below.
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(Label("fileInfoLabel").Lines(), lines);  // each on its own row
        EXPECT_EQ(lines[0], QStringLiteral("Créé :"));
        // The creation time cannot be set by utimensat, so only its form is checked.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(c.birth))).match(lines[1]).hasMatch())
            << lines[1].toStdString();
        // Skips the heading and the value of the creation time, checked above.
        EXPECT_EQ(lines.mid(2), c.rest);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ACloseRequestedDuringAnApplyWaitsForItsEnd)
{
    window->show();
    Open(document);
    // Runs while the save dialog is up, in the middle of the apply. The close asked for there must
    // not hide the window yet; it takes effect once the copy and the settings are written, as the
    // last checks show.
    dialogs.duringSave = [this] {
        window->RequestClose();
        EXPECT_TRUE(window->isVisible());
    };
    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_EQ(ReadBytes(output), kSmallDocumentWithDefaults);
    EXPECT_EQ(StoredSettings(), DesiredTwips());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.errors.empty());
}

// Opening a document as the command line or a drop asks: as through "...".
TEST_F(CommandsTest, OpeningFromTheCommandLine)
{
    const std::string bad = folder / "photo.png";
    WriteBytes(bad, "\x89PNG\r\n");
    const struct {
        std::string path;
        std::vector<std::u16string> errors;
        QString state;
    } cases[] = {
        {document, {}, QStringLiteral("Chargé")},
        {bad, {u"« photo.png » n'est pas un document RTF."}, QStringLiteral("Non chargé")},
        {folder / "absent.rtf", {CannotOpen(folder / "absent.rtf", ENOENT)}, QStringLiteral("Non chargé")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new window for each case, so that no document of an earlier one is left in it.
        StartWindow();
        window->OpenDocument(QString::fromStdString(c.path));
        EXPECT_EQ(TakeErrors(), c.errors);
        // A file that is not opened is not shown as the document.
        EXPECT_EQ(PathField().Text(), c.errors.empty() ? FromUtf8(c.path) : u"");
        EXPECT_EQ(State(), c.state);
        // The open dialog offers the same name next.
        Open(std::nullopt);
        // The name is remembered even when the open failed, as two of the cases do.
        EXPECT_EQ(dialogs.openShown.back().fileName, FromUtf8(c.path));
    }
    // The last case failed in a fresh window, so the labels still hold their initial text.
    EXPECT_EQ(CurrentLabels(), std::vector<QString>(MarginCount, QStringLiteral("...")));
    // The window stays usable: "..." opens the good one.
    Open(document);
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ANameThatIsNotUtf8OpensByItsBytesAndShowsAsFileManagersShowIt)
{
    // "latin-1 é" as a Latin-1 system names it: the byte E9 is no UTF-8.
    const std::string latin1 = folder / "lat\xE9.rtf";
    WriteBytes(latin1, kSmallDocument);
    // Handed over as bytes: a conversion to QString would replace the E9 and the file would no
    // longer be found.
    window->OpenDocument(latin1);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    // The byte that cannot be decoded is shown as U+FFFD, while the file is still opened by its
    // real name.
    EXPECT_EQ(PathField().Text(), FromUtf8(folder / "lat") + u"\uFFFD.rtf");
    EXPECT_NE(Label("fileInfoLabel").text().indexOf(QStringLiteral("Taille :")), -1);

    // Another name whose U+FFFD is written in UTF-8 is another file.
    window->OpenDocument(folder / "lat\xEF\xBF\xBD.rtf");
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{CannotOpen(folder / "lat\xEF\xBF\xBD.rtf", ENOENT)});
}

TEST_F(CommandsTest, ThePagePreviewFollowsTheTypedValuesAndTheOpenedDocument)
{
    // The reference is used to the end of the test, so the window must not be started again in
    // between.
    const PagePreview& preview = *Find<PagePreview>(QStringLiteral("pagePreview"));
    // The settled defaults; the section's size and margins stand for the page.
    EXPECT_EQ(preview.ShownPage(), (LaidOutPage{{11906, 16838}, 1418, 1134, 851, 794, 28, 400}));
    EXPECT_EQ(preview.CurrentPage(), std::nullopt);

    window->show();
    QApplication::setActiveWindow(window.get());
    // The fields are given the focus below, which takes effect only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Followed at each key, before anything settles, in either unit.
    EditField& leftCm = Cm("marglsxn");
    leftCm.setFocus(Qt::MouseFocusReason);
    leftCm.selectAll();
    QTest::keyClicks(&leftCm, QStringLiteral("3"));
    // 3 cm at 567 twips each. The preview has changed although the field has not lost the focus.
    EXPECT_EQ(preview.ShownPage().left, 1701);
    EditField& width = Twips("pgwsxn");
    width.setFocus(Qt::MouseFocusReason);
    // Lets the work queued by the change of focus finish before the text is selected and replaced.
    FinishPendingWork();
    width.selectAll();
    QTest::keyClicks(&width, QStringLiteral("1500"));
    // The side margins are now 1701 + 1134 = 2835 twips, more than the 1500 of the paper.
    EXPECT_EQ(preview.ShownPage().size.width, 1500);
    EXPECT_FALSE(preview.ShowsPossiblePage());  // margins wider than the paper
    // Turns 1500 into 150, which the two zeros then make 15000, wide enough for the margins again.
    QTest::keyClick(&width, Qt::Key_Backspace);
    QTest::keyClicks(&width, QStringLiteral("00"));
    EXPECT_EQ(preview.ShownPage().size.width, 15000);
    EXPECT_TRUE(preview.ShowsPossiblePage());
    width.SetText(u"11906");

    // The document writes the paper width and the side margins, no section:
    // its page behind, and the copy's in front, with the desired values
    // where the document has a number to replace.
    Open(document);
    // The document gives the width of 12240 and the side margins of 1800; the height, the other
    // margins and the header and footer distances are not in it and get the values used for
    // missing ones.
    EXPECT_EQ(preview.CurrentPage(), (LaidOutPage{{12240, 15840}, 1800, 1800, 1440, 1440, 720, 720}));
    // Only the width and the side margins take the desired values, since those are the numbers an
    // apply would replace; the height stays 15840 and not the desired 16838.
    EXPECT_EQ(preview.ShownPage(), (LaidOutPage{{11906, 15840}, 1418, 1134, 1440, 1440, 720, 720}));
    EditField& left = Twips("margl");
    left.setFocus(Qt::MouseFocusReason);
    FinishPendingWork();
    left.selectAll();
    QTest::keyClicks(&left, QStringLiteral("2000"));
    EXPECT_EQ(preview.ShownPage().left, 2000);

    // A damaged value and a missing one are laid out as readers do (US
    // Letter, 1440 twips margins); a file that cannot be loaded leaves no
    // document values to show, the document's staying.
    const std::string bad = folder / "illisible.rtf";
    WriteBytes(bad, "{\\rtf1\\paperw11000\\paperh99999999999 x}\r\n");
    Open(bad);
    EXPECT_EQ(preview.CurrentPage(), (LaidOutPage{{11000, 15840}, 1440, 1440, 1440, 1440, 720, 720}));
    Open(folder / "absent.rtf");
    // The same page as before the failed open: the previous document is still the one shown.
    EXPECT_EQ(preview.CurrentPage(), (LaidOutPage{{11000, 15840}, 1440, 1440, 1440, 1440, 720, 720}));
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// Adds file drops to the command tests, by sending Qt's drag and drop events directly to a widget.
class DropTest : public CommandsTest {
protected:
    // Drags the URLs over the window and drops them; true when accepted.
    bool Drop(const QList<QUrl>& urls, QWidget* target = nullptr)
    {
        // Without a target the drop goes to the window itself; a test can name a field instead.
        if (!target)
            target = window.get();
        // Offers the URLs and, as plain text, the first of them. A line edit accepts dropped text,
        // so a field that took the drop itself would show it in its content.
        QMimeData data;
        data.setUrls(urls);
        if (!urls.isEmpty())
            data.setText(urls.constFirst().toString());
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool entered = enter.isAccepted();
        // Sent even when the enter event was refused, so that the drop has to refuse on its own;
        // both answers are compared below.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Lets queued work finish, so that the caller sees the result of the drop.
        FinishPendingWork();
        EXPECT_EQ(drop.isAccepted(), entered);
        return entered;
    }
};

TEST_F(DropTest, AnRtfFileOpensAsThroughTheOpenDialog)
{
    window->show();
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(document))}));
    EXPECT_EQ(PathField().Text(), FromUtf8(document));
    EXPECT_EQ(CurrentLabels(), kSmallDocumentLabels);
    EXPECT_EQ(State(), QStringLiteral("Chargé"));
    // The file opens directly, without the open dialog.
    EXPECT_TRUE(dialogs.openShown.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(DropTest, TheFirstOfSeveralFilesAnywhereOnTheWindowWithAnyCase)
{
    window->show();
    // The extension is in capitals and must be recognised all the same.
    const std::string upper = folder / "AUTRE.RTF";
    WriteBytes(upper, "{\\rtf1\\paperh15840 x}\r\n");
    // Dropped on a field, the file still goes to the window, not into the field.
    EXPECT_TRUE(Drop(
        {QUrl::fromLocalFile(QString::fromStdString(upper)), QUrl::fromLocalFile(QString::fromStdString(document))},
        &Twips("paperw")));
    // The first URL decides; the second file, a valid document too, is left alone.
    EXPECT_EQ(PathField().Text(), FromUtf8(upper));
    EXPECT_EQ(Current("paperh").text(), QStringLiteral("15840 TWIPS :27,94 cm"));
    // The field under the drop keeps its value: no text was inserted into it.
    EXPECT_EQ(Twips("paperw").Text(), u"11906");
}

TEST_F(DropTest, AMissingRtfFileGivesTheOpenError)
{
    const std::string missing = folder / "absent.rtf";
    // The drop is accepted although the file does not exist; the failure comes from the open, with
    // its usual message.
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(missing))}));
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{CannotOpen(missing, ENOENT)});
    EXPECT_EQ(PathField().Text(), u"");
}

TEST_F(DropTest, AnythingElseIsRefusedWithoutAMessage)
{
    window->show();
    const std::string text = folder / "notes.txt";
    // The content is RTF, so this file is refused for its name alone.
    WriteBytes(text, "{\\rtf1\\paperw1 x}\r\n");
    const std::string folderNamedRtf = folder / "dossier.rtf";
    std::filesystem::create_directory(folderNamedRtf);
    // Besides the text file alone, the list has one followed by a valid document, which does not
    // make up for the first; then a folder with the right extension, a URL that is not a local
    // file, and a drop without URLs.
    const QList<QList<QUrl>> refused = {
        {QUrl::fromLocalFile(QString::fromStdString(text))},
        {QUrl::fromLocalFile(QString::fromStdString(text)), QUrl::fromLocalFile(QString::fromStdString(document))},
        {QUrl::fromLocalFile(QString::fromStdString(folderNamedRtf))},
        {QUrl(QStringLiteral("https://example.org/modele.rtf"))},
        {},
    };
    for (const QList<QUrl>& urls : refused) {
        SCOPED_TRACE(urls.isEmpty() ? std::string("no file") : urls.constFirst().toString().toStdString());
        EXPECT_FALSE(Drop(urls));
    }
    EXPECT_EQ(PathField().Text(), u"");
    EXPECT_EQ(State(), QStringLiteral("Non chargé"));
    // A refusal is silent: the drop is just not accepted, and no error dialog appears.
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tavirel
