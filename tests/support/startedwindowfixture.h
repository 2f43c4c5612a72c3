// The started window of startedwindow.h as a GoogleTest fixture: the window
// is started before each test (a test that starts it itself, or builds it
// without starting, overrides SetUp).
#pragma once

#include "startedwindow.h"

#include <gtest/gtest.h>

namespace velmora::testing {

template <class Server = search::EngineServer, class Base = ::testing::Test, class Answers = RecordingDialogs>
class StartedWindow : public Base, public WindowUnderTest<Server, Answers> {
protected:
    void SetUp() override { this->startWindow(); }
};

}  // namespace velmora::testing
