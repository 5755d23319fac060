/*
 * Decides between French and English from the environment and looks up English texts in the
 * catalogue built into the program. UserLanguage applies LanguageOf to the process's variables
 * once and keeps the answer. Translate and TrView ask EnglishText, which searches a single
 * Catalogue by the UTF-8 French text, and fall back to the French when nothing is found. A
 * catalogue whose header does not hold up counts as empty, so the interface then stays in French.
 */
#include "convert/Translation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "convert/Utf.h"

namespace tavirel {

// The compiled po/en.po (GNU .mo format), generated at build time.
extern const unsigned char EnglishCatalogue[];
extern const std::size_t EnglishCatalogueSize;

namespace {

// Makes an unset variable equal to an empty one; building a string_view from a null pointer is
// undefined.
std::string_view Value(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// "fr", "fr_FR.UTF-8", "fr@euro"... but not "fra" or "french".
bool IsFrench(std::string_view locale)
{
    // The size test comes before locale[2], which would otherwise read past the end of "fr".
    return locale.starts_with("fr") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
}

// As the C library sees it: "C.UTF-8" is another locale, under which it
// honours LANGUAGE.
bool IsCLocale(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

// A view of the .mo file: original and translated string tables, the
// originals sorted byte-wise by msgfmt.
class Catalogue {
public:
    // count_ stays 0 on each early return, which makes Find come back empty. swapped_ must be
    // settled from the magic number before the other header words are read, since Word depends on
    // it.
    Catalogue(const unsigned char* data, std::size_t size) : data_(data), size_(size)
    {
        if (size_ < 28)
            return;
        const std::uint32_t magic = Word(0);
        if (magic == 0x950412de)
            swapped_ = false;
        else if (magic == 0xde120495)
            swapped_ = true;
        else
            return;
        count_ = Word(8);
        originals_ = Word(12);
        translations_ = Word(16);
        // Each table row takes 8 bytes, a length and an offset. Dividing the room left by 8 avoids
        // a product that could overflow, and the first two tests keep the subtractions from
        // wrapping.
        if (originals_ > size_ || translations_ > size_ || count_ > (size_ - originals_) / 8 ||
            count_ > (size_ - translations_) / 8)
            count_ = 0;
    }

    std::optional<std::string_view> Find(std::string_view key) const
    {
        std::uint32_t low = 0;
        std::uint32_t high = count_;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            const std::string_view original = Entry(originals_, middle);
            if (original == key) {
                const std::string_view translation = Entry(translations_, middle);
                // An empty translation counts as missing, so the caller shows the French text
                // instead of nothing.
                if (translation.empty())
                    return std::nullopt;
                return translation;
            }
            // string_view compares chars as unsigned bytes, the order the table is sorted in, so
            // accented letters (0x80 and up in UTF-8) come after ASCII. A signed comparison would
            // send the search the wrong way.
            if (original < key)
                low = middle + 1;
            else
                high = middle;
        }
        return std::nullopt;
    }

private:
    // memcpy allows an offset that is not aligned. No bounds are checked here: the constructor's
    // tests cover the header and both tables.
    std::uint32_t Word(std::size_t offset) const
    {
        std::uint32_t word = 0;
        std::memcpy(&word, data_ + offset, sizeof word);
        return swapped_ ? __builtin_bswap32(word) : word;
    }

    std::string_view Entry(std::uint32_t table, std::uint32_t index) const
    {
        const std::uint32_t length = Word(table + 8 * std::size_t{index});
        const std::uint32_t offset = Word(table + 8 * std::size_t{index} + 4);
        // Written as a subtraction because offset + length could wrap around in 32 bits.
        if (offset > size_ || length > size_ - offset)
            return {};
        return {reinterpret_cast<const char*>(data_ + offset), length};
    }

    // Not owned; the views Find returns point into these bytes.
    const unsigned char* data_;
    std::size_t size_;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
};

}  // namespace

// With LANG=fr_FR.UTF-8 and LANGUAGE=en:fr the answer is English, since "en" replaces the locale.
// With LANG=C and LANGUAGE=fr it is English too, because LANGUAGE is then not consulted.
Language LanguageOf(const LocaleVariables& variables)
{
    std::string_view locale;
    for (const char* candidate : {variables.lcAll, variables.lcMessages, variables.lang}) {
        locale = Value(candidate);
        if (!locale.empty())
            break;
    }
    if (!locale.empty() && !IsCLocale(locale)) {
        std::string_view first = Value(variables.language);
        // "LANGUAGE=:fr" names fr first: empty entries are skipped.
        while (first.starts_with(':'))
            first.remove_prefix(1);
        first = first.substr(0, first.find(':'));
        if (!first.empty())
            locale = first;
    }
    return IsFrench(locale) ? Language::French : Language::English;
}

Language UserLanguage()
{
    // The values must follow the field order of LocaleVariables; all four have the same type, so a
    // swap would still compile.
    static const Language language =
        LanguageOf({std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")});
    return language;
}

std::optional<std::string_view> EnglishText(std::string_view french)
{
    static const Catalogue catalogue(EnglishCatalogue, EnglishCatalogueSize);
    // The entry with the empty key holds the catalogue's metadata, which would otherwise be
    // returned as the translation of an empty text.
    if (french.empty())
        return std::nullopt;  // the catalogue's header
    return catalogue.Find(french);
}

std::string Translate(Language language, std::string_view french)
{
    if (language == Language::English)
        if (const auto english = EnglishText(french))
            return std::string(*english);
    return std::string(french);
}

std::u16string Translate(Language language, std::u16string_view french)
{
    if (language == Language::English)
        if (const auto english = EnglishText(ToUtf8(french)))
            return FromUtf8(*english);
    return std::u16string(french);
}

std::u16string Tr(std::u16string_view french) { return Translate(UserLanguage(), french); }

std::string Tr(std::string_view french) { return Translate(UserLanguage(), french); }

// When the French text is returned, the view lives only as long as the caller's string, so a
// temporary must not be passed and its result kept.
std::string_view TrView(std::string_view french)
{
    if (UserLanguage() == Language::English)
        if (const auto english = EnglishText(french))
            return *english;
    return french;
}

}  // namespace tavirel
