#pragma once
// What the commands write with --json: one object per file, on one line.

#include <nlohmann/json.hpp>

#include <string>

namespace tavirel {

// An object holding the name of file: "file" as UTF-8 text; a name that is
// not UTF-8 also gets "fileBytes", its bytes with every byte outside
// printable ASCII, and "%", written %XX, which percent-decoding undoes.
nlohmann::ordered_json JsonFileObject(const std::string& file);

// Adds the name file to object under key, and under key + "Bytes" its
// bytes as JsonFileObject gives them when it is not UTF-8 ("written",
// "writtenBytes").
void AddJsonName(nlohmann::ordered_json& object, const std::string& key, const std::string& file);

// object on one line, without its line break; a name that is not UTF-8 is
// written with U+FFFD rather than refused.
std::string Dumped(const nlohmann::ordered_json& object);

// The line of a file that failed: {"file": ..., "error": reason}.
std::string JsonFailure(const std::string& file, const std::string& reason);

}  // namespace tavirel
