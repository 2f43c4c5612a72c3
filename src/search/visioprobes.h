// The three small procedures around the drawing application instance: the
// start-up check that one can be created, whether the user already has one
// running, and the warning the search run gives before it starts.
#pragma once

#include "search/automation.h"
#include "shell/dialogs.h"

namespace velmora::search {

// Creates an instance and quits it at once; when none can be created, tells
// the user. Failures inside are ignored.
void CheckVisioInstalled(AutomationServer &server, Dialogs &dialogs, const QString &title);

// Whether an instance the user started is running. Never fails.
bool VisioRunning(AutomationServer &server);

// True when the search run must not start: an instance is running and the
// user chose not to proceed.
bool WarnVisioOpen(AutomationServer &server, Dialogs &dialogs, const QString &title);

}  // namespace velmora::search
