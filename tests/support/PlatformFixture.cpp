/*
 * Puts the process-wide platform state back to its start before and after each test. The log is
 * opened after the first reset and closed before the last, so neither is recorded.
 */
#include "PlatformFixture.h"

#include "cs2/IRemAccess.h"
#include "diag/DiagnosticsControl.h"
#include "persist/PersistControl.h"

namespace cs2test {

namespace {

void resetPlatform() {
    using kez::ctlrsvc::persistlib::Store;
    kez::ctlrsvc::cs2::IRemAccess::resetInstance();
    while (!Store::clients().empty()) Store::unregisterClient();
    Store::useMemory();
    kez::diag::setTraceLevel(0);
}

}  // namespace

PlatformFixture::PlatformFixture() {
    resetPlatform();
    mLog.emplace();
}

PlatformFixture::~PlatformFixture() {
    mLog.reset();
    resetPlatform();
}

}  // namespace cs2test
