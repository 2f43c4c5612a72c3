// The started main window the load and fault tests share: recording dialogs,
// a temporary settings store, a temporary program folder and an automation
// server of the test's choice (the stand-in or the real drawing engine).
#pragma once

#include "app/mainwindow.h"
#include "gtest_qt.h"
#include "recordingdialogs.h"
#include "tempsettings.h"

#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

template <class Server, class Base = ::testing::Test, class Answers = RecordingDialogs>
class StartedWindow : public Base {
protected:
    TempSettings settings;
    QTemporaryDir programFolder;
    Answers dialogs;
    Server server;
    std::unique_ptr<MainWindow> window;

    void SetUp() override { startWindow(); }

    void startWindow()
    {
        window = std::make_unique<MainWindow>(dialogs, server);
        window->setProgramFolder(programFolder.path());
        window->setRandomSource([] { return 0.5; });
        window->setExitHandler([] {});
        window->load();
    }
    void click(int button) { window->pushButton(button)->click(); }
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
