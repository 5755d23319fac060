#pragma once
// What both front ends do with documents: open one and read its current
// values, write a rewritten copy carrying the desired values, and remember the
// desired values in the settings file. The window and tavirel-cli keep only
// their own way of asking and showing.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "convert/Conversions.h"
#include "engine/MarginValues.h"
#include "files/AtomicFile.h"
#include "keywords/MarginKeywords.h"
#include "settings/IniFile.h"

namespace tavirel {

// The desired twips texts, one per keyword in MarginKeywords order, as typed.
using DesiredTexts = PerKeyword<std::u16string>;

// Checks the desired texts before anything is asked or written: each
// non-empty text must be a whole number (the first that is not raises
// "'%s' n'est pas une valeur entière correcte") and is taken in plain decimal;
// an empty text keeps the document's number.
DesiredValues CheckDesiredTexts(const DesiredTexts& typed);

// The desired texts kept in the settings file, each with its default where
// the file, its section or the key is missing, from one reading of the file.
// Never raises.
DesiredTexts ReadDesiredTexts(const IniFile& settings);
// Stores the fifteen texts as typed in one atomic replace of the settings
// file. Raises "Impossible d'écrire dans %s"; the file is then as it was.
void RememberDesiredTexts(const IniFile& settings, const DesiredTexts& typed);

// A current value as the document writes it and as it is shown.
struct CurrentValue {
    std::string digits;  // "-"? and digits, as written; empty when none was read
    std::u16string shown;  // "12240 TWIPS :21,59 cm", or empty (see ShownValueReceiver)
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

    // Opens the document at path and hands the fifteen current values, digits
    // and shown text together, to receiver in keyword order. Raises "Impossible d'ouvrir le fichier ..."
    // or the decoding error, leaving the previously opened document as it was
    // (its recorded values are forgotten); or the integer error of a value,
    // leaving the new document opened with the values read before it.
    void Open(const std::string& path, const CurrentValueReceiver& receiver);

    // Whether there is something to save: an opened document that is not empty.
    bool HasText() const;

    // Writes the opened document to target with each recorded value replaced
    // by its desired value, replacing target atomically. Returns false, having
    // written nothing, when target exists and overwrite refuses it. Raises
    // "Impossible de créer le fichier ..." or "Erreur d'écriture dans le flux",
    // target then being left as it was.
    bool SaveCopy(const std::string& target, const DesiredValues& values, Overwrite overwrite) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One document's current values, read without keeping the document.
struct DocumentReport {
    std::string encoding;  // "windows-1252", "utf-8", "utf-16le" or "utf-16be"
    // The digits text of each keyword as the document writes it, or nothing.
    PerKeyword<std::optional<std::string>> digits;
    // As the window shows them (see ShownValueReceiver).
    PerKeyword<std::u16string> shown;
};

// Reads the current values of the document at path. Raises like
// DocumentSession::Open.
DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers);

// Writes a copy of the document at input to target with the desired values,
// as DocumentSession::SaveCopy does, without holding the document in memory.
// target may be input itself. The input is read (and its errors raised)
// before target is looked at; returns false when target exists and overwrite
// refuses it. beforeReplace, when given, is called as AtomicFileWriter::Commit
// describes.
bool RewriteDocument(const std::string& input, const std::string& target, const DesiredValues& values,
    Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace = {});

}  // namespace tavirel
