#include "engine/CompleteWriter.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "engine/BodyLexing.h"
#include "engine/LineBreakWriter.h"
#include "engine/PageDecision.h"
#include "engine/SectionFollowing.h"
#include "engine/TokenValue.h"

namespace tavirel {
namespace {

// Writes the copy of WriteCompleted. A run is the document's header (with
// the implicit first section's properties), or a section's properties; its
// words are written at once where their value is known, and the page sizes
// and orientation flags, which hang on the whole run, are held back with the
// text around them until the run is decided (at most HeldPropertyUnits
// units), PageDecision giving what they become.
template <class Unit>
class CompleteWriter {
public:
    CompleteWriter(const PageRequest& request, LineBreakWriter<Unit>& out)
        : page_(request), out_(out), landscapeWord_(AsUnits<Unit>("\\landscape")),
          lndscpsxnWord_(AsUnits<Unit>("\\lndscpsxn")), mirrorWord_(AsUnits<Unit>("\\margmirror"))
    {
        for (std::size_t k = 0; k < MarginCount; ++k)
            FormatWord(k);
        UseSectionMargins();
        StartRun(Stage::HeaderRun, true);
    }

    // The lexer's events.

    void Begin(const Unit* piece, std::size_t size)
    {
        piece_ = piece;
        pieceSize_ = size;
        written_ = 0;
    }
    void End(std::size_t consumed)
    {
        CopyTo(consumed);
        if (consumed > 0)
            lastUnit_ = piece_[consumed - 1];
    }
    // Binary data is held with the run's text, copied as it is, so that
    // the run is decided from all its words wherever the data stands.
    void Binary(std::size_t begin, std::size_t end)
    {
        CopyTo(begin);
        written_ = end;
        if (!holding_) {
            out_.WriteVerbatim(piece_ + begin, end - begin);
            return;
        }
        marks_.push_back({held_.size(), kBinaryMark, end - begin});
        held_.insert(held_.end(), piece_ + begin, piece_ + end);
        if (held_.size() > HeldPropertyUnits)
            Settle();
    }
    void ParameterRest(std::size_t begin, std::size_t end)
    {
        if (!dropRest_)
            return;
        CopyTo(begin);
        written_ = end;
    }
    // A group that is no destination, inside the document's group, starts
    // the text: readers would forget words added inside it at its end.
    void GroupOpened(std::size_t at, bool destination, std::size_t depth)
    {
        if (destination || depth == 0 || !RunOpen())
            return;
        CopyTo(at);
        EndRun(false);
    }
    void GroupClosed(std::size_t at) { closedAt_ = at; }
    // A destination that begins after other words of the run's group hides
    // the rest of it ("{\rtf1\ansi\*\x ..."): the run ends before it, or
    // its words would be added where readers never look.
    void DestinationBegins(std::size_t at)
    {
        if (!RunOpen())
            return;
        CopyTo(at);
        EndRun(false);
    }
    // A bookmark, a field, a picture... opens the document's content: the
    // run ends before its group, where every reader still takes the words.
    void ContentOpened(std::size_t at)
    {
        if (!RunOpen())
            return;
        CopyTo(at);
        EndRun(false);
    }
    // Until a run ends, its text may begin without "\pard", "\plain" or
    // "\par" before it ("{\rtf1 Hello\par}"): the run ends there, so that
    // no word is added after text.
    bool watchingText() const { return RunOpen(); }
    void TextBegins(std::size_t at)
    {
        CopyTo(at);
        // The blank ends the words added just before the text, which the
        // text's letters or digits would otherwise run on ("\lndscpsxnHello");
        // readers drop it. A copy written before has its words already, and
        // their blank: it gets no second.
        if (EndRun(false))
            out_.WriteVerbatim(kBlank, 1);
    }
    // A last section with no text after its "\sect" gets no words: given
    // page words, LibreOffice lays it out as one more, blank, page.
    bool DocumentClosed()
    {
        CopyTo(closedAt_);
        if (stage_ == Stage::SectionRun && section_ > 1)
            Settle();
        else if (RunOpen())
            EndRun(false);
        stage_ = Stage::Done;
        return true;
    }

    [[gnu::always_inline]] bool Keyword(const KeywordToken<Unit>& token)
    {
        dropRest_ = false;
        if (token.afterDocument || stage_ == Stage::Done)
            return true;
        if (token.inPageStyleTable) {
            TakeStyleWord(token);
            return true;
        }
        if (token.inIgnorableDestination)
            return true;
        switch (token.keyword) {
        case WordSect:
            CopyTo(token.begin);
            if (RunOpen())
                EndRun(false);
            CopyTo(token.end);
            ++section_;
            UseSectionMargins();
            StartRun(Stage::SectionRun, false);
            return true;
        case WordSectd:
            if (stage_ == Stage::HeaderRun && holding_) {
                // The header's paper follows the first section's page, so
                // that a reader that takes only the paper lays page 1 out
                // right: the header stays held until that section is decided.
                CopyTo(token.begin);
                AddHeaderWords(true);
                CopyTo(token.end);
                headerHeld_ = true;
                StartRun(Stage::SectionRun, true);
            } else if (stage_ != Stage::SectionRun) {
                CopyTo(token.begin);
                if (RunOpen())
                    EndRun(true);
                CopyTo(token.end);
                StartRun(Stage::SectionRun, true);
            } else {
                ResetSection();
            }
            return true;
        case WordPard:
        case WordPlain:
        case WordPar:
            if (RunOpen()) {
                CopyTo(token.begin);
                EndRun(false);
            }
            return true;
        case WordLandscape:
        case WordLndscpsxn:
            TakeFlag(token);
            return true;
        case WordMargmirror:
        case WordMargmirsxn:
            TakeMirror(token);
            return true;
        case WordRtlgutter:
        case WordGutterprl:
            // Which side the gutter widens: kept as written, unless mirror
            // margins are asked on or off, which put it on the left (inside).
            if (page_.Mirror())
                DropWord(token);
            return true;
        default:
            break;
        }
        TakeWord(token);
        return true;
    }

    // Ends the copy: a document cut before its text ends with the words it
    // lacks (after a blank when it ends in a lone backslash, which would
    // otherwise escape the first one), unless it is cut inside binary data or
    // a destination, where words are no page: added there, they would only
    // be added again each time the copy is written.
    void Finish(bool endsInLoneBackslash, bool cutInData)
    {
        if (RunOpen() && !cutInData) {
            if (endsInLoneBackslash) {
                Settle();
                out_.WriteVerbatim(kBlank, 1);
            }
            EndRun(false);
        }
        Settle();
    }

private:
    // Where the writer stands in the document, moved by these events:
    //   HeaderRun  -- "\sectd" -->                SectionRun (the header ends; the
    //                                             implicit first section gets no words)
    //   HeaderRun, SectionRun -- "\pard", "\plain", "\par", a group that is
    //                 no destination, text, a destination begun after other
    //                 words of its group --> Text (the run ends: its missing
    //                                             words are added)
    //   HeaderRun, SectionRun, Text -- "\sect" --> SectionRun (an open run ends first)
    //   Text       -- "\sectd" -->                SectionRun
    //   SectionRun -- "\sectd" -->                SectionRun (the section's own
    //                                             words and flag are forgotten)
    //   any        -- the document's closing brace --> Done (an open run ends first)
    // Within a run, holding_ tells whether its page is still undecided.
    enum class Stage {
        HeaderRun,  // the document's header, with the implicit first section's properties
        SectionRun,  // a section's properties, after its "\sectd" or the "\sect" before it
        Text,  // a section's text: nothing is added until the next section
        Done,  // after the document's closing brace: copied as it is
    };

    static constexpr std::size_t kLandscapeMark = MarginCount, kLndscpsxnMark = MarginCount + 1,
                                 kBinaryMark = MarginCount + 2;
    static constexpr Unit kBlank[] = {Unit(' ')};

    // Something held back that is written once the run is decided.
    struct Mark {
        std::size_t at;  // in held_
        std::size_t what;  // a page size's keyword, one of the flag marks, or kBinaryMark
        // kBinaryMark: the units of binary data held from at; a flag's mark:
        // 1 when the blank that ended the flag goes with it.
        std::size_t length = 0;
    };

    bool RunOpen() const { return stage_ == Stage::HeaderRun || stage_ == Stage::SectionRun; }

    // The word written for keyword k, formatted once per value.
    void FormatWord(std::size_t k)
    {
        if (page_.Replaces(k))
            words_[k] = AsUnits<Unit>(std::string(MarginKeywords[k].controlWord) + std::to_string(page_.Twips(k)));
    }

    // The section margin words of the section the writer is in, where each
    // section has its own (the page's words keep the first section's).
    void UseSectionMargins()
    {
        const std::vector<SectionMargins>& margins = page_.SectionMarginsAsked();
        if (margins.empty())
            return;
        const SectionMargins& own = margins[std::min(section_, margins.size()) - 1];
        for (const auto& [side, twips] : {std::pair{PageSide::Left, std::optional{own.left}},
                 std::pair{PageSide::Right, std::optional{own.right}}, std::pair{PageSide::Top, std::optional{own.top}},
                 std::pair{PageSide::Bottom, std::optional{own.bottom}}, std::pair{PageSide::Header, own.header},
                 std::pair{PageSide::Footer, own.footer}}) {
            const std::size_t k = KeywordOf(side, WordScope::Section);
            if (twips && page_.Replaces(k))
                words_[k] = AsUnits<Unit>(std::string(MarginKeywords[k].controlWord) + std::to_string(*twips));
        }
    }

    // Copies the piece's units up to upTo (held back while holding).
    [[gnu::always_inline]] void CopyTo(std::size_t upTo)
    {
        if (upTo > written_)
            CopyUnits(piece_ + written_, upTo - written_);
        written_ = std::max(written_, upTo);
    }

    [[gnu::always_inline]] void CopyUnits(const Unit* p, std::size_t n)
    {
        if (!holding_) {
            out_.WriteText(p, n);
            return;
        }
        held_.insert(held_.end(), p, p + n);
        if (held_.size() > HeldPropertyUnits)
            Settle();
    }

    [[gnu::always_inline]] void WriteWord(std::basic_string_view<Unit> word)
    {
        if (holding_)
            held_.insert(held_.end(), word.begin(), word.end());
        else
            out_.WriteVerbatim(word);
    }

    // A page keyword that readers apply: noted for the run, and written
    // anew when asked.
    [[gnu::always_inline]] void TakeWord(const KeywordToken<Unit>& token)
    {
        const std::size_t k = token.keyword;
        const bool paperSize = PageDecision::IsPaperSize(k) && RunOpen();
        if (holding_ && (paperSize || PageDecision::IsSectionSize(k)))
            NoteSize(token, paperSize);
        if (RunOpen() && (PerSection(k) || stage_ == Stage::HeaderRun))
            appeared_[k] = true;
        if (page_.Replaces(k))
            ReplaceWord(token);
    }

    // A size of the run's own page, which decides its orientation. Out of
    // line, as the other rare steps of a run (Settle, EndRun, StartRun,
    // TakeFlag): what each word costs stays a few instructions.
    [[gnu::noinline]] void NoteSize(KeywordToken<Unit> token, bool paperSize)
    {
        const std::size_t k = token.keyword;
        if (const std::optional<PageValue> found = ValueOf(token); found && found->state == PageValue::State::Valid) {
            const std::int32_t number = std::stoi(found->digits);
            if (paperSize) {
                (k == PageDecision::PaperW ? own_.paperW : own_.paperH) = number;
                own_.paperInRun = true;
            }
            if (PageDecision::IsSectionSize(k))
                (k == PageDecision::PgW ? own_.sectionW : own_.sectionH) = number;
        }
    }

    // Writes the word asked in place of token: a page size waits for its
    // run's orientation.
    [[gnu::always_inline]] void ReplaceWord(const KeywordToken<Unit>& token)
    {
        const std::size_t k = token.keyword;
        if (!holding_ && token.begin > written_) {
            out_.WriteTextThenVerbatim(piece_ + written_, token.begin - written_, words_[k]);
            written_ = token.end;
            dropRest_ = token.digitsContinue;
            return;
        }
        CopyTo(token.begin);
        if ((PageDecision::IsPaperSize(k) || PageDecision::IsSectionSize(k)) && holding_)
            marks_.push_back({held_.size(), k});
        else
            WriteWord(words_[k]);
        written_ = token.end;
        dropRest_ = token.digitsContinue;
    }

    // A word of the page-style table "{\*\pgdsctbl ...}", which LibreOffice
    // reads with the page: its section words get the page asked, as the
    // section that follows it. Nothing is added to it.
    [[gnu::noinline]] void TakeStyleWord(KeywordToken<Unit> token)
    {
        if (token.keyword < MarginCount && IsSectionKeyword(token.keyword) && page_.Replaces(token.keyword))
            ReplaceWord(token);
    }

    [[gnu::noinline]] void TakeFlag(KeywordToken<Unit> token)
    {
        const bool document = token.keyword == WordLandscape;
        const bool ownRun = RunOpen();
        if (!(document ? page_.paperSizeWritten() : page_.sectionSizeWritten()))
            return;
        CopyTo(token.begin);
        // The blank that ends the word goes with it: left alone after a
        // brace, it would be a space of the text.
        const bool blank = token.end < pieceSize_ && piece_[token.end] == Unit(' ');
        written_ = token.end + (blank ? 1 : 0);
        // A flag already written for this run goes: a second says nothing.
        bool& written = document ? paperFlagWritten_ : sectionFlagWritten_;
        if (written)
            return;
        // Its run is not decided yet: the flag stays where it stands when the
        // run turns out landscape, so that a copy written again keeps it there.
        if (holding_ && ownRun) {
            marks_.push_back({held_.size(), document ? kLandscapeMark : kLndscpsxnMark, blank ? 1u : 0u});
            written = true;
            return;
        }
        if (document ? page_.PaperIsLandscape() : page_.SectionIsLandscape()) {
            WriteWord(document ? landscapeWord_ : lndscpsxnWord_);
            if (blank)
                WriteWord(std::basic_string_view<Unit>(kBlank, 1));
            written = true;
        }
    }

    // Mirror margins asked on: noted where the header writes them. Asked
    // off: the word goes, and the blank that ends it unless a control word
    // stands just before it, which the next letters would otherwise run on.
    void TakeMirror(const KeywordToken<Unit>& token)
    {
        const std::optional<bool> mirror = page_.Mirror();
        if (!mirror)
            return;
        if (*mirror) {
            if (stage_ == Stage::HeaderRun && token.keyword == WordMargmirror)
                mirrorWritten_ = true;
            return;
        }
        DropWord(token);
    }

    // Removes token's word, and the blank that ends it unless a control word
    // stands just before it, which the next letters would otherwise run on.
    void DropWord(const KeywordToken<Unit>& token)
    {
        CopyTo(token.begin);
        const bool blank = token.end < pieceSize_ && piece_[token.end] == Unit(' ');
        const auto before = static_cast<unsigned>(token.begin > 0 ? piece_[token.begin - 1] : lastUnit_);
        const bool afterWord = lexer_detail::IsLetter(before) || lexer_detail::IsDigit(before);
        written_ = token.end + (blank && !afterWord ? 1 : 0);
    }

    // Whether keyword k is written in each section's run.
    static bool PerSection(std::size_t k) { return IsSectionKeyword(k) || MarginKeywords[k].sectionInLibreOffice; }

    [[gnu::noinline]] void StartRun(Stage stage, bool reset)
    {
        stage_ = stage;
        if (reset)
            ResetSection();
        for (std::size_t k = 0; k < MarginCount; ++k)
            if (PerSection(k))
                appeared_[k] = false;
        paperFlagWritten_ = false;
        sectionFlagWritten_ = false;
        holding_ = page_.paperSizeWritten() || page_.sectionSizeWritten();
        own_.paperInRun = false;
    }

    [[gnu::noinline]] void ResetSection()
    {
        own_.sectionW.reset();
        own_.sectionH.reset();
        sectionFlagWritten_ = false;
        for (std::size_t k = 0; k < MarginCount; ++k)
            if (PerSection(k))
                appeared_[k] = false;
    }

    // Decides the run and writes what was held back.
    [[gnu::noinline]] void Settle()
    {
        if (!holding_)
            return;
        page_.Decide(own_, stage_ == Stage::HeaderRun || headerHeld_);
        headerHeld_ = false;
        for (const std::size_t k : {PageDecision::PaperW, PageDecision::PaperH, PageDecision::PgW, PageDecision::PgH})
            FormatWord(k);
        holding_ = false;
        std::size_t from = 0;
        for (const Mark& mark : marks_) {
            out_.WriteText(held_.data() + from, mark.at - from);
            from = mark.at;
            if (mark.what == kBinaryMark) {
                out_.WriteVerbatim(held_.data() + mark.at, mark.length);
                from += mark.length;
            } else if (mark.what < MarginCount) {
                WriteWord(words_[mark.what]);
            } else if (mark.what == kLandscapeMark ? page_.PaperIsLandscape() : page_.SectionIsLandscape()) {
                WriteWord(mark.what == kLandscapeMark ? landscapeWord_ : lndscpsxnWord_);
                if (mark.length != 0)
                    WriteWord(std::basic_string_view<Unit>(kBlank, 1));
            }
        }
        out_.WriteText(held_.data() + from, held_.size() - from);
        held_.clear();
        marks_.clear();
    }

    // Ends the run where its text begins: writes what was held back, then
    // the words the run lacks, and returns whether it added any. bySectd: the
    // implicit first section is reset by the "\sectd" that follows, so it
    // gets no section words.
    [[gnu::noinline]] bool EndRun(bool bySectd)
    {
        Settle();
        bool added = false;
        const auto add = [&](std::basic_string_view<Unit> word) {
            WriteWord(word);
            added = true;
        };
        const bool header = stage_ == Stage::HeaderRun;
        if (header)
            added = AddHeaderWords(false);
        if (!bySectd) {
            for (std::size_t k = 0; k < MarginCount; ++k)
                if ((IsSectionKeyword(k) || (!header && PerSection(k))) && page_.Adds(k) && !appeared_[k])
                    add(words_[k]);
            if (page_.sectionSizeWritten() && page_.SectionIsLandscape() && !sectionFlagWritten_)
                add(lndscpsxnWord_);
        }
        stage_ = Stage::Text;
        return added;
    }

    // Adds the document words the header lacks, and returns whether it
    // added any. held: the header's page is not decided yet, and its sizes
    // and flag are marked to be written once it is.
    bool AddHeaderWords(bool held)
    {
        bool added = false;
        for (std::size_t k = 0; k < MarginCount; ++k) {
            if (IsSectionKeyword(k) || !page_.Adds(k) || appeared_[k])
                continue;
            if (held && PageDecision::IsPaperSize(k))
                marks_.push_back({held_.size(), k});
            else
                WriteWord(words_[k]);
            added = true;
        }
        if (page_.paperSizeWritten() && !paperFlagWritten_) {
            if (held)
                marks_.push_back({held_.size(), kLandscapeMark, 0});
            else if (page_.PaperIsLandscape())
                WriteWord(landscapeWord_);
            added = added || held || page_.PaperIsLandscape();
        }
        paperFlagWritten_ = false;
        if (page_.Mirror().value_or(false) && !mirrorWritten_) {
            WriteWord(mirrorWord_);
            added = true;
        }
        return added;
    }

    PageDecision page_;
    LineBreakWriter<Unit>& out_;
    bool headerHeld_ = false;  // the header waits for the first section's page
    const std::basic_string<Unit> landscapeWord_, lndscpsxnWord_, mirrorWord_;
    bool mirrorWritten_ = false;  // the header writes "\margmirror"
    Unit lastUnit_ = Unit(' ');
    std::size_t section_ =
        1;  // the section being written, 1 for the first  // the last unit of the pieces before this one
    PerKeyword<std::basic_string<Unit>> words_;  // the word written for each keyword replaced
    Stage stage_ = Stage::HeaderRun;
    // The run's page is undecided: its text, and what was read of it, is
    // held back (from the run's start while a size it decides is written,
    // until its end or HeldPropertyUnits units).
    bool holding_ = false;
    const Unit* piece_ = nullptr;
    std::size_t pieceSize_ = 0;
    std::size_t written_ = 0;  // the units of the piece copied or held so far
    std::size_t closedAt_ = 0;  // the last closing brace
    bool dropRest_ = false;  // the digits running on belong to a replaced word
    // A flag of the run has been written, or marked to be written where it
    // stands once the run is decided.
    bool paperFlagWritten_ = false;
    bool sectionFlagWritten_ = false;
    std::vector<Unit> held_;
    std::vector<Mark> marks_;
    std::array<bool, MarginCount> appeared_{};  // the keyword was written in the run
    OwnPage own_;
};

template <class Unit>
void CompleteBody(EncodedBody& body, const PageRequest& request, const ByteSink& sink, const SectionReceiver* sections,
    std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    LineBreakWriter<Unit> out(body.encoding(), sink);
    CompleteWriter<Unit> writer(request, out);
    LexWriting(reader, lexer, writer, sections, pieceUnits);
    // Readers stop at the cut, and the page words the copy would lack there
    // cannot be added: refused rather than written with a partial page.
    if (lexer.inBinaryData())
        throw Error(Tr(u"Document coupé dans des données binaires (\\bin) : page non complétée, rien n'est écrit."));
    writer.Finish(lexer.endsInLoneBackslash(), lexer.inBinaryData() || lexer.inIgnorableDestination());
    out.Finish(lexer.inBinaryData(), reader.oddLastByte());
}

void Complete(ByteSource& source, const PageRequest& request, const ByteSink& sink, const SectionReceiver* sections,
    std::size_t pieceUnits)
{
    EncodedBody body(source);
    if (body.isUtf16())
        CompleteBody<char16_t>(body, request, sink, sections, pieceUnits);
    else
        CompleteBody<char>(body, request, sink, sections, pieceUnits);
}

}  // namespace

void WriteCompleted(ByteSource& source, const PageRequest& request, const ByteSink& sink, std::size_t pieceUnits)
{
    Complete(source, request, sink, nullptr, pieceUnits);
}

void WriteCompleted(ByteSource& source, const PageRequest& request, const ByteSink& sink,
    const SectionReceiver& sections, std::size_t pieceUnits)
{
    Complete(source, request, sink, &sections, pieceUnits);
}

}  // namespace tavirel
