// Every sample document from the corpus folder: read, rewritten with the same
// values and with new ones, saved and read again.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Margins.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::ReadBytes;

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    if (const std::string dir = tavirel::testing::CorpusDir(); !dir.empty())
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".rtf")
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The file's bytes with every line break written as CR LF, as a save writes them.
std::string NormalisedBytes(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += "\r\n";
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += bytes[i];
        }
    }
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

bool IsRealTokenAt(std::u16string_view text, std::size_t p, std::u16string_view token)
{
    if (text.substr(p, token.size()) != token)
        return false;
    std::size_t run = 0;
    while (p > run && text[p - run - 1] == u'\\')
        ++run;
    const std::size_t after = p + token.size();
    return run % 2 == 0 && (after >= text.size() || text[after] < u'0' || text[after] > u'9');
}

}  // namespace

class Corpus : public ::testing::TestWithParam<std::string> { };

TEST_P(Corpus, ReadsRewritesAndSavesWithoutDamage)
{
    const std::string& path = GetParam();
    tavirel::testing::TempDir dir;
    DocumentLines doc;
    doc.LoadFromFile(path);
    MARGES tokens;
    MarginReader(doc, tokens, NumberFormat::Comma()).MARGES_INIT([](int, const std::u16string&) {});

    // Unchanged values: the input comes back with only its line breaks normalised.
    std::vector<std::u16string> same(RowCount);
    for (int i = 1; i <= RowCount; ++i)
        same[static_cast<std::size_t>(i - 1)] = tokens[i].empty()
            ? u"0"
            : tokens[i].substr(KeywordRows[static_cast<std::size_t>(i - 1)].controlWord.size());
    doc.SaveToFile(dir / "same.rtf", MarginEdits(doc.Text(), tokens, same));
    EXPECT_EQ(ReadBytes(dir / "same.rtf"), NormalisedBytes(ReadBytes(path)));

    // New values: exactly the real occurrences of the recorded tokens change.
    std::vector<std::u16string> changed(RowCount);
    for (int i = 1; i <= RowCount; ++i)
        changed[static_cast<std::size_t>(i - 1)] = u"9" + std::u16string(static_cast<std::size_t>(i % 5 + 1), u'7');
    doc.SaveToFile(dir / "new.rtf", MarginEdits(doc.Text(), tokens, changed));
    DocumentLines out;
    out.LoadFromFile(dir / "new.rtf");
    EXPECT_EQ(out.encoding(), doc.encoding());

    const std::u16string_view in = doc.Text();
    const std::u16string_view written = out.Text();
    std::size_t i = 0, o = 0, replaced = 0;
    while (i < in.size() && o < written.size()) {
        bool matched = false;
        for (int k = 1; k <= RowCount && !matched; ++k) {
            const std::u16string& token = tokens[k];
            const std::u16string replacement =
                std::u16string(KeywordRows[static_cast<std::size_t>(k - 1)].controlWord) +
                changed[static_cast<std::size_t>(k - 1)];
            if (!token.empty() && IsRealTokenAt(in, i, token)) {
                ASSERT_EQ(written.substr(o, replacement.size()), replacement) << "at " << i;
                i += token.size();
                o += replacement.size();
                ++replaced;
                matched = true;
            }
        }
        if (!matched) {
            ASSERT_EQ(in[i], written[o]) << "at " << i;
            ++i;
            ++o;
        }
    }
    EXPECT_EQ(i, in.size());
    EXPECT_EQ(o, written.size());

    // Reading the rewritten document gives the new values.
    MARGES reread;
    MarginReader(out, reread, NumberFormat::Comma()).MARGES_INIT([](int, const std::u16string&) {});
    for (int k = 1; k <= RowCount; ++k) {
        if (!tokens[k].empty()) {
            EXPECT_EQ(reread[k],
                std::u16string(KeywordRows[static_cast<std::size_t>(k - 1)].controlWord) +
                    changed[static_cast<std::size_t>(k - 1)]);
        }
    }
    if (std::any_of(tokens.tokens.begin(), tokens.tokens.end(), [](const auto& t) { return !t.empty(); })) {
        EXPECT_GT(replaced, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Corpus, ::testing::ValuesIn(CorpusFiles()), [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = std::filesystem::path(info.param).stem().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);
