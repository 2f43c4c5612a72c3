// Scripted dialogs that also keep the whole file-dialog requests, for the
// tests of the search-set and output buttons.
#pragma once

#include "scripteddialogs.h"

#include <vector>

namespace velmora::testing {

class RecordingDialogs : public ScriptedDialogs {
public:
    std::vector<OpenFileRequest> openRequests;
    std::vector<SaveFileRequest> saveRequests;

    QStringList openFiles(const OpenFileRequest &request) override
    {
        openRequests.push_back(request);
        return ScriptedDialogs::openFiles(request);
    }
    std::optional<QString> saveFile(const SaveFileRequest &request) override
    {
        saveRequests.push_back(request);
        return ScriptedDialogs::saveFile(request);
    }

    // The application error boxes shown so far, as "line: description".
    QStringList errorBoxes(const QString &procedure) const
    {
        QStringList boxes;
        const QString location = QStringLiteral("in Brindlemoor2021/08/31.Form1.") + procedure + QStringLiteral(" at line ");
        for (const DialogCall &call : calls) {
            if (call.kind != DialogCall::Message || call.title != QLatin1String("Application Error"))
                continue;
            const qsizetype at = call.text.indexOf(location);
            const QString line = at < 0 ? QStringLiteral("?") : call.text.mid(at + location.size()).section(QLatin1Char('\r'), 0, 0);
            boxes << line + QStringLiteral(": ") + call.text.section(QStringLiteral("\r\n"), 0, 0);
        }
        return boxes;
    }
};

}  // namespace velmora::testing
