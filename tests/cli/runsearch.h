// Runs velmora-search as its own process, as a script would.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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

}  // namespace velmora::cli
