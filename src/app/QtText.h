#pragma once
// Our texts are std::u16string; Qt's are QString. Both are UTF-16.

#include <string>
#include <string_view>

#include <QString>

namespace tavirel {

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace tavirel
