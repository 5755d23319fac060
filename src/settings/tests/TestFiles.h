/*
 * Gives file-based tests a private folder, raw byte access to files and guards for process-wide
 * state. The fixture sets folder_ before a test body runs and deletes the folder afterwards; Path
 * places a name inside it for the byte helpers. The guards save the old environment value or
 * working folder when built and restore it when destroyed, so a guard local to a test body is
 * undone before TearDown deletes the folder.
 */
#pragma once
// A temporary folder per test and whole-file helpers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tavirel::testing {

// The empty text when path is not a regular file.
inline std::string ReadBytes(const std::string& path)
{
    std::error_code ec;
    // With ec, a missing path gives false here instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is flushed and closed at the end of this statement, so the bytes can be
    // read back at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The mark FF FE and the text in UTF-16 little endian (or big endian).
inline std::string Utf16(std::u16string_view text, bool bigEndian = false)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        // U+00E9 gives E9 00 in little endian and 00 E9 in big endian.
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavirel-settings-XXXXXX").string();
        // mkdtemp overwrites the X's in place, hence the mutable string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override
    {
        std::error_code ec;
        // A folder gets its rights back before the iterator steps into it; without them remove_all
        // could not empty a 0555 folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ec))
            std::filesystem::permissions(
                entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(folder_, ec);
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

// Sets or unsets an environment variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Not copied: the name must outlive the guard.
    const char* name_;
    // Empty when the variable was unset, which differs from set to an empty text.
    std::optional<std::string> old_;
};

// Works in another folder for the scope of a test.
class ScopedCurrentPath {
public:
    explicit ScopedCurrentPath(const std::string& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentPath() { std::filesystem::current_path(previous_); }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace tavirel::testing
