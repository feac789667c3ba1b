// Test fixture for code that runs on the platform: each test starts on a fresh memory
// store with no registered client, no published instance, tracing off, an assertion
// service that raises, and a call log recording every platform call.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "calls/CallLog.h"
#include "lang/LangControl.h"

namespace cs2test {

class PlatformFixture : public ::testing::Test {
protected:
    PlatformFixture();
    ~PlatformFixture() override;

    // Recorded lines whose operation starts with prefix (all lines for "").
    std::vector<std::string> calls(const std::string& prefix = "") const { return mLog->lines(prefix); }
    void clearCalls() { mLog->clear(); }

private:
    kez::lang::ThrowingAssertionHandler mAssertions;
    std::optional<kez::calls::CallLog> mLog;
};

}  // namespace cs2test
