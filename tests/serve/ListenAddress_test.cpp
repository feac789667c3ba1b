// What --listen takes and refuses, and the names the Host header may give for it.
#include "host/serve/ListenAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/ExitCode.h"

namespace {

using cs2host::HostError;
using cs2host::serve::hostNames;
using cs2host::serve::ListenAddress;
using cs2host::serve::parseListenAddress;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An argument the parser must take and the parts it must split into. The host is expected without
// the brackets an IPv6 address is given in: "[::1]:65535" gives "::1" and 65535.
struct Taken {
    const char* given;
    const char* host;
    int port;
    bool loopback;
};

TEST(ListenAddress, TakesAddressesAndNamesWithTheirPort) {
    const Taken cases[] = {
        {"127.0.0.1:8631", "127.0.0.1", 8631, true},  {"127.1.2.3:0", "127.1.2.3", 0, true},
        {"[::1]:65535", "::1", 65535, true},          {"localhost:80", "localhost", 80, true},
        {"192.0.2.1:8631", "192.0.2.1", 8631, false}, {"[2001:db8::1]:443", "2001:db8::1", 443, false},
    };
    for (const Taken& taken : cases) {
        const ListenAddress address = parseListenAddress(taken.given);
        EXPECT_EQ(address.host, taken.host) << taken.given;
        EXPECT_EQ(address.port, taken.port) << taken.given;
        EXPECT_EQ(address.loopback, taken.loopback) << taken.given;
    }
}

TEST(ListenAddress, RefusesWhatNamesNoOneAddressAndPort) {
    // Each input goes with a part of the message it must earn. 65536 has five digits and is
    // refused for its value, while the six digits of 123456 are already refused as no number.
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "ADDR:PORT"},
        {":8631", "ADDR:PORT"},
        {"127.0.0.1:", "is not a number"},
        {"127.0.0.1:http", "is not a number"},
        {"127.0.0.1:65536", "beyond 65535"},
        {"127.0.0.1:123456", "is not a number"},
        {"::1:8631", "in brackets"},
        {"[::1:8631", "in brackets"},
        {"0.0.0.0:8631", "not every address"},
        {"[::]:8631", "not every address"},
        {"[::ffff:0.0.0.0]:8631", "not every address"},
        {"no-such-host.invalid:8631", "no address this machine can listen at"},
    };
    for (const auto& [given, message] : cases) {
        try {
            parseListenAddress(given);
            // Reached only if the parser returns; an exception other than HostError leaves the
            // loop and fails the whole test.
            ADD_FAILURE() << given << " is taken";
        } catch (const HostError& refused) {
            EXPECT_EQ(refused.code(), cs2host::Usage);
            EXPECT_THAT(refused.what(), HasSubstr(message)) << given;
        }
    }
}

TEST(ListenAddress, TheHostHeaderNamesTheBoundPortAndLocalhostWhereItReachesThisServerAlone) {
    // Port 0 was asked for and 40000 bound, so the names must carry the bound port.
    EXPECT_THAT(hostNames(parseListenAddress("127.0.0.1:0"), 40000, true),
                ElementsAre("127.0.0.1:40000", "localhost:40000"));
    // The brackets that parsing took off must be back in the name.
    EXPECT_THAT(hostNames(parseListenAddress("[::1]:8631"), 8631, true), ElementsAre("[::1]:8631", "localhost:8631"));
    EXPECT_THAT(hostNames(parseListenAddress("127.0.0.1:8631"), 8631, false), ElementsAre("127.0.0.1:8631"));
    // The host is already localhost, so the name must not come twice.
    EXPECT_THAT(hostNames(parseListenAddress("localhost:8631"), 8631, true), ElementsAre("localhost:8631"));
    EXPECT_THAT(hostNames(parseListenAddress("192.0.2.1:8631"), 8631, false), ElementsAre("192.0.2.1:8631"));
}

}  // namespace
