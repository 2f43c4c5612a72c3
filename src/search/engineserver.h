// The built-in drawing engine behind the automation interface. Creating an
// instance always succeeds and costs nothing; opening a document reads the
// whole drawing through the engine; there is never a shared running instance.
#pragma once

#include "search/automation.h"

namespace velmora::search {

class EngineServer : public AutomationServer {
public:
    std::shared_ptr<AutomationApplication> createInstance() override;
    std::shared_ptr<AutomationApplication> attachRunning() override { return nullptr; }
};

}  // namespace velmora::search
