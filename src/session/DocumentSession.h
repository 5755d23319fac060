#pragma once
// What both front ends do with documents: open one and read its current
// values, and write a rewritten copy carrying the desired values (the
// settings file is session/DesiredSettings.h's). The window and tavirel-cli
// keep only their own way of asking and showing.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/Conversions.h"
#include "files/AtomicFile.h"
#include "keywords/MarginKeywords.h"
#include "page/Page.h"
#include "session/DesiredValues.h"
#include "session/PageFaults.h"
#include "session/PageMode.h"

namespace tavirel {

// A current value as the document writes it and as it is shown.
struct CurrentValue {
    std::string digits;  // "-"? and digits, as written; empty when none was read
    std::u16string shown;  // "12240 TWIPS :21,59 cm", or empty (see ShowOne)
    std::u16string damage;  // the message of a damaged value (DamagedValueMessage), or empty
    bool onlyInDestination = false;  // found only where no reader uses it
};

// The values in force in one section, as readers apply them.
struct SectionReport {
    std::size_t number = 1;  // 1 for the first section
    // The digits text of each keyword as written, or nothing (missing or damaged).
    PerKeyword<std::optional<std::string>> digits;
    PerKeyword<std::u16string> shown;  // see ShowOne
    PerKeyword<std::u16string> damage;  // DamagedValueMessage, or empty
    bool landscape = false;  // wider than high, or "\lndscpsxn" or "\landscape" in force
    bool mirror = false;  // mirror margins in force for a reader (see MirrorsInWord)
};

// The page of an opened document as readers lay it out: its first section's
// values in force (nothing where the document has none or it is damaged),
// and how many sections it has (each section's page: PageOfCopy).
struct DocumentPages {
    PerKeyword<std::optional<std::int32_t>> firstSection{};
    std::size_t sectionCount = 0;  // 0 when no document is opened
    // Each section's values when there are several; empty otherwise.
    std::vector<SectionReport> sections;
};

// One section's page in the copy a save would write, as readers have it.
struct CopyPage {
    SectionPage page;  // the values and flags in force (mirror margins as asked)
    std::vector<FaultFacts> faults;  // why it cannot exist (see FaultsOfPage); empty when it can
    // Keeping the text block: the margins it gives the section, which page
    // carries; nothing when the block does not fit the page asked.
    std::optional<SectionMargins> keptMargins;
};

// Receives each keyword's current value, by its index in MarginKeywords.
using CurrentValueReceiver = std::function<void(std::size_t index, const CurrentValue& value)>;

// What a save does when its target already exists. The window asks its own
// question before it saves; the command line refuses unless --force.
enum class Overwrite {
    Refuse,  // the save is abandoned without a word
    Replace,
};

// The document the window works on: opened once, saved as many rewritten
// copies as the user asks for, each from the document as it was opened.
class DocumentSession {
public:
    explicit DocumentSession(NumberFormat numbers);
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    // The number format of the centimetre texts, for a locale change.
    void SetNumberFormat(NumberFormat numbers);

    // Opens the document at path and hands each keyword's current value, digits
    // and shown text together, to receiver in keyword order; a damaged value
    // comes with its message and stops nothing. Raises "Impossible d'ouvrir
    // le fichier ...", the decoding error or "« NAME » n'est pas un document
    // RTF.", leaving the previously opened document, its values and its page
    // as they were.
    void Open(const std::string& path, const CurrentValueReceiver& receiver);

    // The opened document's page (empty before a document is opened).
    const DocumentPages& pages() const;

    // Whether there is something to save: an opened document that is not empty.
    bool HasText() const;

    // Writes the opened document to target, replacing target atomically:
    // with each recorded value replaced by its desired value (mode Rewrite),
    // or with the page the desired values describe on every section (mode
    // Complete, see WriteCompleted). Returns false, having written nothing,
    // when target exists and overwrite refuses it. Raises "Impossible de
    // créer le fichier ..." or "Erreur d'écriture dans le flux", target then
    // being left as it was.
    bool SaveCopy(
        const std::string& target, const DesiredValues& values, Overwrite overwrite, PageMode mode = {}) const;

    // The faults of the page SaveCopy would write (see SectionPageFaults):
    // empty when every section's page can exist.
    std::vector<PageFault> PageFaultsOfCopy(const DesiredValues& values, PageMode mode = {}) const;

    // The page of section number (from 1) in the copy SaveCopy would write
    // with values in mode, and why it could not exist: the same rule as
    // PageFaultsOfCopy. Without a document, the values alone (each one
    // given counting as written).
    CopyPage PageOfCopy(std::size_t number, const DesiredValues& values, const PageMode& mode) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The twips of a value read, or nothing for a missing or damaged one.
std::optional<std::int32_t> TwipsOf(const PageValue& value);

// The section's values as the page model takes them: the twips of each
// valid value, and its flags. Never raises.
SectionPage PageOf(const SectionValues& section);

// One document's current values, read without keeping the document.
struct DocumentReport {
    std::string encoding;  // "windows-1252", "utf-8", "utf-16le" or "utf-16be"
    // The digits text of each keyword as the document writes it, or nothing
    // (a missing or damaged value).
    PerKeyword<std::optional<std::string>> digits;
    // As the window shows them (see ShowOne); empty for a damaged value.
    PerKeyword<std::u16string> shown;
    // The message of a damaged value ("\margl : '-x' n'est pas une valeur
    // entière correcte"), or empty.
    PerKeyword<std::u16string> damage;
    // Whether the value stands only inside destinations, where no reader uses it.
    PerKeyword<bool> onlyInDestination{};
    // Every section's values when the document has several; empty otherwise.
    std::vector<SectionReport> sections;
    bool mirror = false;  // the first section's mirror margins (see SectionReport)
};

// Reads the current values of the document at path, and each section's when
// there are several. A damaged value is reported, not raised. Raises
// "Impossible d'ouvrir le fichier ...", the decoding error, or
// "« NAME » n'est pas un document RTF." (NAME: path as given).
DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers);

// Receives one section's values, in order.
using SectionReportReceiver = std::function<void(const SectionReport& section)>;

// ReadDocument in fixed memory whatever the number of sections: the
// returned report has no sections; each one goes to receiver instead when
// the document has several (none when it has one; the first is handed over
// once the second is read). head, when given, receives the report (without
// sections) as soon as it is known, before any section. Raises like
// ReadDocument, and whatever receiver or head raises.
DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers, const SectionReportReceiver& receiver,
    const std::function<void(const DocumentReport&)>& head = {});

// What complete mode writes for the desired values: each value given, the
// orientation and the mirror margins, and no gutter where margins are
// asked without one (see WithoutGutter).
PageRequest PageRequestFor(
    const DesiredValues& values, PageOrientation orientation, std::optional<bool> mirror = std::nullopt);

// A value asked that a rewrite (ApplyMode::Rewrite) leaves as it was: the
// document does not carry it, or carries it damaged.
struct UnappliedValue {
    std::size_t keyword = 0;  // its index in MarginKeywords
    bool damaged = false;  // false: missing
    // A damaged value as written, followed by "…" when more was; empty otherwise.
    std::string written;
};

// A margin a section lacks where readers lay out different margins, and
// which a kept text block took as Word does (see KeptBlock::splits).
struct KeptBlockNote {
    std::size_t section = 1;
    ReaderSplit split;
};

// What RewriteDocument did.
struct RewriteReport {
    bool written = false;  // false: target exists and overwrite refused it
    std::vector<UnappliedValue> unapplied;  // in keyword order; always empty in complete mode
    std::vector<KeptBlockNote> keptBlockNotes;  // in section order; only when the text block is kept
    explicit operator bool() const { return written; }
};

// A document read before it is written, so that the page check and the
// write share one reading: checked to be RTF, and its current values read
// where the mode needs them (the exact rewrite changes the first section's
// values; complete mode needs none), as far as its head (see
// FindCurrentValuesAhead): the copy settles them.
struct ScannedDocument {
    std::string path;
    ScanResult found;  // complete mode: only startsAsRtf
};

// request with the margins that keep each section's text block of the
// document at path on the page request gives it (see KeptTextBlock), read in
// fixed memory but for one SectionMargins a section. Raises "« NAME »,
// section N : la zone de texte (W × H cm) ne tient pas sur la page voulue
// (W × H cm)." and the reading's errors. notes, when given, receives the
// margins the blocks took as Word lays them out where readers disagree.
PageRequest KeepingTextBlocks(
    PageRequest request, const std::string& path, std::vector<KeptBlockNote>* notes = nullptr);

// Reads path for an apply in mode. Raises like ReadDocument, "« NAME »
// n'est pas un document RTF." included.
ScannedDocument ScanForApply(const std::string& path, const PageMode& mode);

// The current values of a document read by ScanForApply for a rewrite, read
// to where they are settled.
ScanResult SettledValues(const ScannedDocument& scanned);

// Writes a copy of the document at input to target with the desired values,
// without holding the document in memory: as DocumentSession::SaveCopy does
// (ApplyMode::Rewrite: a damaged value is left as it is), or the complete
// page (ApplyMode::Complete, see WriteCompleted). target may be input itself.
// The input is read (and its errors raised, "« NAME » n'est pas un document
// RTF." included) before target is looked at; returns written false when target
// exists and overwrite refuses it; the report says which values asked the
// copy could not change. beforeReplace, when given, is called as
// AtomicFileWriter::Commit describes.
RewriteReport RewriteDocument(const std::string& input, const std::string& target, const DesiredValues& values,
    const PageMode& mode, Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace = {});
// RewriteDocument of a document already read by ScanForApply in the same
// mode. With faults, the pages of the copy are checked in the same reading
// as it is written (see SectionPageFaults): when one could not exist, faults
// receives them and nothing is written (written false).
RewriteReport RewriteDocument(const ScannedDocument& input, const std::string& target, const DesiredValues& values,
    const PageMode& mode, Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace = {},
    std::vector<PageFault>* faults = nullptr);

}  // namespace tavirel
