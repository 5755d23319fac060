#pragma once
// An opened document held in memory as its own bytes (about its size), with
// the current values found in it. The window opens one and saves as many
// rewritten copies of it as the user asks for.

#include <string>

#include "engine/DocumentStream.h"
#include "files/ByteBuffer.h"

namespace tavirel {

class Document {
public:
    // An empty document: no bytes, no values.
    Document() = default;

    // Reads the whole file at path and finds its current values. Raises
    // "Impossible d'ouvrir le fichier ...", the decoding error or "Mémoire
    // insuffisante"; the document is then left exactly as it was.
    void Open(const std::string& path);

    // Whether the document has no text: nothing or only a mark.
    bool isEmpty() const;
    Encoding encoding() const { return found_.encoding; }
    // The whole reading: values with their state, destinations, RTF start.
    const ScanResult& scan() const { return found_; }

    // Writes the document with the changes made: see WriteRewritten.
    void WriteCopy(const DigitsChanges& changes, const ByteSink& sink) const;
    // Writes the document with the page asked: see WriteCompleted.
    void WriteCompleted(const PageRequest& request, const ByteSink& sink) const;
    // Hands each section's values to receiver: see ReadSections.
    void ReadSections(const SectionReceiver& receiver) const;

private:
    ByteBuffer bytes_;  // the whole file, mark included
    ScanResult found_;
};

}  // namespace tavirel
