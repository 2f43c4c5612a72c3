// The per-user settings store: named text values under the application
// Mirrowen and the group Velmora, in an INI file. Nothing is cached: every
// read goes to the store and every write is synced to disk at once, so an
// abrupt end of the program loses nothing.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace velmora {

// The value stored under key, or defaultValue converted to text when the key
// is absent or the file is left alone. A trouble with the file is told as
// setSettingsReporter says.
QString ReadSetting(const QString &key, const QVariant &defaultValue);

// Stores value as text (booleans as "True" / "False"). A trouble with the
// file is told as setSettingsReporter says; the value is then not kept.
void WriteSetting(const QString &key, const QVariant &value);

// Converts a stored text to a boolean: True or False in any letter case, or a
// number (0 is false, any other number true). Throws AppError (type
// mismatch) for anything else.
bool SettingToBool(const QString &text);

// Where the store's troubles are told: a damaged file kept aside under a new
// name; a file left alone, because it is damaged and cannot be moved or
// cannot be read; a file that cannot be written. Installing a reporter
// begins a start of the program: each lasting trouble is told once per
// start, after which reads give their defaults and writes are dropped
// without a word. With none installed every trouble is raised as AppError
// to the access that meets it.
using SettingsReporter = std::function<void(const QString &message)>;
void setSettingsReporter(SettingsReporter reporter);

// The file that holds the store. By default the per-user configuration
// folder's Mirrowen/Mirrowen.ini; tests point it at a temporary file.
QString settingsFile();
void setSettingsFile(const QString &path);

}  // namespace velmora
