// cs2-host's run of a request inside the test's own process, where the platform's fault
// injection reaches it: a store write that fails part way through a change leaves the
// store file exactly as the last committed change left it.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "calls/CallLog.h"
#include "host/CommandLine.h"
#include "host/Host.h"
#include "persist/PersistControl.h"
#include "support/ScratchDirectory.h"

namespace {

using kez::ctlrsvc::persistlib::StoreAccess;

cs2host::Request requestOf(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "cs2-host");
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    auto parsed = cs2host::parseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    return std::get<cs2host::Request>(parsed);
}

// What the store file holds for the three settings the change names.
std::string heldBy(const std::string& store) {
    const auto opened = kez::ctlrsvc::persistlib::openSqliteStore(store, StoreAccess::Reading).backend;
    auto& backend = *opened;
    const auto node = backend.child(backend.child(backend.rootKey(), 171), 134);
    return std::to_string(backend.getBool(node, 485)) + ' ' + std::to_string(backend.getRecord(node, 449).mEnumValue) +
           " \"" + backend.getString(node, 446) + '"';
}

struct FailingWrite {
    const char* name;
    const char* operation;  // the platform call that raises
};

void PrintTo(const FailingWrite& row, std::ostream* out) { *out << row.name; }

class HostTransactions : public ::testing::TestWithParam<FailingWrite> {};

TEST_P(HostTransactions, AChangeWhoseWriteFailsWritesNothing) {
    const cs2test::ScratchDirectory scratch;
    const std::string store = scratch.file("settings.db");
    ASSERT_EQ(cs2host::runHost(requestOf({"--store", store, "set", "--quiet", "text446=before"})), cs2host::Success);
    const std::string before = heldBy(store);
    {
        // The change writes flag485, then 449, then text446: the fault hits the first,
        // the middle or the last of them.
        const kez::calls::ScopedFault fault(GetParam().operation);
        EXPECT_THROW(
            cs2host::runHost(requestOf({"--store", store, "set", "flag485=on", "449=saturation", "text446=after"})),
            kez::calls::InjectedFault);
    }
    EXPECT_EQ(heldBy(store), before);
    ASSERT_EQ(cs2host::runHost(requestOf({"--store", store, "set", "--quiet", "flag485=on"})), cs2host::Success);
    EXPECT_NE(heldBy(store), before) << "the store stays writable";
}

const FailingWrite kFailingWrites[] = {
    {"First", "persist.setBool"},
    {"Middle", "persist.setAttributeValue"},
    {"Last", "persist.setString"},
};

INSTANTIATE_TEST_SUITE_P(Writes, HostTransactions, ::testing::ValuesIn(kFailingWrites),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
