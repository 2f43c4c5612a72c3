// A folder tree in a fresh temporary folder, made from short descriptions,
// for the tests of the folder walk and the file sources; and the bytes of
// single files written and read back.
#pragma once

#include "common/nativepath.h"
#include "gtest_qt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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
    FileTree(const FileTree &) = delete;
    FileTree &operator=(const FileTree &) = delete;
    // Qt cannot name what addBytes made to remove it with the tree.
    ~FileTree()
    {
        for (auto made = madeByBytes_.rbegin(); made != madeByBytes_.rend(); ++made) {
            if (::unlink(made->constData()) != 0)
                ::rmdir(made->constData());
        }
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

    // An entry as add() takes it, given as the bytes the system holds
    // ("bad\xff.vsd", "dir\xfe/"), which need not be valid UTF-8; a file
    // holds content.
    void addBytes(const QByteArray &entry, const QByteArray &content = "drawing")
    {
        QByteArray path = common::nativePath(root());
        const QList<QByteArray> parts = entry.split('/');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].isEmpty())
                continue;
            path += '/' + parts[i];
            if (i + 1 < parts.size()) {
                if (::mkdir(path.constData(), 0755) == 0)
                    madeByBytes_.push_back(path);
                continue;
            }
            const int file = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0) << path.toStdString();
            madeByBytes_.push_back(path);
            ASSERT_EQ(::write(file, content.constData(), size_t(content.size())), ssize_t(content.size()));
            ::close(file);
        }
    }
    // The path of such an entry as the program holds it.
    QString bytesPath(const QByteArray &relative) const
    {
        return common::decodeNativePath(common::nativePath(root()) + '/' + relative);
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
    std::vector<QByteArray> madeByBytes_;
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
