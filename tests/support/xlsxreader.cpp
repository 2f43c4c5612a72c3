/*
 * Reads the first worksheet of an .xlsx package back into an XlsxSheet. readXlsx loads the whole
 * file and opens it as a ZIP archive. It reads the shared string table first, so that cells of
 * type "s" can be resolved by their index. It then streams sheet1.xml once: "col" elements fill
 * the widths, and "c" elements fill the cells keyed by (row, column). A file that cannot be
 * opened, or a missing sheet, returns an empty sheet with readable left false, and so does an
 * exception or an XML error.
 */
#include "xlsxreader.h"

#include "drawing/package/zipentries.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <exception>

namespace velmora::testing {
namespace {

// "_xHHHH_" stands for a character XML cannot hold.
QString unescapeOoxml(QString text)
{
    // Compiled once and reused on every call.
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QRegularExpressionMatch match;
    qsizetype from = 0;
    while ((match = escaped.match(text, from)).hasMatch()) {
        const QChar ch(char16_t(match.captured(1).toUShort(nullptr, 16)));
        text.replace(match.capturedStart(), match.capturedLength(), ch);
        // The search resumes just after the inserted character, so an underscore it produced
        // cannot start a new match. For example "_x005F_x0041_" becomes "_x0041_" with from = 1,
        // and the text stays as it is.
        from = match.capturedStart() + 1;
    }
    return text;
}

// Each "si" gives exactly one list entry, so a cell's shared string index is its position in the
// list. All "t" runs inside an "si" (rich text) are joined.
QStringList sharedStrings(const QByteArray &xmlBytes)
{
    QStringList strings;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            QString text;
            // The atEnd() check stops the inner loop on truncated XML, which would otherwise never
            // reach the closing "si".
            while (!(xml.isEndElement() && xml.name() == QLatin1String("si")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("t"))
                    text += xml.readElementText();
            }
            strings << unescapeOoxml(text);
        }
    }
    return strings;
}

// "B12" -> (12, 2)
std::pair<int, int> cellAt(const QString &reference)
{
    // Letters count in base 26 with A = 1. For example "AB3" gives 1*26 + 2 = 28, so the result is
    // (3, 28). A reference without digits gives row 0.
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    return {reference.mid(i).toInt(), column};
}

}  // namespace

XlsxSheet readXlsx(const QString &path)
{
    XlsxSheet sheet;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sheet;
    const QByteArray bytes = file.readAll();
    try {
        // The ZIP reader may throw; the catch below turns that into an unreadable sheet.
        drawing::package::ZipArchive zip(bytes);
        QStringList strings;
        if (const drawing::package::ZipEntry *entry = zip.find(QStringLiteral("xl/sharedStrings.xml")))
            strings = sharedStrings(zip.read(*entry));
        const drawing::package::ZipEntry *entry = zip.find(QStringLiteral("xl/worksheets/sheet1.xml"));
        if (!entry)
            return sheet;
        QXmlStreamReader xml(zip.read(*entry));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("col")) {
                const auto attributes = xml.attributes();
                const int first = attributes.value(QLatin1String("min")).toInt();
                const int last = attributes.value(QLatin1String("max")).toInt();
                // Every column from min to max gets the same width. For example min 2 and max 4
                // set columns 2, 3 and 4.
                for (int c = first; c <= last; ++c)
                    sheet.widths[c] = attributes.value(QLatin1String("width")).toDouble();
            } else if (xml.name() == QLatin1String("c")) {
                const auto at = cellAt(xml.attributes().value(QLatin1String("r")).toString());
                const QString type = xml.attributes().value(QLatin1String("t")).toString();
                QString value;
                while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
                    xml.readNext();
                    // Both "v" and inline "t" text are gathered, so plain values and inline
                    // strings are read the same way.
                    if (xml.isStartElement() && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")))
                        value += xml.readElementText();
                }
                // QStringList::value gives an empty string for an index out of range. Other types
                // keep their text as written, with numbers still as text.
                sheet.cells[at] = type == QLatin1String("s") ? strings.value(value.toInt()) : unescapeOoxml(value);
            }
        }
        // Set only after the whole sheet has been walked; a parse error leaves it false.
        sheet.readable = !xml.hasError();
    } catch (const std::exception &) {
        sheet.readable = false;
    }
    return sheet;
}

}  // namespace velmora::testing
