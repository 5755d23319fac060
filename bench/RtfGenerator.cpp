/*
 * Builds a French-language RTF document of roughly the requested size from a seeded random
 * sequence and hands it to a sink in large chunks. Generator decides the content, a fixed header
 * followed by sections of heading, paragraphs and pictures, while Writer wraps lines, buffers and
 * counts bytes. That count flows back: Generator compares it with the requested size to know when
 * to stop. One Random feeds all the choices, so an added, dropped or moved draw changes everything
 * after it. The last chunk reaches the sink through the flush that ends the run.
 */
#include "RtfGenerator.h"

#include <array>
#include <cstdio>
#include <vector>

namespace tavirel::bench {
namespace {

// Threshold at which Writer hands its buffer over. A chunk can be a little larger, because the
// piece that crosses the threshold is kept whole, and the last one is usually smaller.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kLineWidth = 255;  // word processors wrap their RTF near here
constexpr std::size_t kHexLine = 64;  // picture bytes per line: 128 hex digits

// splitmix64: small, fast, and gives the same numbers on every platform,
// unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) { }

    // The state advances by an odd constant, so it passes through all 2^64 values before
    // repeating; the shifts and multiplications then mix its bits. The overflow is intended and
    // well defined for unsigned numbers.
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    std::uint64_t Between(std::uint64_t low, std::uint64_t high) { return low + Next() % (high - low + 1); }
    // 0 is never true and 100 is always true, but both still use up a draw, so changing a
    // percentage does not by itself shift the numbers that follow.
    bool Chance(unsigned percent) { return Next() % 100 < percent; }
    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items)
    {
        return items[Next() % N];
    }

private:
    std::uint64_t state_;
};

// The word list is written in UTF-8 here and turned into Windows-1252 bytes.
std::string ToCp1252(std::string_view utf8)
{
    // Characters whose Windows-1252 byte differs from their code point, apart from the no-break
    // space, which the direct range below covers as well. A character in neither place, such as
    // U+2122, comes out as '?'; new text that needs one must add it here.
    static constexpr std::array<std::pair<char32_t, unsigned char>, 12> kHigh = {{
        {0x20AC, 0x80},
        {0x2026, 0x85},
        {0x0152, 0x8C},
        {0x2018, 0x91},
        {0x2019, 0x92},
        {0x201C, 0x93},
        {0x201D, 0x94},
        {0x2013, 0x96},
        {0x2014, 0x97},
        {0x0153, 0x9C},
        {0x0178, 0x9F},
        {0x00A0, 0xA0},
    }};
    std::string out;
    // Decodes one character per turn; the lead byte gives its length. The following bytes are read
    // without a check, so the input must be whole UTF-8 characters of at most three bytes. "é" is
    // C3 A9: (0x03 << 6) | 0x29 = 0xE9, one byte out. "€" is E2 82 AC, which gives 0x20AC and,
    // through the table, 0x80.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t length = 1;
        if (b >= 0xE0) {
            c = ((b & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            length = 3;
        } else if (b >= 0xC0) {
            c = ((b & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            length = 2;
        }
        i += length;
        unsigned char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            byte = static_cast<unsigned char>(c);
        for (const auto& [code, value] : kHigh)
            if (code == c)
                byte = value;
        out += static_cast<char>(byte);
    }
    return out;
}

// Word picks from this list evenly, so an entry listed twice, like "été", comes up twice as often.
// The literals must be compiled as UTF-8, which ToCp1252 expects, and hold no backslash or brace,
// which would be read as RTF.
constexpr const char* kWords[] = {
    "le",
    "la",
    "les",
    "des",
    "une",
    "un",
    "et",
    "à",
    "de",
    "du",
    "en",
    "pour",
    "par",
    "sur",
    "dans",
    "avec",
    "où",
    "été",
    "déjà",
    "très",
    "après",
    "même",
    "être",
    "côté",
    "français",
    "élève",
    "problème",
    "deuxième",
    "théâtre",
    "fenêtre",
    "château",
    "forêt",
    "hôtel",
    "reçu",
    "garçon",
    "naïf",
    "Noël",
    "cœur",
    "œuvre",
    "sœur",
    "répertoire",
    "société",
    "générale",
    "année",
    "exercice",
    "activité",
    "résultat",
    "équipe",
    "développement",
    "réunion",
    "préfecture",
    "départemental",
    "économie",
    "sécurité",
    "qualité",
    "procédure",
    "réglementation",
    "délai",
    "matériel",
    "numérique",
    "données",
    "accès",
    "intérêt",
    "commande",
    "facture",
    "montant",
    "€",
    "prévu",
    "réalisé",
    "écart",
    "budget",
    "chantier",
    "bâtiment",
    "électricité",
    "chauffage",
    "entretien",
    "contrôle",
    "vérification",
    "conformité",
    "référence",
    "annexe",
    "tableau",
    "graphique",
    "page",
    "marge",
    "papier",
    "format",
    "mise",
    "forme",
    "document",
    "rédaction",
    "relecture",
    "validation",
    "signature",
    "directeur",
    "présidente",
    "conseil",
    "comité",
    "séance",
    "ordre",
    "jour",
    "décision",
    "délibération",
    "vote",
    "unanimité",
    "abstention",
    "suite",
    "donner",
    "lieu",
    "prochaine",
    "étape",
    "calendrier",
    "été",
    "automne",
    "hiver",
    "printemps",
    "région",
    "Hauts-de-France",
    "Ostrevent",
    "Douai",
    "Somain",
};

// The header's \rsidtbl lists these same values, so the ids drawn later for paragraphs and runs
// are declared there. \rsidroot in the header repeats the second one as a literal.
constexpr std::array<std::string_view, 12> kRsids = {
    "3157294",
    "4589712",
    "6110437",
    "7343202",
    "8023611",
    "9196745",
    "10301255",
    "11226813",
    "12599307",
    "13847220",
    "14686912",
    "16457009",
};

// The two empty entries set the odds: two runs in five are plain, and bold, italic and underline
// get one in five each.
constexpr std::array<std::string_view, 5> kRunStarts = {"", "", "\\b", "\\i", "\\ul"};

// Keeps two counts: line_, the length of the current line, for wrapping, and total_, the bytes
// accepted so far including line breaks, for the size. There is no flush on destruction; the user
// of the class must call Flush last.
class Writer {
public:
    // The sink is kept by reference and must outlive the Writer. The spare 4096 bytes let the
    // piece that crosses kChunk usually fit without a reallocation.
    Writer(const std::function<void(std::string_view)>& sink, bool crlf) : sink_(sink), crlf_(crlf)
    {
        buffer_.reserve(kChunk + 4096);
    }

    // Appends without wrapping, for text that must stay attached to what precedes it, such as a
    // closing brace. A line break inside the text would not reset line_, so breaks go through
    // NewLine.
    void Raw(std::string_view text)
    {
        buffer_ += text;
        line_ += text.size();
        total_ += text.size();
        if (buffer_.size() >= kChunk)
            Flush();
    }
    // A piece that starts a new line when the current one would grow too long.
    void Token(std::string_view text)
    {
        // With 250 bytes on the line, a piece of 5 still fits (255) and one of 6 goes to the next
        // line. The test for line_ > 0 keeps a piece longer than the limit from leaving an empty
        // line before it. RTF readers ignore these breaks, so a space between words has to be part
        // of a piece.
        if (line_ > 0 && line_ + text.size() > kLineWidth)
            NewLine();
        Raw(text);
    }
    void NewLine()
    {
        Raw(crlf_ ? "\r\n" : "\n");
        // Has to follow Raw, which adds the break's own one or two bytes to line_.
        line_ = 0;
    }
    // The sink sees a view of the buffer, which is cleared right after, so it must use or copy the
    // bytes during the call. It is not called with an empty chunk.
    void Flush()
    {
        if (!buffer_.empty())
            sink_(buffer_);
        buffer_.clear();
    }
    // Includes bytes still in the buffer, so the size decisions do not depend on when chunks go
    // out.
    std::uint64_t Total() const { return total_; }

private:
    const std::function<void(std::string_view)>& sink_;
    bool crlf_;
    std::string buffer_;
    std::size_t line_ = 0;
    std::uint64_t total_ = 0;
};

class Generator {
public:
    Generator(const RtfGeneratorOptions& options, Writer& out) : options_(options), out_(out), random_(options.seed)
    {
        // The words are converted once here, so that Word only has to pick one.
        for (const char* word : kWords)
            words_.push_back(ToCp1252(word));
        // Size 3 holds two digits and the terminating NUL, which lets an entry be appended as a C
        // string: hex_[0xE9] is "e9".
        for (int b = 0; b < 256; ++b)
            std::snprintf(hex_[static_cast<std::size_t>(b)].data(), 3, "%02x", b);
    }

    // Size is checked between paragraphs, not within them, so the document can end somewhat above
    // the requested size. A size smaller than the header gives the header and the closing
    // paragraph, still a complete document.
    void Run()
    {
        Header();
        int section = 1;
        // The header ends with \sectd, so the first section adds just its properties, in portrait.
        // Later ones first end the previous section with \sect and reset with \sectd, and about
        // one in ten is landscape.
        SectionProperties(false);
        while (Remaining() > 0) {
            if (section > 1) {
                out_.Token(
                    "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + std::string(random_.Pick(kRsids)) + " \\sect }");
                out_.Token("\\sectd ");
                SectionProperties(random_.Chance(10));
            }
            HeaderAndFooter(section);
            Heading(section);
            // Where this section's body should end, in bytes of output. The last paragraph or
            // picture may run past it.
            const std::uint64_t end = out_.Total() + random_.Between(40'000, 120'000);
            while (out_.Total() < end && Remaining() > 0) {
                Paragraph();
                // A picture byte takes two hex digits, hence half of what remains: with 50,000
                // bytes left, at most 25,000 picture bytes, or 50,000 digits. Line breaks and the
                // picture's own control words come on top. Under 4096 bytes no picture is started.
                if (random_.Chance(2) && Remaining() > 4096)
                    Picture(std::min<std::uint64_t>(random_.Between(6'000, 60'000), Remaining() / 2));
            }
            ++section;
        }
        // The second brace closes the group opened by {\rtf1 in the header.
        out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + std::string(random_.Pick(kRsids)) + " \\par }}");
        out_.NewLine();
        out_.Flush();
    }

private:
    std::uint64_t Remaining() const
    {
        // Room for the closing paragraph: at most 54 characters, plus two CR LF pairs, 58 bytes.
        // The comparison comes before the subtraction because the numbers are unsigned: of 1000
        // bytes, 900 written leave 36, and from 936 on the answer is 0 instead of a huge number.
        constexpr std::uint64_t kClosing = 64;
        return out_.Total() + kClosing < options_.size ? options_.size - out_.Total() - kClosing : 0;
    }

    // Writes each string as one line without wrapping it or converting its characters, so the
    // callers choose the line lengths and pass plain ASCII.
    void Lines(std::initializer_list<std::string_view> lines)
    {
        for (const std::string_view line : lines) {
            out_.Raw(line);
            out_.NewLine();
        }
    }

    // Draws no random numbers, so a change here leaves the random choices alone, though not the
    // point where the document ends. The groups span several calls: \fonttbl opens in the first
    // and closes after the loop over the faces, and \stylesheet closes with the last style.
    void Header()
    {
        Lines({
            "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch37\\stshfhich37"
            "\\stshfbi0\\deflang1036\\deflangfe1036\\themelang1036\\themelangfe0\\themelangcs0{\\fonttbl"
            "{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}",
            "{\\f1\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}"
            "{\\f2\\fbidi \\fmodern\\fcharset0\\fprq1{\\*\\panose 02070309020205020404}Courier New;}"
            "{\\f34\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02040503050406030204}Cambria Math;}",
            "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020f0502020204030204}Calibri;}"
            "{\\flomajor\\f31500\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}",
        });
        std::string fonts;
        // Four faces in six character sets make 24 fonts, \f42 to \f65, above the numbers of the
        // fonts written by hand.
        int fontNumber = 42;
        for (const std::string_view face : {"Times New Roman", "Arial", "Calibri", "Cambria Math"})
            for (const auto& [charset, suffix] : std::array<std::pair<int, std::string_view>, 6>{{{238, " CE"},
                     {204, " Cyr"}, {161, " Greek"}, {162, " Tur"}, {186, " Baltic"}, {163, " (Vietnamese)"}}}) {
                fonts += "{\\f" + std::to_string(fontNumber++) + "\\fbidi \\froman\\fcharset" +
                    std::to_string(charset) + "\\fprq2 " + std::string(face) + std::string(suffix) + ";}";
                // Starts a new line after the entry that takes it past 180 characters, so an entry
                // is not split.
                if (fonts.size() > 180) {
                    Lines({fonts});
                    fonts.clear();
                }
            }
        Lines({fonts + "}"});
        Lines({
            "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
            "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;",
            "\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
            "\\red128\\green0\\blue128;\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
            "\\red192\\green192\\blue192;}",
            "{\\*\\defchp \\f37\\fs22\\lang1036\\langfe1033\\langfenp1033 }{\\*\\defpap \\ql \\li0\\ri0\\sa160\\sl259"
            "\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 }"
            "\\noqfpromote {\\stylesheet{\\ql \\li0\\ri0\\sa160\\sl259\\slmult1",
            "\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 "
            "\\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f37\\fs22\\lang1036\\langfe1033\\cgrid\\langnp1036"
            "\\langfenp1033 \\snext0 \\sqformat \\spriority0 Normal;}{\\s1\\ql \\li0\\ri0\\sb240\\sa60\\keepn",
            "\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\outlinelevel0\\adjustright\\rin0\\lin0\\itap0 "
            "\\rtlch\\fcs1 \\ab\\af1\\afs32\\alang1025 \\ltrch\\fcs0 \\b\\f1\\fs32\\lang1036\\langfe1033\\kerning32"
            "\\cgrid\\langnp1036\\langfenp1033 \\sbasedon0 \\snext0 \\slink15 \\sqformat \\spriority9 Titre 1;}",
            "{\\*\\cs10 \\additive \\ssemihidden \\sunhideused \\spriority1 Default Paragraph Font;}{\\*\\ts11"
            "\\tsrowd\\trftsWidthB3\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddft3\\trpaddfb3\\trpaddfr3"
            "\\tblind0\\tblindtype3\\tsvertalt\\tsbrdrt\\tsbrdrl\\tsbrdrb\\tsbrdrr\\tsbrdrdgl\\tsbrdrdgr",
            "\\tsbrdrh\\tsbrdrv \\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
            "\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 "
            "\\f37\\fs22\\lang1036\\langfe1033\\cgrid\\langnp1036\\langfenp1033 \\snext11 \\ssemihidden "
            "\\sunhideused Normal Table;}",
        });
        // Goes through ToCp1252 because of the accent in the style's name; Lines would write the
        // UTF-8 bytes. HeaderAndFooter refers to this style by its number, \s15.
        out_.Raw(ToCp1252(
            "{\\s15\\ql \\li0\\ri0\\widctlpar\\tqc\\tx4536\\tqr\\tx9072\\wrapdefault\\aspalpha\\aspnum\\faauto"
            "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 \\f37\\fs22"
            "\\lang1036\\langfe1033\\cgrid\\langnp1036\\langfenp1033 \\sbasedon0 \\snext15 \\slink16 \\sunhideused "
            "En-tête;}"));
        out_.NewLine();
        out_.Raw(ToCp1252(
            "{\\s17\\ql \\li0\\ri0\\sa200\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0"
            "\\lin0\\itap0 \\rtlch\\fcs1 \\ai\\af0\\afs18\\alang1025 \\ltrch\\fcs0 \\i\\f37\\fs18\\cf9\\lang1036"
            "\\langfe1033\\cgrid\\langnp1036\\langfenp1033 \\sbasedon0 \\snext0 \\sunhideused \\sqformat "
            "Légende;}{\\*\\cs18 \\additive \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\ul\\cf2 \\sbasedon10 \\sunhideused "
            "Lien hypertexte;}}"));
        out_.NewLine();
        std::string rsids = "{\\*\\rsidtbl ";
        for (const std::string_view rsid : kRsids)
            rsids += "\\rsid" + std::string(rsid);
        Lines({rsids +
            "}{\\mmathPr\\mmathFont34\\mbrkBin0\\mbrkBinSub0\\msmallFrac0\\mdispDef1\\mlMargin0"
            "\\mrMargin0\\mdefJc1\\mwrapIndent1440\\mintLim0\\mnaryLim1}"});
        // The text does not exist yet, so the counts are estimated from the requested size:
        // 20,000,000 bytes give 2223 pages, 1,428,571 words and 6,666,666 characters.
        out_.Raw(
            ToCp1252("{\\info{\\title Rapport d’activité — exercice 2023}{\\author Frédéric Noël}{\\operator Hélène "
                     "Château}{\\creatim\\yr2024\\mo3\\dy14\\hr9\\min12}{\\revtim\\yr2024\\mo6\\dy1\\hr17\\min48}"
                     "{\\version7}{\\edmins412}{\\nofpages" +
                std::to_string(options_.size / 9000 + 1) + "}{\\nofwords" + std::to_string(options_.size / 14) +
                "}{\\nofchars" + std::to_string(options_.size / 3) + "}{\\vern49167}}"));
        out_.NewLine();
        // Page geometry in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. A4Changes
        // in EngineBench.cpp lists the old values it replaces, so a change to these numbers or to
        // those in SectionProperties must be made there too.
        Lines({
            "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
            "\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\gutter0\\ltrsect ",
            "\\headery720\\footery720\\deftab720\\widowctrl\\ftnbj\\aenddoc\\hyphhotz425\\trackmoves0"
            "\\trackformatting1\\donotembedsysfont1\\relyonvml0\\donotembedlingdata0\\grfdocevents0\\validatexml1"
            "\\showplaceholdtext0\\ignoremixedcontent0\\saveinvalidxml0\\showxmlerrors1\\noxlattoyen",
            "\\expshrtn\\noultrlspc\\dntblnsbdb\\nospaceforul\\formshade\\horzdoc\\dgmargin\\dghspace180"
            "\\dgvspace180\\dghorigin1800\\dgvorigin1440\\dghshow1\\dgvshow1",
            "\\jexpand\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\splytwnine\\ftnlytwnine\\htmautsp"
            "\\nolnhtadjtbl\\useltbleft\\alntblind\\lytcalctblwd\\lyttblrtgr\\lnbrkrule\\nobrkwrptbl"
            "\\snaptogridincell\\allowfieldendsel\\wrppunct",
            "\\asianbrkrule\\rsidroot4589712\\newtblstyruls\\nogrowautofit\\usenormstyforlist\\noindnmbrts"
            "\\felnbrelev\\nocxsptable\\indrlsweleven\\noafcnsttbl\\afelev\\utinl\\hwelev\\spltpgpar\\notcvasp"
            "\\notbrkcnstfrctbl\\notvatxbx\\krnprsnet\\cachedcolbal \\nouicompat \\fet0",
            "{\\*\\wgrffmtfilter 2450}\\nofeatherthrottle1\\ilfomacatclnup0\\ltrpar \\sectd \\ltrsect",
        });
    }

    // Most sections are portrait with the document's geometry; some are
    // landscape, with other values of the same control words.
    void SectionProperties(bool landscape)
    {
        // Landscape swaps width and height and turns the margins with the page: left and right
        // become 1440, top and bottom 1800. The header and footer distances stay the same.
        if (landscape)
            out_.Token("\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn1440\\margtsxn1800\\margrsxn1440"
                       "\\margbsxn1800\\headery720\\footery720");
        else
            out_.Token("\\pgwsxn12240\\pghsxn15840\\marglsxn1800\\margtsxn1440\\margrsxn1800\\margbsxn1440"
                       "\\headery720\\footery720");
        out_.Token("\\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl\\sftnbj ");
    }

    std::string Rsid() { return std::string(random_.Pick(kRsids)); }

    // Opens a paragraph and must be paired with ParagraphEnd, which writes its \par. \pard\plain
    // drops the previous paragraph's formatting, so style has to supply the properties that
    // differ. The separate pieces give Writer places to break the line.
    void ParagraphStart(std::string_view style)
    {
        out_.Token("\\pard\\plain ");
        out_.Token("\\ltrpar");
        out_.Token(style);
        out_.Token("\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0");
        out_.Token("\\pararsid" + Rsid() + " ");
        out_.Token("\\rtlch\\fcs1 \\af0\\afs22\\alang1025 ");
        out_.Token("\\ltrch\\fcs0 \\f37\\fs22\\lang1036\\langfe1033\\cgrid\\langnp1036\\langfenp1033 ");
    }

    void ParagraphEnd() { out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + Rsid() + " \\par }"); }

    void HeaderAndFooter(int section)
    {
        for (const std::string_view group : {"{\\headerr ", "{\\footerr "}) {
            out_.Token(group);
            ParagraphStart("\\s15\\ql \\li0\\ri0\\tqc\\tx4536\\tqr\\tx9072");
            // Index 2 is the first letter after the brace and backslash: 'h' for the header, 'f'
            // for the footer.
            if (group[2] == 'h') {
                out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + Rsid() + " ");
                // The first space after \endash ends the control word and is swallowed by the
                // reader; the second is the visible one.
                out_.Raw(ToCp1252("Rapport d’activité \\endash  chapitre ") + std::to_string(section) + "}");
            } else {
                out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + Rsid() + " Page }");
                // A field holds its instruction, PAGE, and the result last shown. The section
                // number stands in for that result.
                out_.Token("{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + Rsid() +
                    "  PAGE   \\\\* MERGEFORMAT }}{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
                    "\\lang1024\\langfe1024\\noproof\\insrsid" +
                    Rsid() + " " + std::to_string(section) + "}}}");
                out_.Token("\\sectd \\ltrsect\\linex0\\endnhere\\sectlinegrid360\\sectdefaultcl\\sftnbj ");
            }
            ParagraphEnd();
            out_.Raw("}");
        }
    }

    // A word as written in the document: its accented letters as raw
    // Windows-1252 bytes, or now and then as \'xx escapes.
    std::string Word()
    {
        const std::string& word = words_[random_.Next() % words_.size()];
        // Three words in ten take the escaped path, where "été" becomes \'e9t\'e9; one without
        // accents comes out unchanged.
        if (!random_.Chance(30))
            return word;
        std::string escaped;
        for (const char c : word) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                escaped += c;
            } else {
                escaped += "\\'";
                escaped += hex_[b].data();
            }
        }
        return escaped;
    }

    // Writes the words as separate pieces, so lines can break between them. It opens no group; the
    // caller does that and closes it.
    void Text(std::size_t words)
    {
        bool sentenceStart = true;
        for (std::size_t i = 0; i < words; ++i) {
            std::string word = Word();
            // Capitalises plain a to z only. A word that starts with an accented byte or an escape
            // keeps its form, since changing its first byte would damage the escape.
            if (sentenceStart && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            sentenceStart = false;
            // One draw decides the ending: 6 in 100 words get a full stop, 6 a comma, and one each
            // quotation marks, an apostrophe with s, or a colon. The other 85 stay bare.
            const std::uint64_t roll = random_.Next() % 100;
            if (roll < 6) {
                word += ".";
                sentenceStart = true;
            } else if (roll < 12) {
                word += ",";
            } else if (roll < 13) {
                word = "\\'ab\\~" + word + "\\~\\'bb";
            } else if (roll < 14) {
                word += "\\u8217\\'92s";
            } else if (roll < 15) {
                word += "\\~:";
            }
            // The last word gets no space, so the caller decides what follows it.
            out_.Token(word + (i + 1 < words ? " " : ""));
        }
    }

    void Heading(int section)
    {
        ParagraphStart("\\s1\\ql \\li0\\ri0\\sb240\\sa60\\keepn\\outlinelevel0");
        out_.Token("{\\rtlch\\fcs1 \\ab\\af1\\afs32 \\ltrch\\fcs0 \\b\\f1\\fs32\\kerning32\\insrsid" + Rsid() + " ");
        out_.Token("Chapitre " + std::to_string(section) + "\\~: ");
        Text(random_.Between(2, 8));
        // Raw keeps the brace on the same line as the last word.
        out_.Raw("}");
        ParagraphEnd();
    }

    void Paragraph()
    {
        ParagraphStart("\\qj \\li0\\ri0\\sa160\\sl259\\slmult1");
        const std::uint64_t runs = random_.Between(1, 6);
        for (std::uint64_t r = 0; r < runs; ++r) {
            // One run in twenty is a hyperlink of one to four words; the others hold 10 to 60
            // words. The link's text uses \cs18, the character style defined in the header.
            if (random_.Chance(5)) {
                out_.Token("{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid" + Rsid() +
                    " HYPERLINK \"https://www.exemple.fr/rapport/" + std::to_string(random_.Between(1, 999)) +
                    "\" }}{\\fldrslt {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs18\\ul\\cf2\\insrsid" + Rsid() + " ");
                Text(random_.Between(1, 4));
                // Closes the run, \fldrslt and \field, in that order.
                out_.Raw("}}}");
                continue;
            }
            out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 " + std::string(random_.Pick(kRunStarts)) + "\\insrsid" +
                Rsid() + " ");
            if (random_.Chance(10))
                out_.Token("\\tab ");
            Text(random_.Between(10, 60));
            out_.Raw(random_.Chance(5) ? "\\line }" : " }");
        }
        ParagraphEnd();
    }

    // count must not exceed kHexLine, the size the local array is made for. The digits are copied
    // without the NUL, so the view is given its length: 64 bytes make 128 characters.
    void HexLine(const unsigned char* bytes, std::size_t count)
    {
        char line[2 * kHexLine];
        for (std::size_t i = 0; i < count; ++i) {
            line[2 * i] = hex_[bytes[i]][0];
            line[2 * i + 1] = hex_[bytes[i]][1];
        }
        out_.Raw(std::string_view(line, 2 * count));
        out_.NewLine();
    }

    // A PNG picture as a word processor embeds it; compressed image data
    // looks random, so random bytes stand for it.
    void Picture(std::uint64_t bytes)
    {
        static constexpr unsigned char kPngStart[] = {
            0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R'};
        static constexpr unsigned char kPngEnd[] = {0x00, 0x00, 0x00, 0x00, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        const std::uint64_t width = random_.Between(200, 1600);
        const std::uint64_t height = random_.Between(150, 1200);
        ParagraphStart("\\qc \\li0\\ri0\\sa160\\sl259\\slmult1");
        out_.Token("{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\noproof\\insrsid" + Rsid() + " ");
        out_.Token("{\\*\\shppict{\\pict{\\*\\picprop\\shplid" + std::to_string(1025 + random_.Between(0, 500)) +
            "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}{\\sp{\\sn fFlipV}{\\sv 0}}"
            "{\\sp{\\sn fLayoutInCell}{\\sv 1}}}");
        out_.Token("\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0");
        // The goal size is in twips, and 15 twips are 1/96 inch: a width of 800 gives
        // \picwgoal12000, next to \picw20800.
        out_.Token("\\picw" + std::to_string(width * 26) + "\\pich" + std::to_string(height * 26) + "\\picwgoal" +
            std::to_string(width * 15) + "\\pichgoal" + std::to_string(height * 15) + "\\pngblip\\bliptag-" +
            std::to_string(random_.Between(100'000'000, 2'000'000'000)));
        std::string uid = "{\\*\\blipuid ";
        for (int i = 0; i < 16; ++i)
            uid += hex_[random_.Next() & 0xFF].data();
        out_.Token(uid + "}");
        // HexLine writes without wrapping, so the data has to start on a fresh line.
        out_.NewLine();

        std::array<unsigned char, kHexLine> line{};
        std::size_t used = 0;
        // Gathers bytes until a line is full, so the start, body and end of the picture run on
        // without a break in the line pattern.
        auto put = [&](unsigned char b) {
            line[used++] = b;
            if (used == kHexLine) {
                HexLine(line.data(), used);
                used = 0;
            }
        };
        for (const unsigned char b : kPngStart)
            put(b);
        // bytes counts the 16 fixed bytes at the start and the 12 at the end, so 6000 leaves a
        // body of 5972. The test keeps the unsigned subtraction from wrapping when bytes is
        // smaller than that.
        const std::uint64_t body =
            bytes > sizeof kPngStart + sizeof kPngEnd ? bytes - sizeof kPngStart - sizeof kPngEnd : 0;
        // One draw supplies eight bytes, lowest first. For 5972 the 747th draw supplies the last
        // four and its other half is dropped.
        for (std::uint64_t i = 0; i < body; i += 8) {
            std::uint64_t r = random_.Next();
            for (std::uint64_t k = i; k < std::min(body, i + 8); ++k, r >>= 8)
                put(static_cast<unsigned char>(r & 0xFF));
        }
        for (const unsigned char b : kPngEnd)
            put(b);
        // Writes the shorter last line: 6000 bytes fill 93 lines and leave 48 bytes. An exact
        // multiple of 64 leaves nothing, and no empty line is written.
        if (used > 0)
            HexLine(line.data(), used);
        // Closes \pict, \shppict and the run around them.
        out_.Raw("}}}");
        ParagraphEnd();
    }

    // Both references must outlive the Generator; GenerateRtf keeps the Writer on its stack and
    // the options belong to its caller.
    const RtfGeneratorOptions& options_;
    Writer& out_;
    Random random_;
    std::vector<std::string> words_;
    std::array<std::array<char, 3>, 256> hex_{};
};

}  // namespace

// Run ends with a flush, so on return the sink has received the whole document and the result is
// its exact length, which can differ from options.size.
std::uint64_t GenerateRtf(const RtfGeneratorOptions& options, const std::function<void(std::string_view)>& sink)
{
    Writer writer(sink, options.crlf);
    Generator(options, writer).Run();
    return writer.Total();
}

std::string GenerateRtf(const RtfGeneratorOptions& options)
{
    std::string document;
    // The extra 64 KB allow for a document that ends above the requested size, which would
    // otherwise make the string grow and copy itself near the end.
    document.reserve(options.size + 65536);
    GenerateRtf(options, [&document](std::string_view chunk) { document += chunk; });
    return document;
}

}  // namespace tavirel::bench
