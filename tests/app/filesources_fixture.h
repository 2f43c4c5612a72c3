// A started main window over scripted dialogs, a temporary settings store
// and a temporary program folder, for the tests of the file sources.
#pragma once

#include "app/filesources.h"
#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "scripteddialogs.h"
#include "search/engineserver.h"
#include "shell/settings.h"
#include "tempsettings.h"

#include <QPushButton>

#include <memory>

namespace velmora::testing {

class FileSourcesTest : public ::testing::Test {
protected:
    TempSettings settings;
    QTemporaryDir programFolder;
    ScriptedDialogs dialogs;
    search::EngineServer engine;
    std::unique_ptr<MainWindow> window;

    void SetUp() override { start(programFolder.path()); }

    void start(const QString &folder)
    {
        window = std::make_unique<MainWindow>(dialogs, engine);
        window->setProgramFolder(folder);
        window->setRandomSource([] { return 0.5; });
        window->setExitHandler([] {});
        window->load();
        dialogs.calls.clear();
    }

    void click(int button) { window->pushButton(button)->click(); }
    const QStringList &entries() const { return window->fileList().entries(); }

    // The calls of one kind, in order.
    std::vector<DialogCall> callsOf(DialogCall::Kind kind) const
    {
        std::vector<DialogCall> found;
        for (const DialogCall &call : dialogs.calls) {
            if (call.kind == kind)
                found.push_back(call);
        }
        return found;
    }
};

}  // namespace velmora::testing
