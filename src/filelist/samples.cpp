/*
 * Builds, stores and reads back the list of sample files. BuildSampleList lists the Samples
 * folder, escapes each path so it fits Windows-1252 codes, joins the paths with "|" and writes the
 * text scrambled into the Snapshot setting. LoadSampleFiles undoes these steps in reverse order:
 * it unscrambles the setting, splits and unescapes the paths, and adds those that exist and are
 * not listed yet.
 */
#include "filelist/samples.h"

#include "filelist/filelistmodel.h"
#include "folderwalk/folderaccess.h"
#include "folderwalk/pathhelpers.h"
#include "shell/codepage.h"
#include "shell/dialogs.h"
#include "shell/settings.h"
#include "shell/yield.h"

#include <QUrl>

namespace velmora::filelist {
namespace {

// The setting's name, shared by the write in BuildSampleList and the read in LoadSampleFiles.
const QString kSnapshot = QStringLiteral("Snapshot");

template <class Shift>
QString shiftText(const QString &text, const QString &key, Shift shift)
{
    const QByteArray codes = codepage::encodeWindows1252(text);
    const QByteArray keyCodes = codepage::encodeWindows1252(key);
    // An empty key would leave no code to take (the modulo below would divide by zero), so the
    // text comes back unchanged.
    if (keyCodes.isEmpty())
        return text;
    QByteArray out(codes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        yieldToEvents();
        const int c = static_cast<unsigned char>(codes[i]);
        // The key repeats: with a key of n codes, code n+1 of the text uses the first key code
        // again.
        const int k = static_cast<unsigned char>(keyCodes[i % keyCodes.size()]);
        out[i] = char(shift(c, k));
    }
    return codepage::decodeWindows1252(out);
}

// Kept as they stand: characters with a Windows-1252 code, except "%" (the escape sign), "|" (the
// list separator) and NUL.
bool keptAsIs(char16_t ch)
{
    if (ch == u'%' || ch == u'|' || ch == 0)
        return false;
    return codepage::toWindows1252(ch).has_value();
}

void appendEscaped(QString &out, const QString &character)
{
    // Each UTF-8 byte becomes "%" and two upper-case hex digits, so "|" becomes "%7C" and "%"
    // becomes "%25".
    for (const char byte : character.toUtf8())
        out += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
}

QString escapePath(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t ch = path[i].unicode();
        if (keptAsIs(ch)) {
            out += QChar(ch);
            continue;
        }
        // A surrogate pair is escaped as one character, so its four UTF-8 bytes come out whole; a
        // lone surrogate is escaped on its own.
        const bool pair = QChar::isHighSurrogate(ch) && i + 1 < path.size() && path[i + 1].isLowSurrogate();
        appendEscaped(out, path.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    return out;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Undoes escapePath; anything that is no escape stays as it is.
QString unescapePath(const QString &text)
{
    QString out;
    out.reserve(text.size());
    QByteArray bytes;
    // Consecutive escapes are gathered as bytes and decoded together at the next plain character
    // or at the end, so a multi-byte UTF-8 sequence becomes one character again.
    const auto flush = [&] {
        out += QString::fromUtf8(bytes);
        bytes.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only "%" followed by two hex digits counts as an escape; "%G1", or a "%" with fewer than
        // two characters after it, stays literal.
        if (text[i] == QLatin1Char('%') && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
            continue;
        }
        flush();
        out += text[i];
    }
    flush();
    return out;
}

}  // namespace

QString ScrambleText(const QString &text, const QString &key)
{
    return shiftText(text, key, [](int c, int k) {
        const int s = c + k;
        // Example: code 200 with key code 100 gives 300, less 255 is 45; UnscrambleText takes 45
        // less 100, which is -55, plus 255, back to 200.
        return s > 255 ? s - 255 : s;
    });
}

QString UnscrambleText(const QString &text, const QString &key)
{
    return shiftText(text, key, [](int c, int k) {
        const int d = c - k;
        return d < 1 ? d + 255 : d;
    });
}

QString sampleListText(const QString &programFolder)
{
    const QString folder = programFolder + QStringLiteral("/Samples/");
    QStringList paths;
    for (const QString &name : folderwalk::ListFolderFiles(programFolder + QStringLiteral("/Samples"), QStringLiteral("*.*")))
        paths << escapePath(folder + name);
    return paths.join(QLatin1Char('|'));
}

QStringList samplePaths(const QString &listText)
{
    QStringList paths;
    for (const QString &part : listText.split(QLatin1Char('|')))
        paths << unescapePath(part);
    return paths;
}

void BuildSampleList(const QString &programFolder)
{
    WriteSetting(kSnapshot, ScrambleText(sampleListText(programFolder), QLatin1String(kScrambleKey)));
}

QString openSamplesQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample files are stored "
                          "(so that you can view them before working with them)?");
}

void LoadSampleFiles(FileListModel &fileList, Dialogs &dialogs, const QString &title, const QString &programFolder)
{
    // A missing setting reads as "False" and goes the same way as a stored
    // list: it names no file that exists.
    const QString list = UnscrambleText(ReadSetting(kSnapshot, false), QLatin1String(kScrambleKey));
    // An empty setting splits into one empty path, which PathExists rejects.
    for (const QString &path : samplePaths(list)) {
        if (folderwalk::PathExists(path) && !fileList.IsInFileList(path))
            fileList.AddFileEntry(path);
    }
    if (dialogs.question(openSamplesQuestion(), title) == Answer::Yes)
        dialogs.openWithDesktop(QUrl::fromLocalFile(programFolder + QStringLiteral("/Samples/")));
}

}  // namespace velmora::filelist
