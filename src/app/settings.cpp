#include "settings.h"

#include "apperror.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

namespace velmora {
namespace {

const QString kGroup = QStringLiteral("Velmora");

// QSettings keeps one parsed copy of a file for the whole process and says
// a file is damaged only to the object that parsed it; every later object
// gets that partial parse with no word of the damage. So the files found
// damaged are remembered here as they were then, and count as damaged
// until they change.
struct FileStamp {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileStamp &) const = default;
};

FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
}

QHash<QString, FileStamp> &damagedFiles()
{
    static QHash<QString, FileStamp> files;
    return files;
}

[[noreturn]] void throwDamaged(const QString &path)
{
    throw AppError(errors::InvalidArgument, QStringLiteral("The settings file is damaged: ") + path);
}

QString &overriddenFile()
{
    static QString path;
    return path;
}

QString asText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

void checkStatus(const QSettings &store, bool writing)
{
    const QString path = store.fileName();
    switch (store.status()) {
    case QSettings::NoError:
        if (auto found = damagedFiles().constFind(path); found != damagedFiles().constEnd()) {
            if (*found == stampOf(path))
                throwDamaged(path);
            damagedFiles().remove(path);
        }
        return;
    case QSettings::AccessError:
        throw writing ? errors::permissionDenied()
                      : AppError(errors::PermissionDenied, QStringLiteral("Permission denied: ") + path);
    case QSettings::FormatError:
        damagedFiles().insert(path, stampOf(path));
        throwDamaged(path);
    }
}

// Whether a write can succeed, asked before the store is touched: a write
// QSettings cannot save stays pending in its shared copy of the file, and
// from then on every read of the file in this process fails as well. It
// saves through a new file beside the old one, so both the folder and an
// existing file must be writable.
bool storeWritable(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable() && (!file.exists() || file.isWritable());
}

}  // namespace

QString settingsFile()
{
    if (!overriddenFile().isEmpty())
        return overriddenFile();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Mirrowen/Mirrowen.ini");
}

void setSettingsFile(const QString &path)
{
    overriddenFile() = path;
}

QString ReadSetting(const QString &key, const QVariant &defaultValue)
{
    QSettings store(settingsFile(), QSettings::IniFormat);
    checkStatus(store, false);
    store.beginGroup(kGroup);
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return asText(defaultValue);
    return stored.toString();
}

void WriteSetting(const QString &key, const QVariant &value)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QSettings store(settingsFile(), QSettings::IniFormat);
    checkStatus(store, false);
    if (!storeWritable(store.fileName()))
        throw errors::permissionDenied();
    store.beginGroup(kGroup);
    store.setValue(key, asText(value));
    store.endGroup();
    store.sync();
    checkStatus(store, true);
}

bool SettingToBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool isNumber = false;
    const double number = trimmed.toDouble(&isNumber);
    if (isNumber)
        return number != 0.0;
    throw errors::typeMismatch();
}

}  // namespace velmora
