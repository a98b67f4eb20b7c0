// dwindle-delay-proxy: the benchmark's delaying proxy on its own, to put a
// distance between the program and the local server by hand.
//
//   dwindle-delay-proxy --rtt MS [--to PORT] [--port PORT] [--limit SECONDS]
//
// --rtt MS         round-trip time to add (half of it each way), e.g. 20 or 0.5
// --to PORT        the server's port on 127.0.0.1 (default 3050, Firebird's)
// --port PORT      the port to listen on at 127.0.0.1 (default: a free one)
// --limit SECONDS  ends by itself after this time (default 600, at most 86400)
//
// Prints "listening on 127.0.0.1:PORT" once it listens; a settings file with
// SERVER=127.0.0.1/PORT then reaches the server through it. Signals:
// SIGUSR1 resets every connection (a broken link), SIGUSR2 makes the link
// silent and, sent again, brings it back; SIGINT or SIGTERM end it. At its end
// it prints the connections and round trips it saw.
#include "DelayProxy.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include <pthread.h>
#include <signal.h>

int main(int argc, char** argv)
{
    double rttMs = -1;
    long target = 3050, listen = 0, limit = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        char* end = nullptr;
        const double value = std::strtod(argv[i + 1], &end);
        if (end == argv[i + 1] || *end != '\0')
            rttMs = -2;
        else if (option == "--rtt")
            rttMs = value;
        else if (option == "--to")
            target = static_cast<long>(value);
        else if (option == "--port")
            listen = static_cast<long>(value);
        else if (option == "--limit")
            limit = static_cast<long>(value);
        else
            rttMs = -2;
    }
    if (argc % 2 != 1 || rttMs < 0 || rttMs > 10000 || target < 1 || target > 65535 || listen < 0 || listen > 65535 ||
        limit < 1 || limit > 86400) {
        std::fprintf(stderr, "usage: %s --rtt MS [--to PORT] [--port PORT] [--limit SECONDS]\n", argv[0]);
        return 2;
    }

    // The signals are taken here, on this thread, by sigtimedwait; the
    // proxy's thread inherits the mask and never sees them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGUSR1, SIGUSR2, SIGINT, SIGTERM})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        using namespace std::chrono;
        dwindle::bench::DelayProxy proxy(static_cast<std::uint16_t>(target),
                                         duration_cast<microseconds>(duration<double, std::milli>(rttMs)),
                                         seconds(limit), static_cast<std::uint16_t>(listen));
        std::printf("listening on 127.0.0.1:%u, passing on to 127.0.0.1:%ld with %g ms round trip, for at most %ld s\n",
                    proxy.port(), target, rttMs, limit);
        std::fflush(stdout);
        bool silent = false;
        const timespec poll{0, 200'000'000};
        while (proxy.running()) {
            const int s = sigtimedwait(&signals, nullptr, &poll);
            if (s == SIGUSR1) {
                proxy.resetAll();
                std::printf("every connection reset\n");
            } else if (s == SIGUSR2) {
                silent = !silent;
                proxy.setSilent(silent);
                std::printf(silent ? "link silent\n" : "link back\n");
            } else if (s == SIGINT || s == SIGTERM) {
                proxy.stop();
            }
            std::fflush(stdout);
        }
        proxy.wait();
        std::printf("ended: %ld connections, %ld round trips\n", proxy.connections(), proxy.roundTrips());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dwindle-delay-proxy: %s\n", e.what());
        return 1;
    }
}
