// Runs velmora-search as its own process, as a script would.
#pragma once

#include "filetree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace velmora::cli {

struct Outcome {
    int exitCode = -1;  // -1 when the process did not end normally
    QByteArray out;
    QByteArray err;     // empty when the channels were merged into out
};

// Runs the program in workDir with the arguments, feeding it input.
inline Outcome runSearch(const QString &workDir, const QStringList &arguments, const QByteArray &input = QByteArray(),
                         QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
{
    QProcess process;
    process.setProcessChannelMode(channels);
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(VELMORA_SEARCH_EXE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    const QByteArray err = channels == QProcess::MergedChannels ? QByteArray() : process.readAllStandardError();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            err};
}

// The command that runs velmora-search as a user whom file permissions
// bind: the program itself, or under root the program through setpriv as
// nobody (with `folder` opened to everyone, so that user reaches the files
// of a test). Nothing when there is no such user to run as.
inline std::optional<QStringList> boundByPermissions(const QString &folder)
{
    const QStringList program{QStringLiteral(VELMORA_SEARCH_EXE)};
    if (::geteuid() != 0)
        return program;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const QStringList asNobody{setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};
    if (setpriv.isEmpty() || QProcess::execute(setpriv, asNobody.mid(1) + QStringList{QStringLiteral("true")}) != 0)
        return std::nullopt;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return asNobody + program;
}

// A fixture with a folder of its own for the files of a run.
class CliFolder : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }

    // Writes bytes at name (folders made as needed) and returns name.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QDir(dir_.path()).mkpath(QFileInfo(path(name)).path());
        testing::writeBytes(path(name), bytes);
        return name;
    }

    Outcome run(const QStringList &arguments, const QByteArray &input = QByteArray(),
                QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
    {
        return runSearch(dir_.path(), arguments, input, channels);
    }

    QTemporaryDir dir_;
};

}  // namespace velmora::cli
