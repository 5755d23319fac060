#pragma once
// The user's language and the English texts. The French texts written in the
// code are both the French interface and the keys of the one English
// catalogue, po/en.po, compiled into the programs at build time: no file to
// find at run time, the same in the build tree, the tests and an installed copy.
//
// Adding a message: write its French text inside Tr(u"...") (or Tr("...") for
// UTF-8 text), patterns with %s included, and give its English in po/en.po;
// the catalogue_complete test names what is missing or no longer used.

#include <optional>
#include <string>
#include <string_view>

namespace tavirel {

enum class Language { French, English };

// The locale variables the language is decided from; null when unset.
struct LocaleVariables {
    const char* language = nullptr;  // LANGUAGE
    const char* lcAll = nullptr;  // LC_ALL
    const char* lcMessages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;  // LANG
};

// French when the messages locale is French, else English. The messages
// locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; when it is
// set and is neither C nor POSIX (C.UTF-8 is neither), a non-empty LANGUAGE's first
// entry comes first, as GNU gettext has it. "fr", "fr_FR.UTF-8", "fr_CA"...
// are French; C, POSIX, unset, "en_US", "de_DE"... are English.
Language LanguageOf(const LocaleVariables& variables);

// The process's language, decided from its environment at the first call and
// never changed afterwards.
Language UserLanguage();

// The English of a French text (UTF-8) in the catalogue, if it has one.
std::optional<std::string_view> EnglishText(std::string_view french);

// A French text, or pattern, in the given language; the French text itself
// when the catalogue lacks it.
std::u16string Translate(Language language, std::u16string_view french);
std::string Translate(Language language, std::string_view french);

// Marks a French text kept in a table, for the catalogue; Tr translates it
// where it is shown.
constexpr std::u16string_view TrMark(std::u16string_view french) { return french; }
constexpr std::string_view TrMark(std::string_view french) { return french; }

// A French text, or pattern, in the user's language. Translate patterns
// before FormatMessage fills them.
std::u16string Tr(std::u16string_view french);
std::string Tr(std::string_view french);

// The same without allocating, for out-of-memory paths: a view of the
// catalogue's text or of french. Both are followed by a null character when
// french is a string literal.
std::string_view TrView(std::string_view french);

}  // namespace tavirel
