// Fuzzes the reader of search-set list files: any bytes give lines without
// line breaks in them, and the lines joined by "\n" are the file's text with
// its CR LF and CR breaks made LF and one final break dropped. The text is
// UTF-8 when the bytes are well-formed UTF-8 (a byte-order mark is no part
// of it), Windows-1252 otherwise.
#include "fuzz_check.h"
#include "search/listfile.h"
#include "shell/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// Whether the bytes are well-formed UTF-8: shortest forms only, no
// surrogates, nothing past U+10FFFF, no sequence cut short.
bool isUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = std::uint8_t(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = std::uint8_t(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += more + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    static QTemporaryDir folder;
    static const QString path = QDir(folder.path()).filePath(QStringLiteral("sets.txt"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(path);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                      "cannot write the list file");
    }
    const QStringList lines = search::ReadTextLines(path);
    fuzz::require(!lines.isEmpty(), "no lines at all");
    for (const QString &line : lines)
        fuzz::require(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), "a line holds a break");

    QString expected = isUtf8(bytes) ? QString::fromUtf8(bytes) : codepage::decodeWindows1252(bytes);
    expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (expected.endsWith(QLatin1Char('\n')))
        expected.chop(1);
    fuzz::require(lines.join(QLatin1Char('\n')) == expected, "lines that are not the file's text");

    const QStringList entries = search::listFileEntries(lines);
    fuzz::require(entries.size() <= lines.size(), "more entries than lines");
    for (const QString &entry : entries)
        fuzz::require(entry.count(QLatin1Char(' ')) < entry.size(), "an entry of spaces only");
    return 0;
}
