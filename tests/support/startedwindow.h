// The main window as every window test and benchmark builds, starts and
// shows it: answered by a dialog interface of the caller's choice (the
// scripted one that records every request unless told), over a settings
// store in a temporary folder and a temporary program folder, with the
// vendor-page draw fixed on a miss and the end of the program counted
// instead of ending the process.
//
// Only targets that link the window library include this header; the
// support library itself never builds it. The tests take it as a GoogleTest
// fixture from startedwindowfixture.h.
#pragma once

#include "app/mainwindow.h"
#include "recordingdialogs.h"
#include "search/engineserver.h"
#include "tempsettings.h"

#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QtWidgets/qtestsupport_widgets.h>

#include <memory>

namespace velmora::testing {

template <class Server = search::EngineServer, class Answers = RecordingDialogs>
class WindowUnderTest {
public:
    TempSettings settings;
    QTemporaryDir programFolder;
    Answers dialogs;
    Server server;
    std::unique_ptr<MainWindow> window;

    // What the next build takes: the program folder (the temporary one when
    // empty) and the number the vendor-page draw gets (0.5 never opens it).
    QString programPath;
    double draw = 0.5;
    // How many times the window asked to end the program.
    int exits = 0;

    // A new window, not yet started, over the given server (the own one
    // unless told); the one before is closed first, as after quitting.
    MainWindow &buildWindow(search::AutomationServer *on = nullptr)
    {
        window.reset();
        window = std::make_unique<MainWindow>(dialogs, on ? *on : static_cast<search::AutomationServer &>(server));
        window->setProgramFolder(programPath.isEmpty() ? programFolder.path() : programPath);
        window->setRandomSource([this] { return draw; });
        window->setExitHandler([this] { ++exits; });
        return *window;
    }
    // A new window through its start-up sequence.
    MainWindow &startWindow(search::AutomationServer *on = nullptr)
    {
        buildWindow(on).load();
        return *window;
    }
    // Shows the window and waits until it is on the screen.
    bool showWindow()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void click(int button) { window->pushButton(button)->click(); }
};

}  // namespace velmora::testing
