// Settings files as the tests of the store and of the window's start-up
// leave them on disk: a sound one, a damaged one, and what the store says
// when it keeps a damaged file aside.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::testing {

inline const QByteArray kSavedSettings = "[Velmora]\nText1=pump\nOption1=True\nOption2=False\nFindSets=valve::tank\n";

// The section header cut short: QSettings reads the keys below it but
// calls the file damaged.
inline const QByteArray kDamagedSettings =
    "[Velmora\nText1=pump\nOption1=True\nOption2=False\nFindSets=valve::tank\n";

inline QString keptAsideMessage(const QString &store, const QString &aside)
{
    return QStringLiteral("The settings file %1 is damaged. It has been kept as %2, and Velmora goes on with the "
                          "default settings in a new file.")
        .arg(store, aside);
}

}  // namespace velmora::testing
