// The started main window over a program folder of the test's choice, for
// the tests of the file sources.
#pragma once

#include "app/filesources.h"
#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "search/engineserver.h"
#include "shell/settings.h"
#include "startedwindowfixture.h"

namespace velmora::testing {

class FileSourcesTest : public StartedWindow<search::EngineServer, ::testing::Test, ScriptedDialogs> {
protected:
    void SetUp() override { start(programFolder.path()); }

    // A new window over the given program folder.
    void start(const QString &folder)
    {
        programPath = folder;
        startWindow();
        dialogs.calls.clear();
    }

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
