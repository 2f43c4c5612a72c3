/*
 * Probes the automation server for the drawing application: whether an instance can be created,
 * whether one runs, and asking the user before a run.
 */
#include "search/visioprobes.h"

namespace velmora::search {

void CheckVisioInstalled(AutomationServer &server, Dialogs &dialogs, const QString &title)
{
    try {
        std::shared_ptr<AutomationApplication> instance;
        // The inner trap makes a failed creation look like no instance, so it leads to the
        // not-installed message.
        try {
            instance = server.createInstance();
        } catch (...) {
        }
        if (!instance) {
            dialogs.message(QStringLiteral("Visio is not installed on this computer. You need to have it installed "
                                           "to use this software without error."),
                            title);
            return;
        }
        instance->quit();
    } catch (...) {
    }
}

bool VisioRunning(AutomationServer &server)
{
    try {
        const auto running = server.attachRunning();
        // A running instance counts only when its name is exactly "Microsoft Visio".
        return running && running->name() == QStringLiteral("Microsoft Visio");
    } catch (...) {
        return false;
    }
}

bool WarnVisioOpen(AutomationServer &server, Dialogs &dialogs, const QString &title)
{
    if (!VisioRunning(server))
        return false;
    const Answer answer = dialogs.question(
        QStringLiteral("Visio may be open. It is recommended that you close Visio first.\r\n\r\n"
                       "Would you like to proceed anyway?"),
        title);
    // Yes lets the run start (false); No stops it (true).
    return answer == Answer::No;
}

}  // namespace velmora::search
