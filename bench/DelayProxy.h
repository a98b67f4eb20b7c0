#pragma once
// A TCP proxy on loopback that holds back everything it passes on, so that a
// client on this machine meets its server as across a network with a given
// round-trip time, and that counts the round trips the client makes.
//
// It listens on 127.0.0.1 only and passes every connection on to a port of
// 127.0.0.1 only. Bytes that arrive from either side are passed on half the
// round-trip time after their arrival, in order; there is no limit on the
// bytes in flight, so only the delay is added, not a narrower pipe.
//
// A round trip is a burst of bytes from the client answered by bytes from the
// server: counted when the first bytes of an answer arrive after the client
// spoke. Further pieces of the same burst or answer do not count again.
//
// The proxy works on a thread of its own and stops by itself when its time
// limit has passed, or when it is stopped or destroyed; stopping closes every
// connection it passes on.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace dwindle::bench {

// The address of port on 127.0.0.1 (0: any free port), the only host the proxy
// listens on and connects to.
sockaddr_in loopback(std::uint16_t port);

class DelayProxy {
public:
    // Starts listening at once (listenPort 0: a free port that the system
    // picks, see port()). Throws std::system_error when it cannot listen.
    DelayProxy(std::uint16_t targetPort, std::chrono::microseconds roundTrip, std::chrono::milliseconds timeLimit,
               std::uint16_t listenPort = 0);
    ~DelayProxy(); // stops and waits for the proxy's thread; never throws
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    // Over every connection so far.
    long roundTrips() const noexcept { return roundTrips_.load(); }
    long connections() const noexcept { return connections_.load(); }
    bool running() const noexcept { return !stopped_.load(); }

    // The link breaks: every connection is reset, both ends get a reset.
    void resetAll();
    // true: the link goes silent: nothing is passed on, read or accepted any
    // more, but every connection stays open (each end's system still takes
    // the bytes sent to it, so neither end learns anything). false: the link
    // comes back and what waited is passed on.
    void setSilent(bool silent);
    // Ends the proxy now; also called by the destructor.
    void stop();
    // Blocks until the proxy has stopped (time limit or stop()).
    void wait();

private:
    struct Loop;
    void serve(); // the proxy's thread
    void wake() noexcept;

    std::unique_ptr<Loop> loop_;
    std::uint16_t port_ = 0;
    int wakeFd_ = -1;
    std::atomic<long> roundTrips_{0};
    std::atomic<long> connections_{0};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> resetRequested_{false};
    std::atomic<bool> silent_{false};
    std::thread thread_;
};

} // namespace dwindle::bench
