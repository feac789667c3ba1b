// The connections the transport keeps: bounded per address and in all, one more giving up the
// oldest of the address that has the most; and over TLS, a handshake held to its deadline,
// whether the client stalls or sends it slowly.
#include "TransportFixture.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchDirectory.h"

namespace cs2test {

namespace {

using TransportConnections = TransportTest;

const std::string kPeer = "GET /peer HTTP/1.1\r\nHost: here\r\n\r\n";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST_F(TransportConnections, OneMoreGivesUpTheOldestOfTheAddressThatHasTheMost) {
    http::Limits limits = testLimits();  // 6 in all, 3 of one address
    limits.idle = 10s;
    limits.request = 10s;
    serve(limits);
    std::vector<std::unique_ptr<RawClient>> kept;
    const auto connect = [&](const char* source) {
        kept.push_back(std::make_unique<RawClient>(port(), source));
        std::this_thread::sleep_for(50ms);  // taken in the order they come
        return kept.back().get();
    };
    const auto open = [&] {
        std::vector<bool> states;
        for (const auto& client : kept) states.push_back(!client->closedByServer());
        return states;
    };
    for (int i = 0; i < 4; ++i) connect("127.0.0.2");
    EXPECT_EQ(open(), (std::vector<bool>{false, true, true, true})) << "a fourth of one address gives up its first";
    connect("127.0.0.3");
    connect("127.0.0.3");
    connect("127.0.0.4");
    EXPECT_EQ(open(), (std::vector<bool>{false, true, true, true, true, true, true})) << "six in all";
    connect("127.0.0.4");
    EXPECT_EQ(open(), (std::vector<bool>{false, false, true, true, true, true, true, true}))
        << "a seventh gives up the oldest of the address with the most, not its own";
    for (std::size_t i = 2; i < kept.size(); ++i) {
        ASSERT_TRUE(kept[i]->send(kPeer));
        EXPECT_EQ(bodyOf(kept[i]->readSome(4096, 2s)), i < 4 ? "127.0.0.2" : i < 6 ? "127.0.0.3" : "127.0.0.4");
    }
}

// A certificate and key made by openssl in a directory of the test's own.
struct Certificate {
    Certificate() {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 "
            "-subj /CN=localhost -keyout " +
            files.key + " -out " + files.certificate + " 2>/dev/null";
        made = std::system(command.c_str()) == 0;
    }
    ScratchDirectory directory;
    http::TlsFiles files{directory.file("cert.pem"), directory.file("key.pem")};
    bool made = false;
};

using Context = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
using Session = std::unique_ptr<SSL, decltype(&SSL_free)>;

Context clientContext() { return Context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free); }

// The first flight of a TLS client, as it would send it.
std::string clientHello(SSL_CTX* context) {
    const Session tls(SSL_new(context), &SSL_free);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(tls.get(), in, out);
    SSL_set_connect_state(tls.get());
    SSL_do_handshake(tls.get());
    char* bytes = nullptr;
    const long size = BIO_get_mem_data(out, &bytes);
    return std::string(bytes, static_cast<std::size_t>(size));
}

TEST_F(TransportConnections, OverTlsAHandshakeThatStallsOrComesSlowlyIsCutOffAtItsDeadline) {
    const Certificate certificate;
    ASSERT_TRUE(certificate.made);
    serve(testLimits(), certificate.files);
    const Context context = clientContext();
    {
        // A handshake done in time serves.
        RawClient client(port());
        const Session tls(SSL_new(context.get()), &SSL_free);
        SSL_set_fd(tls.get(), client.socket());
        ASSERT_EQ(SSL_connect(tls.get()), 1);
        const std::string request = "GET /hello HTTP/1.1\r\nHost: here\r\n\r\n";
        ASSERT_EQ(SSL_write(tls.get(), request.data(), static_cast<int>(request.size())), int(request.size()));
        char answer[512] = {};
        ASSERT_GT(SSL_read(tls.get(), answer, sizeof answer - 1), 0);
        EXPECT_EQ(statusOf(answer), 200);
    }
    const std::string hello = clientHello(context.get());
    ASSERT_GT(hello.size(), 100u);
    struct Case {
        const char* what;
        std::size_t atOnce;  // bytes sent at once, then one every 50 ms
        bool stalls;
    };
    for (const Case& slow : {Case{"stalled after its first bytes", 10, true}, Case{"sent slowly", 1, false}}) {
        RawClient client(port());
        const auto start = Clock::now();
        std::size_t sent = slow.atOnce;
        ASSERT_TRUE(client.send(hello.substr(0, sent))) << slow.what;
        while (!client.closedByServer() && secondsSince(start) < 5) {
            std::this_thread::sleep_for(50ms);
            if (!slow.stalls && sent < hello.size()) client.send(hello.substr(sent++, 1));
        }
        const double took = secondsSince(start);
        EXPECT_GE(took, 0.35) << slow.what << ": the handshake's time is 400 ms";
        EXPECT_LT(took, 1.5) << slow.what;
        EXPECT_LT(sent, hello.size()) << slow.what;
        EXPECT_EQ(client.received, "") << slow.what;
    }
}

}  // namespace

}  // namespace cs2test
