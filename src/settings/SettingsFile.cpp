#include "settings/SettingsFile.h"

#include "convert/Utf.h"

#include <algorithm>
#include <cstdlib>

namespace tavirel {
std::u16string ReadMarginSetting(const IniFile& file, std::size_t index)
{
    const MarginKeyword& keyword = MarginKeywords.at(index);
    return file.ReadString(SettingsSection, FromUtf8(keyword.key), FromUtf8(keyword.defaultTwips));
}

PerKeyword<std::u16string> ReadMarginSettings(const IniFile& file)
{
    std::vector<IniEntry> keys;
    for (const MarginKeyword& keyword : MarginKeywords)
        keys.push_back({FromUtf8(keyword.key), FromUtf8(keyword.defaultTwips)});
    const std::vector<std::u16string> read = file.ReadStrings(SettingsSection, keys);
    PerKeyword<std::u16string> values;
    std::copy(read.begin(), read.end(), values.begin());
    return values;
}

void WriteMarginSettings(const IniFile& file, const PerKeyword<std::u16string>& values)
{
    WriteMarginSettings(file, values, {});
}

void WriteMarginSettings(
    const IniFile& file, const PerKeyword<std::u16string>& values, const std::vector<IniEntry>& moreEntries)
{
    std::vector<IniEntry> entries;
    for (std::size_t i = 0; i < MarginCount; ++i)
        entries.push_back({FromUtf8(MarginKeywords[i].key), values[i]});
    entries.insert(entries.end(), moreEntries.begin(), moreEntries.end());
    file.WriteStrings(SettingsSection, entries);
}

}  // namespace tavirel
