// Points the settings store at a file in a fresh temporary folder for the
// life of the object.
#pragma once

#include "shell/settings.h"

#include <QSettings>
#include <QTemporaryDir>

namespace velmora::testing {

class TempSettings {
public:
    TempSettings() { setSettingsFile(path()); }
    ~TempSettings() { setSettingsFile(QString()); }

    QString path() const { return dir_.filePath(QStringLiteral("Mirrowen.ini")); }
    const QTemporaryDir &dir() const { return dir_; }

    // The raw text stored under key, read past the store's own code.
    QString raw(const QString &key) const
    {
        QSettings store(path(), QSettings::IniFormat);
        return store.value(QStringLiteral("Velmora/") + key).toString();
    }
    bool has(const QString &key) const
    {
        QSettings store(path(), QSettings::IniFormat);
        return store.contains(QStringLiteral("Velmora/") + key);
    }

private:
    QTemporaryDir dir_;
};

}  // namespace velmora::testing
