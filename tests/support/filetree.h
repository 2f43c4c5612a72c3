// A folder tree in a fresh temporary folder, made from short descriptions,
// for the tests of the folder walk and the file sources; and the bytes of
// single files written and read back.
#pragma once

#include "gtest_qt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace velmora::testing {

class FileTree {
public:
    // Each entry is a path relative to the root; one ending in "/" is a
    // folder, anything else a file (its folders are made as needed).
    explicit FileTree(const QStringList &entries = {})
    {
        for (const QString &entry : entries)
            add(entry);
    }

    void add(const QString &entry)
    {
        const QString path = dir_.filePath(entry);
        if (entry.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
            return;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("drawing");
    }

    // A symbolic link at entry pointing to target (taken as it is).
    void link(const QString &entry, const QString &target)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(entry)).constData()), 0);
    }

    QString root() const { return dir_.path(); }
    QString path(const QString &relative) const { return dir_.filePath(relative); }

    // Paths made relative to the root, for comparing lists.
    QStringList relative(const QStringList &paths) const
    {
        QStringList out;
        for (const QString &p : paths)
            out << (p.startsWith(root() + QLatin1Char('/')) ? p.mid(root().size() + 1) : p);
        return out;
    }

private:
    QTemporaryDir dir_;
};

// The bytes of a file, or "<missing>".
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace velmora::testing
