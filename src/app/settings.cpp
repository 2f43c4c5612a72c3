#include "settings.h"

#include "apperror.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace velmora {
namespace {

const QString kGroup = QStringLiteral("Velmora");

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
    switch (store.status()) {
    case QSettings::NoError:
        return;
    case QSettings::AccessError:
        throw writing ? errors::permissionDenied()
                      : AppError(errors::PermissionDenied, QStringLiteral("Permission denied: ") + store.fileName());
    case QSettings::FormatError:
        throw AppError(errors::InvalidArgument,
                       QStringLiteral("The settings file is damaged: ") + store.fileName());
    }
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
