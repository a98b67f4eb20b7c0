// The benchmark's delaying proxy against exchanges that the test drives itself
// over loopback: a listening socket of the test plays the server, a socket of
// the test the client, and the proxy sits between them. The round trips it
// counts must be the exchanges the test made; the bytes must not arrive
// before the delay; a reset, a silent link and the time limit must reach both
// ends as a broken, a stalled and an ended connection.

#include "bench/DelayProxy.h"
#include "tests/support/watchdog/Watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace dwindle::test {
namespace {

using bench::DelayProxy;
using bench::loopback;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

// The test's server: listens on a free port of 127.0.0.1.
class Listener {
public:
    Listener() : socket_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (bind(socket_.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(socket_.fd(), 4) != 0 ||
            getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
        port_ = ntohs(address.sin_port);
    }
    std::uint16_t port() const noexcept { return port_; }
    // The connection that the proxy made on behalf of a client.
    int accept() const { return ::accept(socket_.fd(), nullptr, nullptr); }

private:
    Socket socket_;
    std::uint16_t port_ = 0;
};

int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot connect to the proxy: " << std::strerror(errno);
    return fd;
}

// size bytes, sent in `pieces` writes 20 ms apart, so that the proxy reads
// them as separate pieces of one burst.
void sendBurst(int fd, std::size_t size, int pieces = 1)
{
    const std::vector<char> bytes(size, 'x');
    std::size_t sent = 0;
    for (int p = 1; p <= pieces; ++p) {
        const std::size_t end = size * static_cast<std::size_t>(p) / static_cast<std::size_t>(pieces);
        while (sent < end) {
            const ssize_t n = send(fd, bytes.data() + sent, end - sent, MSG_NOSIGNAL);
            ASSERT_GT(n, 0) << std::strerror(errno);
            sent += static_cast<std::size_t>(n);
        }
        if (p < pieces)
            std::this_thread::sleep_for(20ms);
    }
}

// Reads exactly size bytes; the result of the last recv (0: the other end
// closed, -1: an error in errno) when they do not come.
ssize_t receive(int fd, std::size_t size)
{
    std::vector<char> bytes(std::max<std::size_t>(size, 1));
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, bytes.data() + got, size - got, 0);
        if (n <= 0)
            return n;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Whether bytes (or an end) arrive at fd within the time.
bool arrives(int fd, std::chrono::milliseconds within)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(within.count())) > 0;
}

// ---------------------------------------------------------------- round trips

struct Conversation {
    const char* name;
    int exchanges;       // request answered by answer, one after the other
    std::size_t request; // bytes per request
    std::size_t answer;  // bytes per answer
    int requestPieces;   // writes per request
    int answerPieces;    // writes per answer
};

void PrintTo(const Conversation& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTrips : public ::testing::TestWithParam<Conversation> {};

TEST_P(RoundTrips, EachRequestAnsweredCountsOnce)
{
    const Conversation& c = GetParam();
    const Watchdog watchdog(std::string("proxy conversation: ") + c.name, 60s);
    Listener server;
    DelayProxy proxy(server.port(), 0us, 60s);
    for (int connection = 0; connection < 2; ++connection) {
        const Socket client(connectTo(proxy.port()));
        const Socket served(server.accept());
        for (int i = 0; i < c.exchanges; ++i) {
            sendBurst(client.fd(), c.request, c.requestPieces);
            ASSERT_EQ(receive(served.fd(), c.request), static_cast<ssize_t>(c.request));
            sendBurst(served.fd(), c.answer, c.answerPieces);
            ASSERT_EQ(receive(client.fd(), c.answer), static_cast<ssize_t>(c.answer));
        }
        EXPECT_EQ(proxy.roundTrips(), c.exchanges * (connection + 1)) << "after connection " << connection + 1;
    }
    EXPECT_EQ(proxy.connections(), 2);
}

// Over 64 KiB, a burst reaches the proxy in several reads.
INSTANTIATE_TEST_SUITE_P(Exchanges, RoundTrips,
                         ::testing::Values(Conversation{"one", 1, 16, 16, 1, 1},
                                           Conversation{"twelve", 12, 100, 40, 1, 1},
                                           Conversation{"large requests", 3, 300000, 8, 1, 1},
                                           Conversation{"large answers", 3, 8, 300000, 1, 1},
                                           Conversation{"requests in pieces", 4, 3000, 10, 3, 1},
                                           Conversation{"answers in pieces", 4, 10, 3000, 1, 3}),
                         [](const ::testing::TestParamInfo<Conversation>& row) {
                             std::string name = row.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

// A connection that ends without a word exchanged is no round trip, and the
// client's end reaches the server as an end.
TEST(DelayProxy, AConnectionWithoutBytesCountsNothing)
{
    const Watchdog watchdog("proxy: silent connection", 30s);
    Listener server;
    DelayProxy proxy(server.port(), 0us, 30s);
    {
        const Socket client(connectTo(proxy.port()));
        const Socket served(server.accept());
        shutdown(client.fd(), SHUT_WR);
        EXPECT_EQ(receive(served.fd(), 1), 0);
    }
    EXPECT_EQ(proxy.roundTrips(), 0);
}

// ---------------------------------------------------------------- delay

// Not a speed figure: only that nothing arrived before its time. Half the
// round trip each way, so the request reaches the server no sooner than half
// of it after it was sent, and the answer the client no sooner than all of it.
TEST(DelayProxy, NothingArrivesBeforeItsDelay)
{
    const Watchdog watchdog("proxy: delay", 30s);
    constexpr auto roundTrip = 300ms;
    Listener server;
    DelayProxy proxy(server.port(), roundTrip, 30s);
    const Socket client(connectTo(proxy.port()));
    const Socket served(server.accept());
    for (int i = 0; i < 3; ++i) {
        const auto sent = Clock::now();
        sendBurst(client.fd(), 10);
        ASSERT_EQ(receive(served.fd(), 10), 10);
        EXPECT_GE(Clock::now() - sent, roundTrip / 2) << "the request came early, exchange " << i + 1;
        sendBurst(served.fd(), 10);
        ASSERT_EQ(receive(client.fd(), 10), 10);
        EXPECT_GE(Clock::now() - sent, roundTrip) << "the answer came early, exchange " << i + 1;
    }
}

// ---------------------------------------------------------------- the link

TEST(DelayProxy, AResetReachesBothEnds)
{
    const Watchdog watchdog("proxy: reset", 30s);
    Listener server;
    DelayProxy proxy(server.port(), 0us, 30s);
    const Socket client(connectTo(proxy.port()));
    const Socket served(server.accept());
    sendBurst(client.fd(), 10);
    ASSERT_EQ(receive(served.fd(), 10), 10);

    proxy.resetAll();
    for (int fd : {client.fd(), served.fd()}) {
        errno = 0;
        EXPECT_EQ(receive(fd, 1), -1);
        EXPECT_EQ(errno, ECONNRESET);
    }
}

TEST(DelayProxy, ASilentLinkHoldsTheBytesAndPassesThemOnWhenItComesBack)
{
    const Watchdog watchdog("proxy: silent link", 30s);
    Listener server;
    DelayProxy proxy(server.port(), 0us, 30s);
    const Socket client(connectTo(proxy.port()));
    const Socket served(server.accept());

    proxy.setSilent(true);
    sendBurst(client.fd(), 10);
    EXPECT_FALSE(arrives(served.fd(), 500ms)) << "the request passed a silent link";
    proxy.setSilent(false);
    ASSERT_EQ(receive(served.fd(), 10), 10);
    sendBurst(served.fd(), 20);
    ASSERT_EQ(receive(client.fd(), 20), 20);
    EXPECT_EQ(proxy.roundTrips(), 1);
}

TEST(DelayProxy, StopsByItselfAtItsTimeLimitAndEndsEveryConnection)
{
    const Watchdog watchdog("proxy: time limit", 30s);
    Listener server;
    DelayProxy proxy(server.port(), 0us, 300ms);
    const Socket client(connectTo(proxy.port()));
    const Socket served(server.accept());
    proxy.wait();
    EXPECT_FALSE(proxy.running());
    EXPECT_EQ(receive(client.fd(), 1), 0);
    EXPECT_EQ(receive(served.fd(), 1), 0);

    const Socket late(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in address = loopback(proxy.port());
    EXPECT_NE(connect(late.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << "the stopped proxy still listens";
}

} // namespace
} // namespace dwindle::test
