/*
 * Checks which language the locale variables select, and how messages are looked up and filled.
 * French texts are the catalogue's keys: Translate returns the English for one, or the text
 * itself, and FormatMessage then puts the arguments in place of each %s. Both are tried on UTF-16
 * and on byte strings, the latter also with bytes that are not UTF-8.
 */
#include <gtest/gtest.h>

#include "convert/Error.h"
#include "convert/Translation.h"

using tavirel::FormatMessage;
using tavirel::Language;
using tavirel::LanguageOf;
using tavirel::LocaleVariables;
using tavirel::Translate;

TEST(LanguageRule, FrenchOnlyForAFrenchMessagesLocale)
{
    // Each case names just the variables it sets, in the order LocaleVariables declares them, as
    // designated initializers require.
    struct Case {
        LocaleVariables variables;
        Language expected;
    };
    // "fra" and "frisian" guard against a bare prefix test: "fr" must be the whole language code.
    // LANGUAGE alone gives English because the locale is then still C, and an empty first entry,
    // as in ":fr_CA", is passed over.
    const Case cases[] = {
        {{}, Language::English},  // nothing set: the C locale
        {{.lang = "fr_FR.UTF-8"}, Language::French}, {{.lang = "fr"}, Language::French},
        {{.lang = "fr_CA.UTF-8"}, Language::French}, {{.lang = "fr_BE@euro"}, Language::French},
        {{.lang = "en_US.UTF-8"}, Language::English}, {{.lang = "de_DE.UTF-8"}, Language::English},
        {{.lang = "C"}, Language::English}, {{.lang = "POSIX"}, Language::English},
        {{.lang = "C.UTF-8"}, Language::English}, {{.lang = "fra"}, Language::English},
        {{.lang = "frisian"}, Language::English},
        // LC_ALL, then LC_MESSAGES, then LANG; an empty value does not count.
        {{.lcAll = "C", .lcMessages = "fr_FR.UTF-8", .lang = "fr_FR.UTF-8"}, Language::English},
        {{.lcAll = "fr_FR.UTF-8", .lang = "en_US.UTF-8"}, Language::French},
        {{.lcAll = "", .lcMessages = "fr_FR.UTF-8", .lang = "C"}, Language::French},
        {{.lcMessages = "en_GB.UTF-8", .lang = "fr_FR.UTF-8"}, Language::English},
        {{.lcMessages = "", .lang = "fr_FR.UTF-8"}, Language::French},
        // LANGUAGE's first entry comes first, unless the locale is C or POSIX.
        {{.language = "fr", .lang = "en_US.UTF-8"}, Language::French},
        {{.language = "fr:en", .lang = "en_US.UTF-8"}, Language::French},
        {{.language = "en:fr", .lang = "fr_FR.UTF-8"}, Language::English},
        {{.language = "de", .lcMessages = "fr_FR.UTF-8"}, Language::English},
        {{.language = ":fr_CA", .lang = "de_DE.UTF-8"}, Language::French},
        {{.language = "", .lang = "fr_FR.UTF-8"}, Language::French},
        {{.language = "fr", .lcAll = "C"}, Language::English}, {{.language = "fr", .lang = "POSIX"}, Language::English},
        {{.language = "fr"}, Language::English},
        {{.language = "fr", .lang = "C.UTF-8"}, Language::French},  // as the C library has it
    };
    for (const Case& c : cases) {
        // Tells an unset variable from an empty one in the trace; the null test must come first,
        // since a std::string cannot be built from a null pointer.
        const auto shown = [](const char* value) {
            return value ? "\"" + std::string(value) + "\"" : std::string("unset");
        };
        SCOPED_TRACE("LANGUAGE=" + shown(c.variables.language) + " LC_ALL=" + shown(c.variables.lcAll) +
            " LC_MESSAGES=" + shown(c.variables.lcMessages) + " LANG=" + shown(c.variables.lang));
        EXPECT_EQ(LanguageOf(c.variables), c.expected);
    }
}

TEST(Catalogue, GivesTheEnglishOfEachFrenchText)
{
    EXPECT_EQ(Translate(Language::English, u"Mémoire insuffisante"), u"Out of memory");
    EXPECT_EQ(Translate(Language::English, std::string_view("&Appliquer")), "&Apply");
    // Multi-line texts are one entry.
    EXPECT_TRUE(Translate(Language::English, std::string_view("\nVoir aussi : man tavirel"))
                    .ends_with("See also: man tavirel"));
    // French stays as written.
    EXPECT_EQ(Translate(Language::French, u"Mémoire insuffisante"), u"Mémoire insuffisante");
    // A text the catalogue lacks, and its header's empty id, stay as they are.
    EXPECT_EQ(Translate(Language::English, u"Texte absent du catalogue"), u"Texte absent du catalogue");
    EXPECT_EQ(Translate(Language::English, u""), u"");
    // EnglishText reports a miss as an empty optional, where Translate would hand the text back.
    // One letter less or one trailing blank is a miss: keys match exactly.
    EXPECT_FALSE(tavirel::EnglishText("Mémoire insuffisant").has_value());
    EXPECT_FALSE(tavirel::EnglishText("Mémoire insuffisante ").has_value());
}

TEST(Catalogue, PatternsAreTranslatedThenFilled)
{
    // The pattern is translated before it is filled because the catalogue's key holds the %s
    // itself; with the file name already in place, no entry would match.
    EXPECT_EQ(FormatMessage(Translate(Language::English, u"Impossible d'ouvrir le fichier %s."), u"\"/tmp/a.rtf\""),
        u"Cannot open the file \"/tmp/a.rtf\".");
    EXPECT_EQ(FormatMessage(Translate(Language::English, u"Le fichier \"%s\" est déjà la copie de \"%s\""), u"b", u"a"),
        u"The file \"b\" is already the copy of \"a\"");
    // With more %s than arguments, the last argument is used again: the third place gets "deux".
    EXPECT_EQ(FormatMessage(u"%s, %s et %s", u"un", u"deux"), u"un, deux et deux");
}

// Every test runs as a French user (cmake/TavirelTest.cmake), so that the
// tests check the French texts.
TEST(LanguageRule, TheTestsRunInFrench) { EXPECT_EQ(tavirel::UserLanguage(), Language::French); }

TEST(Catalogue, CommandLinePatternsKeepTheirArgumentsByteForByte)
{
    // In UTF-8 the byte E9 would open a three-byte sequence, which ".r" cannot continue, so any
    // decoding on the way would alter the name.
    const std::string name = "caf\xe9.rtf";  // Latin-1, not UTF-8
    // The English pattern also drops the French blank before the colon, hence ": " in the expected
    // text.
    EXPECT_EQ(FormatMessage(Translate(Language::English, std::string_view("%s : %s")), name, "Out of memory."),
        name + ": Out of memory.");
    EXPECT_EQ(FormatMessage(std::string_view("option inconnue : %s"), "--x\xff"), "option inconnue : --x\xff");
    const std::string_view english = tavirel::EnglishText("Mémoire insuffisante").value();
    // Reads one unit past the view, which a string_view does not itself promise to be there: it
    // holds as long as each catalogue text is kept with its terminator, and would break for a view
    // cut from a longer text.
    EXPECT_EQ(english.data()[english.size()], '\0');  // out-of-memory paths print it as a C string
}
