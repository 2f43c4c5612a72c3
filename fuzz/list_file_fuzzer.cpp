// Fuzzes the reader of search-set list files: any bytes give lines without
// line breaks in them, and the lines joined by "\n" are the file's text with
// its CR LF and CR breaks made LF and one final break dropped.
#include "fuzz_check.h"
#include "search/listfile.h"
#include "shell/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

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

    QString expected = codepage::decodeWindows1252(bytes);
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
