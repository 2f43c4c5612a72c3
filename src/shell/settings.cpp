#include "shell/settings.h"

#include "shell/apperror.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QUtf8StringView>

#include <optional>

namespace velmora {
namespace {

const QString kGroup = QStringLiteral("Velmora");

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

// A file the store leaves alone: neither read nor written while it stays as
// it was when found so (a file that changes is tried again). QSettings keeps
// one parsed copy of a file for the whole process and says a file is damaged
// only to the object that parsed it, so the damage must be remembered here.
struct LeftAlone {
    FileStamp stamp;
    QString message;
    int number = 0;
};

struct StoreState {
    SettingsReporter reporter;
    QSet<QString> told;  // troubles told in this start
    QHash<QString, LeftAlone> leftAlone;
    // The files whose bytes were last found to be text, as they were then.
    QHash<QString, FileStamp> text;
};

StoreState &state()
{
    static StoreState store;
    return store;
}

QString &overriddenFile()
{
    static QString path;
    return path;
}

// Tells a trouble through the reporter, or raises it when there is none.
void tell(const QString &message, int number)
{
    if (!state().reporter)
        throw AppError(number, message);
    state().reporter(message);
}

// Tells a lasting trouble once per start (raised every time without a
// reporter); key names the trouble and its file.
void tellOnce(const QString &key, const QString &message, int number)
{
    if (state().reporter && state().told.contains(key))
        return;
    if (state().reporter)
        state().told.insert(key);
    tell(message, number);
}

QString aloneKey(const QString &path)
{
    return QStringLiteral("alone:") + path;
}

void leaveAlone(const QString &path, const QString &message, int number)
{
    state().leftAlone.insert(path, {stampOf(path), message, number});
    tellOnce(aloneKey(path), message, number);
}

bool isLeftAlone(const QString &path)
{
    QHash<QString, LeftAlone> &files = state().leftAlone;
    const auto found = files.constFind(path);
    if (found == files.constEnd())
        return false;
    if (found->stamp != stampOf(path)) {
        files.erase(found);
        return false;
    }
    tellOnce(aloneKey(path), found->message, found->number);
    return true;
}

// Moves a damaged file aside, to the first free name of path.damaged,
// path.damaged.2, ...; nothing is deleted or replaced. Returns whether it
// moved; a file that cannot be moved is left alone.
bool putAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged.") + QString::number(n);
    QFile file(path);
    if (file.rename(aside)) {
        tell(QStringLiteral("The settings file %1 is damaged. It has been kept as %2, and Velmora goes on with the "
                            "default settings in a new file.")
                 .arg(path, aside),
             errors::InvalidArgument);
        return true;
    }
    leaveAlone(path,
               QStringLiteral("The settings file %1 is damaged and could not be kept aside (%2). Velmora goes on "
                              "with the default settings and keeps no changes to them.")
                   .arg(path, file.errorString()),
               errors::InvalidArgument);
    return false;
}

// Whether the file at path is text as the store writes it: UTF-8 without
// NUL bytes. QSettings takes any bytes for INI text; it reads NUL bytes,
// UTF-16 or random bytes as keys of its own making and rewrites them so, or
// finds them damaged only when it comes to save. A file that is not there,
// not a plain file or not readable is left to QSettings to tell.
bool isStoreText(const QString &path)
{
    const FileStamp stamp = stampOf(path);
    QHash<QString, FileStamp> &known = state().text;
    if (known.value(path) == stamp)
        return true;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0') || !QUtf8StringView(bytes).isValidUtf8())
        return false;
    known.insert(path, stamp);
    return true;
}

// Opens the store at path for one access: false when the file is left
// alone (the access then reads defaults and writes nothing). A damaged file
// is put aside first, and the store is a fresh one.
bool openStore(std::optional<QSettings> &store, const QString &path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (isLeftAlone(path))
            return false;
        if (!isStoreText(path)) {
            if (!putAside(path))
                return false;
            continue;
        }
        store.emplace(path, QSettings::IniFormat);
        // QSettings parses a section when it is first asked for; damage in
        // any other one would show only when the file is saved.
        store->allKeys();
        switch (store->status()) {
        case QSettings::NoError:
            return true;
        case QSettings::AccessError:
            store.reset();
            leaveAlone(path,
                       QStringLiteral("The settings file %1 cannot be read. Velmora goes on with the default "
                                      "settings and keeps no changes to them.")
                           .arg(path),
                       errors::PermissionDenied);
            return false;
        case QSettings::FormatError:
            store.reset();
            if (!putAside(path))
                return false;
            break;
        }
    }
    return false;
}

void cannotWrite(const QString &path)
{
    tellOnce(QStringLiteral("write:") + path,
             QStringLiteral("The settings file %1 cannot be written. Velmora goes on, but changes to the settings "
                            "are not kept.")
                 .arg(path),
             errors::PermissionDenied);
}

QString asText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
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

void setSettingsReporter(SettingsReporter reporter)
{
    state().reporter = std::move(reporter);
    state().told.clear();
}

QString ReadSetting(const QString &key, const QVariant &defaultValue)
{
    std::optional<QSettings> store;
    if (!openStore(store, settingsFile()))
        return asText(defaultValue);
    store->beginGroup(kGroup);
    const QVariant stored = store->value(key);
    if (!stored.isValid())
        return asText(defaultValue);
    return stored.toString();
}

void WriteSetting(const QString &key, const QVariant &value)
{
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::optional<QSettings> store;
    if (!openStore(store, path))
        return;
    if (!storeWritable(store->fileName())) {
        cannotWrite(path);
        return;
    }
    store->beginGroup(kGroup);
    store->setValue(key, asText(value));
    store->endGroup();
    store->sync();
    if (store->status() != QSettings::NoError)
        cannotWrite(path);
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
