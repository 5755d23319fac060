#pragma once
// Paths as the user sees them and as the system follows them.

#include <string>

namespace tavirel {

// The last part of path: "b.rtf" for "a/b.rtf", path itself when it has no '/'.
std::string NameOf(const std::string& path);

// The folder that holds path: "a" for "a/b.rtf", "." without a '/', "/" at
// the root.
std::string FolderOf(const std::string& path);

// The path completed against the current folder, without "." and ".." parts;
// the path as given when the current folder cannot be read.
std::string FullPath(const std::string& path);

// The path as messages name it: its full path between double quotes.
std::u16string Quoted(const std::string& path);

// The path as a line of plain output shows it: each control character (a
// line break, a tab, ESC...) written as C writes it in a string, "\n",
// "\t", "\r", or else "\x" and two hexadecimal digits ("\x1b"), so that
// one name stays on one line and cannot drive the terminal. Everything else,
// a backslash included, is kept as it is.
std::string EscapedName(const std::string& path);

// Follows symbolic links to the file they finally name (which may not exist).
std::string ResolveLinks(const std::string& path);

// Whether a file stands at the path, as the question before replacing one
// sees it: a folder never counts; a symbolic link counts when its target is
// not a folder and can be opened for reading; when the path's properties
// cannot be read for another reason than a missing file or folder, a listing
// of its folder decides.
bool FileExists(const std::string& path);

}  // namespace tavirel
