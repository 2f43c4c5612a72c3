#include "samples.h"

#include "codepage.h"
#include "settings.h"
#include "yield.h"

#include <QDir>

namespace velmora::filelist {
namespace {

template <class Shift>
QString shiftText(const QString &text, const QString &key, Shift shift)
{
    const QByteArray codes = codepage::encodeWindows1252(text);
    const QByteArray keyCodes = codepage::encodeWindows1252(key);
    if (keyCodes.isEmpty())
        return text;
    QByteArray out(codes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        yieldToEvents();
        const int c = static_cast<unsigned char>(codes[i]);
        const int k = static_cast<unsigned char>(keyCodes[i % keyCodes.size()]);
        out[i] = char(shift(c, k));
    }
    return codepage::decodeWindows1252(out);
}

}  // namespace

QString ScrambleText(const QString &text, const QString &key)
{
    return shiftText(text, key, [](int c, int k) {
        const int s = c + k;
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
    const QString folder = programFolder + QStringLiteral("/Samples");
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    QStringList paths;
    for (const QString &name : names)
        paths << folder + QLatin1Char('/') + name;
    return paths.join(QLatin1Char('|'));
}

void BuildSampleList(const QString &programFolder)
{
    WriteSetting(QStringLiteral("Snapshot"), ScrambleText(sampleListText(programFolder), QLatin1String(kScrambleKey)));
}

}  // namespace velmora::filelist
