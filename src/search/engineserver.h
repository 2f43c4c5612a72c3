// The built-in drawing engine behind the automation interface. Creating an
// instance always succeeds and costs nothing; opening a document reads the
// whole drawing through the engine, or takes it from the read-ahead when it
// was announced; there is never a shared running instance.
#pragma once

#include "search/automation.h"
#include "search/readahead.h"

namespace velmora::search {

class EngineServer : public AutomationServer {
public:
    // Reads ahead within ReadAheadLimits::forThisMachine().
    EngineServer();
    // Within the given limits (ReadAheadLimits{} reads nothing ahead),
    // through reader when one is given.
    explicit EngineServer(ReadAheadLimits limits, DrawingReadAhead::Reader reader = {});
    ~EngineServer() override;

    std::shared_ptr<AutomationApplication> createInstance() override;
    std::shared_ptr<AutomationApplication> attachRunning() override { return nullptr; }
    int readAheadDepth() const override;
    void expectOpens(const QStringList &paths) override;

    DrawingReadAhead &readAhead() const { return *readAhead_; }

private:
    // Shared with the instances, which may outlive the server.
    std::shared_ptr<DrawingReadAhead> readAhead_;
};

}  // namespace velmora::search
