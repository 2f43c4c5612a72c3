// Windows-1252, the fixed 8-bit code page of everything the program reads or
// writes as 8-bit text: the results text file, search-set list files that
// are not UTF-8, and the scrambled sample list.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::codepage {

// The code of ch in Windows-1252, or nothing when the code page cannot hold it.
std::optional<unsigned char> toWindows1252(char16_t ch);

// The character of a Windows-1252 code (every code has one).
char16_t fromWindows1252(unsigned char code);

// Encodes text; characters the code page cannot hold become '?'.
QByteArray encodeWindows1252(QStringView text);

// The same, appended to out.
void appendWindows1252(QByteArray &out, QStringView text);

QString decodeWindows1252(const QByteArray &bytes);

}  // namespace velmora::codepage
