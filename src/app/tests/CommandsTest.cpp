// The open and apply commands and the file information panel, through the
// real window on Qt's offscreen platform, with scripted dialogs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "app/tests/QtPrinters.h"
#include "app/tests/ScriptedDialogs.h"
#include "convert/Utf.h"
#include "engine/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::WriteBytes;

RegionalSettings CommaLocale() { return {NumberFormat::Comma(), u'/', u':'}; }

RegionalSettings PointLocale() { return {NumberFormat::Point(), u'.', u':'}; }

// Four of the keywords, on CR LF lines as the tool writes them.
const std::string SmallDocument = "{\\rtf1\\ansi\\paperw12240\\margl1800\\margr1800\r\n\\deftab720 Bonjour\\par}\r\n";
// The same with the built-in desired values.
const std::string SmallDocumentWithDefaults =
    "{\\rtf1\\ansi\\paperw11907\\margl1417\\margr1134\r\n\\deftab1134 Bonjour\\par}\r\n";

// What the fifteen current labels show after opening SmallDocument.
const std::vector<QString> SmallDocumentLabels = {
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
};

// Goes from left to right and resumes after the inserted text, so that a replacement holding the
// searched text, such as CR LF for LF, is not found again and the loop ends. The searched text
// must not be empty: an empty text is found everywhere.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
}

std::u16string CannotCreate(const std::string& path, int errorNumber)
{
    return u"Impossible de créer le fichier \"" + FromUtf8(path) + u"\". " + SystemErrorText(errorNumber) + u".";
}

// The effective user becomes nobody for the scope when the tests run as root,
// for whom file permissions do not apply; glibc changes every thread.
class Unprivileged {
public:
    Unprivileged()
    {
        // An ordinary user is already subject to permissions, so nothing is changed and the
        // destructor has nothing to undo.
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        // The group goes first: once the effective user is no longer root, changing the group
        // would be refused. If either call fails, active() stays false and the test can say so.
        if (::setegid(65534) != 0)
            return;
        if (::seteuid(65534) != 0) {
            [[maybe_unused]] const int restored = ::setegid(0);
            return;
        }
        active_ = dropped_ = true;
    }
    ~Unprivileged()
    {
        // The reverse order: the user becomes root again first, since only root may take the group
        // back.
        if (dropped_) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Whether permissions now apply.
    bool active() const { return active_; }

private:
    bool active_ = false;
    // Set only when the identifiers were really changed; active_ alone is also true for an
    // ordinary user.
    bool dropped_ = false;
};

// Sets TZ for the scope.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        // Copied at once, because setenv may invalidate the text getenv points to.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", zone, 1);
    }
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
    // Empty when TZ was not set at all, which the destructor restores by removing it; an empty
    // value would be another setting.
    std::optional<std::string> saved_;
};

// Gives each test a temporary folder with one small document, scripted dialogs and a real window
// wired to both. Answers are queued before a click, because the dialogs run inside it, and the
// tests then compare labels, files and recorded dialogs. The order of the members matters: the two
// paths are built from folder, and the window, declared after folder and dialogs, is destroyed
// before them.
class CommandsTest : public ::testing::Test {
protected:
    TempDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::string settingsPath = folder / "OSTREVITAVIREL.ini";
    std::string document = folder / "modele.rtf";

    void SetUp() override
    {
        WriteBytes(document, SmallDocument);
        StartWindow();
    }

    // Can be called again to replace the window, for instance after changing settingsPath, since a
    // window keeps the path it was built with. The new window is built before the old one is
    // destroyed.
    void StartWindow(RegionalSettings regional = CommaLocale())
    {
        FormOptions options(dialogs);
        // Captured by value: the window may call this after StartWindow has returned.
        options.regionalSettings = [regional] { return regional; };
        options.settingsPath = settingsPath;
        form = std::make_unique<TForm1>(options);
    }

    static std::optional<std::u16string> Answer(const std::optional<std::string>& path)
    {
        return path ? std::optional(FromUtf8(*path)) : std::nullopt;
    }

    // Clicks "..." with the open dialog answering path, or cancelled.
    void Open(const std::optional<std::string>& path)
    {
        dialogs.openAnswers.push_back(Answer(path));
        form->Button3->click();
    }

    // Clicks "Appliquer" with the save dialog answering path, or cancelled,
    // and the replace question answered when one is expected.
    void Apply(const std::optional<std::string>& path, std::optional<ConfirmAnswer> answer = std::nullopt)
    {
        // Expects the save dialog to open: where an apply must stop before it, the tests click
        // Button1 directly, so that no answer stays queued.
        dialogs.saveAnswers.push_back(Answer(path));
        if (answer)
            dialogs.confirmAnswers.push_back(*answer);
        form->Button1->click();
        // An answer left over means that the question never came up. It is dropped so that it
        // cannot answer the question of a later apply.
        EXPECT_TRUE(dialogs.confirmAnswers.empty()) << "the replace question was not asked";
        dialogs.confirmAnswers.clear();
    }

    // Empties the list as it reads it, so a later check sees only the errors raised since.
    std::vector<std::u16string> TakeErrors() { return std::exchange(dialogs.errors, {}); }

    std::vector<QString> CurrentLabels() const
    {
        std::vector<QString> texts;
        // Rows are numbered from 1 while the returned list starts at 0: element 0 is the label of
        // row 1, paperw.
        for (const KeywordRow& keyword : KeywordRows)
            texts.push_back(form->CurrentLabel(keyword.index).text());
        return texts;
    }

    std::vector<std::u16string> Tokens() const
    {
        return {form->FoundTokens.tokens.begin(), form->FoundTokens.tokens.end()};
    }

    std::vector<std::u16string> FieldTexts() const
    {
        std::vector<std::u16string> texts;
        for (const KeywordRow& keyword : KeywordRows)
            texts.push_back(form->TwipsField(keyword.index).Text());
        return texts;
    }

    // The fifteen values of the settings file.
    std::vector<std::u16string> StoredSettings() const
    {
        // Reads the file afresh at each call. The default text tells a missing key from one stored
        // empty, which an empty desired value produces.
        const IniFile file(settingsPath);
        std::vector<std::u16string> values;
        for (const KeywordRow& keyword : KeywordRows)
            values.push_back(file.ReadString(SettingsSection, keyword.field, u"(absent)"));
        return values;
    }

    // Replaces the whole text of a field in one user edit, as a paste does.
    static void Paste(EditField& field, const QString& text)
    {
        // The insertion first deletes the selection, so an empty text clears the field.
        field.selectAll();
        field.insert(text);
    }
};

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
    EXPECT_EQ(form->Edit1->Text(), FromUtf8(source));
    const QString inch = QStringLiteral("1440 TWIPS :2,54 cm");
    const QString half = QStringLiteral("720 TWIPS :1,27 cm");
    // At 567 twips a centimetre, 11905 is 20,996 and shows as 21,00; 15307 is 26,996 and shows as
    // 27,00.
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
    };
    EXPECT_EQ(CurrentLabels(), opened);
    EXPECT_EQ(form->FoundTokens[1], u"\\paperw11905");
    EXPECT_EQ(form->FoundTokens[15], u"\\deftab1134");
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("..."));
    const QString information = form->Label85->text();
    EXPECT_EQ(form->Label85->Lines().size(), 8);
    EXPECT_TRUE(information.endsWith(QStringLiteral("\r\nTaille :\r\n1,52 ko"))) << information.toStdString();
    const std::u16string loaded = form->DocumentLines->Text();

    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    ASSERT_EQ(dialogs.saveShown.size(), 1u);
    EXPECT_EQ(dialogs.saveShown[0].title, u"Enregistrer modèle");
    EXPECT_EQ(dialogs.saveShown[0].filter, u"Fichier RTF|*.rtf");
    EXPECT_EQ(dialogs.saveShown[0].defaultExtension, u"rtf");
    EXPECT_EQ(dialogs.saveShown[0].fileName, u"");

    // Every line ends with CR LF, and each keyword carries its desired value.
    std::string expected = ReadBytes(source);
    // Holds only for a sample whose lines end in a bare LF; a CR LF would gain a second CR.
    ReplaceAll(expected, "\n", "\r\n");
    // Fourteen of the fifteen keywords: deftab is missing because the sample already has the
    // desired 1134. The order is free, as margl1440 does not occur within marglsxn1440.
    const std::pair<const char*, const char*> rewrites[] = {
        {"\\paperw11905", "\\paperw11907"},
        {"\\paperh15307", "\\paperh16840"},
        {"\\margl1440", "\\margl1417"},
        {"\\margr1440", "\\margr1134"},
        {"\\margt1440", "\\margt850"},
        {"\\margb1440", "\\margb794"},
        {"\\headery720", "\\headery28"},
        {"\\footery720", "\\footery402"},
        {"\\pgwsxn11905", "\\pgwsxn11907"},
        {"\\pghsxn15307", "\\pghsxn16840"},
        {"\\marglsxn1440", "\\marglsxn1417"},
        {"\\margtsxn1440", "\\margtsxn850"},
        {"\\margrsxn1440", "\\margrsxn1134"},
        {"\\margbsxn1440", "\\margbsxn794"},
    };
    for (const auto& [from, to] : rewrites)
        ReplaceAll(expected, from, to);
    EXPECT_EQ(ReadBytes(output), expected);

    EXPECT_EQ(form->Label83->text(), QStringLiteral("Enregistré"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("Engr.:") + QString::fromStdString(output));
    EXPECT_EQ(StoredSettings(), FieldTexts());
    // The window still describes the document as it was opened.
    EXPECT_EQ(CurrentLabels(), opened);
    EXPECT_EQ(form->FoundTokens[1], u"\\paperw11905");
    EXPECT_EQ(form->DocumentLines->Text(), loaded);
    EXPECT_EQ(form->Edit1->Text(), FromUtf8(source));
    EXPECT_EQ(form->Label85->text(), information);
}

TEST_F(CommandsTest, TheReplaceQuestionAndEachAnswer)
{
    Open(document);
    // Replacing the opened document itself, after the question.
    for (const ConfirmAnswer answer : {ConfirmAnswer::No, ConfirmAnswer::Other, ConfirmAnswer::Yes}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // Yes comes last, since it alone changes the document that the other two answers must
        // leave untouched. The list is cleared so that each round counts its own question.
        dialogs.questions.clear();
        Apply(document, answer);
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0].caption, u"Confirmer");
        EXPECT_EQ(dialogs.questions[0].message, u"Voulez-vous remplacer modele.rtf?");
        if (answer != ConfirmAnswer::Yes) {
            EXPECT_EQ(ReadBytes(document), SmallDocument);
            EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
            EXPECT_EQ(form->Label84->text(), QStringLiteral("..."));
            EXPECT_FALSE(std::filesystem::exists(settingsPath));
        }
    }
    EXPECT_EQ(ReadBytes(document), SmallDocumentWithDefaults);
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Enregistré"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("Engr.:") + QString::fromStdString(document));
    EXPECT_EQ(StoredSettings(), FieldTexts());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, CancellingEitherDialogChangesNothing)
{
    Open(std::nullopt);
    EXPECT_EQ(form->Edit1->Text(), u"");
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Non chargé"));
    EXPECT_EQ(form->Label85->text(), QStringLiteral("..."));
    EXPECT_EQ(form->OpenDialog1.fileName, u"");

    Open(document);
    const QString information = form->Label85->text();
    Open(std::nullopt);
    EXPECT_EQ(dialogs.openShown.back().fileName, FromUtf8(document));  // the last name chosen
    EXPECT_EQ(form->OpenDialog1.fileName, FromUtf8(document));
    EXPECT_EQ(CurrentLabels(), SmallDocumentLabels);
    EXPECT_EQ(form->FoundTokens[1], u"\\paperw12240");
    EXPECT_EQ(form->Label85->text(), information);

    Apply(std::nullopt);
    EXPECT_EQ(form->SaveDialog1.fileName, u"");
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("..."));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
    // Only the document is left in the folder: neither settings nor a temporary file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ApplyingWithNoTextShowsNothing)
{
    // Before any document: no dialog at all (an unexpected one fails the test).
    form->Button1->click();

    // A second document without any keyword leaves no token of the first.
    Open(document);
    const std::string empty = folder / "vide.rtf";
    WriteBytes(empty, "");
    Open(empty);
    // Empty texts, not the dots shown before any document: the rows were visited and found no
    // keyword.
    EXPECT_EQ(CurrentLabels(), std::vector<QString>(RowCount));
    EXPECT_EQ(Tokens(), std::vector<std::u16string>(RowCount));
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
    EXPECT_TRUE(form->Label85->text().endsWith(QStringLiteral("Taille :\r\n0,00 ko")));
    // The loaded text is empty, so the command ends before its save dialog.
    form->Button1->click();
    EXPECT_TRUE(dialogs.saveShown.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, AFileThatCannotBeLoadedKeepsTheBufferAndTheLabels)
{
    const std::string undecodable = folder / "casse.rtf";
    // The byte order mark announces UTF-8, in which the byte FF cannot occur, so it is the
    // decoding that fails.
    WriteBytes(undecodable, "\xEF\xBB\xBF{\\rtf1 \xFF}");
    const struct {
        std::string path;
        std::u16string error;
    } cases[] = {
        {folder / "absent.rtf",
            u"Impossible d'ouvrir le fichier \"" + FromUtf8(folder / "absent.rtf") + u"\". " + SystemErrorText(ENOENT) +
                u"."},
        {undecodable, u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts again from a good document, so that what survives the failure can be
        // told from the starting texts.
        Open(document);
        const std::u16string loaded = form->DocumentLines->Text();
        const QString information = form->Label85->text();

        Open(c.path);
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{c.error});
        EXPECT_EQ(form->Edit1->Text(), FromUtf8(c.path));
        // The path and the tokens have changed by the time the load fails; the text, the current
        // labels and the information have not.
        EXPECT_EQ(Tokens(), std::vector<std::u16string>(RowCount));
        EXPECT_EQ(form->DocumentLines->Text(), loaded);
        EXPECT_EQ(CurrentLabels(), SmallDocumentLabels);
        EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
        EXPECT_EQ(form->Label85->text(), information);
    }
}

TEST_F(CommandsTest, AnUnreadableValueStopsTheOpenAtItsRow)
{
    const std::string source = folder / "illisible.rtf";
    // The paperh number does not fit 32 bits. The rows are handled in order, so paperw is
    // complete, paperh raises, and margl is not reached although it is readable.
    WriteBytes(source, "{\\rtf1\\paperw11000\\paperh99999999999\\margl1000 x}\r\n");
    Open(source);
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"'99999999999' n'est pas une valeur entière correcte."});
    std::vector<QString> labels(RowCount, QStringLiteral("..."));
    labels[0] = QStringLiteral("11000 TWIPS :19,40 cm");
    EXPECT_EQ(CurrentLabels(), labels);
    std::vector<std::u16string> tokens(RowCount);
    tokens[0] = u"\\paperw11000";
    EXPECT_EQ(Tokens(), tokens);
    EXPECT_EQ(form->DocumentLines->Text(), FromUtf8(ReadBytes(source)));
    EXPECT_EQ(form->Edit1->Text(), FromUtf8(source));
    // The status is set after the rows, so it stays unchanged although the text is already in the
    // buffer.
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Non chargé"));
    EXPECT_EQ(form->Label85->text(), QStringLiteral("..."));
}

// Removes a file as soon as the label it watches changes size, which the
// open command makes happen after it loaded the file.
class RemoveOnResize : public QObject {
public:
    explicit RemoveOnResize(std::string path) : path_(std::move(path)) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The label may be resized more than once; the emptied path makes the removal happen a
        // single time.
        if (event->type() == QEvent::Resize && !path_.empty()) {
            std::filesystem::remove(path_);
            path_.clear();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::string path_;
};

TEST_F(CommandsTest, AFileRemovedAfterLoadingFailsTheAttributeQuery)
{
    // The window must be visible: Qt holds back the resize events of a hidden widget until it is
    // shown.
    form->show();
    RemoveOnResize remover(document);
    // Row 1 grows from the dots to its twips and centimetres, which happens after the load and
    // before the file's attributes are asked for.
    form->CurrentLabel(1).installEventFilter(&remover);
    Open(document);
    ASSERT_FALSE(std::filesystem::exists(document));
    EXPECT_EQ(
        TakeErrors(), std::vector<std::u16string>{u"Erreur système.  Code : 2.\n" + SystemErrorText(ENOENT) + u"."});
    EXPECT_EQ(CurrentLabels(), SmallDocumentLabels);
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("..."));
    // The panel is emptied before the query, so a failure leaves it blank rather than showing an
    // earlier file.
    EXPECT_EQ(form->Label85->text(), QString());
}

TEST_F(CommandsTest, AFailedSaveLeavesTheOldFileAndWritesNoSettings)
{
    Open(document);
    // One folder accepts new files but holds a read-only one, the other accepts none. The modes
    // are set with chmod because the umask narrows those of new folders.
    const std::string writable = folder / "ouvert";
    const std::string locked = folder / "verrouille";
    std::filesystem::create_directory(writable);
    std::filesystem::create_directory(locked);
    ::chmod(writable.c_str(), 0777);
    ::chmod(locked.c_str(), 0555);
    // Putting a new file in its place by a rename would need only the folder's permission, so the
    // refusal has to follow from the mode of the file itself.
    const std::string readOnly = writable + "/lecture.rtf";
    WriteBytes(readOnly, "ancien");
    ::chmod(readOnly.c_str(), 0444);

    const struct {
        const char* what;
        std::string target;
        bool exists;
        int errorNumber;
        bool needsPermissions;
    } cases[] = {
        {"a path under a file", document + "/sortie.rtf", false, ENOTDIR, false},
        {"a read-only file", readOnly, true, EACCES, true},
        {"a folder that cannot be written", locked + "/sortie.rtf", false, EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Lives in its own block so that the user is restored before the checks below read the
            // folders.
            const Unprivileged unprivileged;
            // The first case needs no permissions: a path under a regular file fails with ENOTDIR
            // even for root.
            if (c.needsPermissions && !unprivileged.active()) {
                ADD_FAILURE() << "cannot leave the root user here";
                continue;
            }
            // The question is asked only for a target that exists, before the write is attempted.
            Apply(c.target, c.exists ? std::optional(ConfirmAnswer::Yes) : std::nullopt);
        }
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{CannotCreate(c.target, c.errorNumber)});
        EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
        EXPECT_EQ(form->Label84->text(), QStringLiteral("..."));
        EXPECT_FALSE(std::filesystem::exists(settingsPath));
    }
    EXPECT_EQ(ReadBytes(readOnly), "ancien");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(writable), {}), 1);
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST_F(CommandsTest, ASettingsFileThatCannotBeWrittenAfterTheSave)
{
    // A path under a regular file cannot be created by any user, root included.
    settingsPath = document + "/OSTREVITAVIREL.ini";
    StartWindow();
    Open(document);
    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"Impossible d'écrire dans " + FromUtf8(settingsPath) + u"."});
    EXPECT_EQ(ReadBytes(output), SmallDocumentWithDefaults);
    // The document is written and reported before the settings are tried, so their failure does
    // not undo the save.
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Enregistré"));
    EXPECT_EQ(form->Label84->text(), QStringLiteral("Engr.:") + QString::fromStdString(output));
}

TEST_F(CommandsTest, EveryApplyWritesTheCurrentValuesIntoACopyOfTheOpenedDocument)
{
    Open(document);
    const std::u16string loaded = form->DocumentLines->Text();
    // The opened file is no longer needed.
    std::filesystem::remove(document);

    // A failed apply leaves no trace in the next one.
    const std::string obstacle = folder / "obstacle";
    WriteBytes(obstacle, "");
    Apply(obstacle + "/sortie.rtf");
    EXPECT_EQ(TakeErrors().size(), 1u);

    Paste(form->CmField(1), QStringLiteral("2"));
    Paste(form->CmField(15), QStringLiteral("1"));
    const std::string first = folder / "premier.rtf";
    Apply(first);
    Paste(form->CmField(1), QStringLiteral("3"));
    // 1,5 cm is 850,5 twips, and the fraction is dropped: the document gets 850.
    Paste(form->CmField(15), QStringLiteral("1,5"));
    const std::string second = folder / "second.rtf";
    Apply(second);
    EXPECT_EQ(dialogs.saveShown.back().fileName, FromUtf8(first));

    EXPECT_EQ(ReadBytes(first), "{\\rtf1\\ansi\\paperw1134\\margl1417\\margr1134\r\n\\deftab567 Bonjour\\par}\r\n");
    EXPECT_EQ(ReadBytes(second), "{\\rtf1\\ansi\\paperw1701\\margl1417\\margr1134\r\n\\deftab850 Bonjour\\par}\r\n");
    EXPECT_EQ(form->Label84->text(), QStringLiteral("Engr.:") + QString::fromStdString(second));
    // Element 0 is row 1 and element 14 is row 15; the settings keep the values of the last apply.
    EXPECT_EQ(StoredSettings()[0], u"1701");
    EXPECT_EQ(StoredSettings()[14], u"850");
    // Unchanged by either apply, since the rewriting is done on a copy.
    EXPECT_EQ(form->DocumentLines->Text(), loaded);
    EXPECT_EQ(CurrentLabels(), SmallDocumentLabels);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, DesiredTextsReachTheDocumentAsPlainNumbers)
{
    Open(document);
    // An empty field keeps the document's value; a hexadecimal text is
    // written in decimal. The settings keep the texts as they are.
    Paste(form->TwipsField(3), {});
    Paste(form->TwipsField(4), QStringLiteral("720"));
    // Hexadecimal 2D0 is 2 × 256 + 13 × 16 = 720, the value already there. The centimetres
    // therefore do not change and nothing rewrites the typed text, which the next line makes sure
    // of.
    Paste(form->TwipsField(4), QStringLiteral("$2D0"));  // its centimetre text is already 1,27
    ASSERT_EQ(form->TwipsField(4).Text(), u"$2D0");
    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_EQ(ReadBytes(output), "{\\rtf1\\ansi\\paperw11907\\margl1800\\margr720\r\n\\deftab1134 Bonjour\\par}\r\n");
    EXPECT_EQ(StoredSettings()[2], u"");
    EXPECT_EQ(StoredSettings()[3], u"$2D0");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ADesiredTextThatIsNotAnIntegerStopsTheApplyBeforeTheSaveDialog)
{
    Open(document);
    // A decimal number, a blank and a hexadecimal sign without digits. Unlike an empty field, a
    // blank is not taken as no value.
    for (const char* text : {"12.5", " ", "$"}) {
        SCOPED_TRACE(text);
        Paste(form->TwipsField(6), QString::fromLatin1(text));
        const std::u16string error = u"'" + FromUtf8(text) + u"' n'est pas une valeur entière correcte.";
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{error});  // shown as it was typed
        // The typed text stays in the field, so the apply raises the same error again.
        form->Button1->click();
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{error});
    }
    EXPECT_TRUE(dialogs.saveShown.empty());
    EXPECT_EQ(form->Label83->text(), QStringLiteral("Chargé"));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(CommandsTest, TheFileInformationInACommaAndAPointLocale)
{
    // A POSIX zone rule, which needs no zone files: UTC+1 in winter, UTC+2 from the last Sunday of
    // March to the last Sunday of October.
    const TimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::string source = folder / "taille.rtf";
    // The opening is 7 bytes and the end 2, hence the 9: the file has exactly 45678 bytes, and
    // 45678 / 1024 is 44,607, shown as 44,61.
    WriteBytes(source, "{\\rtf1 " + std::string(45678 - 9, 'a') + "}\n");
    // Last written 2 January 2024 08:00:00 in Paris; last read in the future,
    // which reading the file again leaves alone under relatime.
    const timespec times[2] = {{3928773599, 750'000'000}, {1704178800, 0}};
    // The first entry is the access time, the second the modification time. The access time
    // carries 0,75 s and still has to show 23:59:59, so the fraction is dropped, not rounded.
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
        const QStringList lines = form->Label85->text().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(form->Label85->Lines(), lines);  // each on its own row
        EXPECT_EQ(lines[0], QStringLiteral("Créé :"));
        // The creation time cannot be set by the test, so only its shape is checked.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(c.birth))).match(lines[1]).hasMatch())
            << lines[1].toStdString();
        EXPECT_EQ(lines.mid(2), c.rest);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(CommandsTest, ACloseRequestedDuringAnApplyWaitsForItsEnd)
{
    form->show();
    Open(document);
    // Runs while the save dialog is open, in the middle of the apply: the close request must be
    // kept, not carried out.
    dialogs.duringSave = [this] {
        form->RequestClose();
        EXPECT_TRUE(form->isVisible());
    };
    const std::string output = folder / "sortie.rtf";
    Apply(output);
    EXPECT_EQ(ReadBytes(output), SmallDocumentWithDefaults);
    EXPECT_EQ(StoredSettings(), FieldTexts());
    EXPECT_FALSE(form->isVisible());
    // The close was carried out once the apply had ended, and it released the document's text and
    // the settings, which the apply still needed.
    EXPECT_FALSE(form->DocumentLines.has_value());
    EXPECT_FALSE(form->SettingsFile.has_value());
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tavirel
