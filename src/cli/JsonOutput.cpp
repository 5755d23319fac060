/*
 * Builds the one-line JSON objects the commands print for each file, keeping names that are not
 * UTF-8 recoverable.
 */
#include "cli/JsonOutput.h"

#include "convert/Utf.h"

namespace tavirel {

nlohmann::ordered_json JsonFileObject(const std::string& file)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    AddJsonName(object, "file", file);
    return object;
}

void AddJsonName(nlohmann::ordered_json& object, const std::string& key, const std::string& file)
{
    object[key] = file;  // dumped with U+FFFD for what is not UTF-8
    // A name that survives the round trip unchanged is sound UTF-8 and needs no second key.
    if (ToUtf8(FromUtf8(file)) == file)
        return;
    std::string escaped;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        // The space is escaped too: the bytes "a b" followed by 0xE9 give "a%20b%E9".
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    object[key + "Bytes"] = escaped;
}

std::string Dumped(const nlohmann::ordered_json& object)
{
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string JsonFailure(const std::string& file, const std::string& reason)
{
    nlohmann::ordered_json object = JsonFileObject(file);
    object["error"] = reason;
    return Dumped(object) + "\n";
}

}  // namespace tavirel
