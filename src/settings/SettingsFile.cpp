/*
 * Maps the keyword table to INI entries and back by position: entry i, value i and
 * MarginKeywords[i] stand for the same keyword in both directions.
 */
#include "settings/SettingsFile.h"

#include "convert/Utf.h"

#include <algorithm>
#include <cstdlib>

namespace tavirel {
MarginSettingsReading ReadMarginSettings(const IniFile& file)
{
    std::vector<IniEntry> keys;
    for (const MarginKeyword& keyword : MarginKeywords)
        keys.push_back({FromUtf8(keyword.key), FromUtf8(keyword.defaultTwips)});
    IniReading read = file.ReadStringsReporting(SettingsSection, keys);
    MarginSettingsReading reading;
    // Relies on one value per key, in key order, also when the file has a problem.
    std::copy(read.values.begin(), read.values.end(), reading.values.begin());
    reading.problem = std::move(read.problem);
    return reading;
}

void WriteMarginSettings(
    const IniFile& file, const PerKeyword<std::u16string>& values, const std::vector<IniEntry>& moreEntries)
{
    std::vector<IniEntry> entries;
    for (std::size_t i = 0; i < MarginCount; ++i)
        entries.push_back({FromUtf8(MarginKeywords[i].key), values[i]});
    // Written last, so they win over an equal key.
    entries.insert(entries.end(), moreEntries.begin(), moreEntries.end());
    file.WriteStrings(SettingsSection, entries);
}

}  // namespace tavirel
