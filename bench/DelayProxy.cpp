#include "DelayProxy.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dwindle::bench {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// Non-blocking, and small writes leave at once: the delay is the proxy's
// alone, Nagle's algorithm must not add its own.
void prepare(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Closes with a reset instead of the orderly end.
void resetClose(int fd)
{
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
}

// Bytes that arrived from one side, due at the other side at a time. An
// empty chunk is the sender's end, passed on as the end of writing.
struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
    std::size_t sent = 0;
};

// One direction of a connection: read from `from`, written to `to`.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool ended = false;   // `from` has ended: nothing more to read
    bool blocked = false; // `to` takes no more bytes for now: wait until it is writable

    bool done() const { return ended && queue.empty(); }
};

struct Link {
    Direction up;             // client to server
    Direction down;           // server to client
    bool clientSpoke = false; // bytes came from the client since the server's last bytes
    bool broken = false;

    bool open() const { return up.from >= 0; }
    void close(bool reset)
    {
        if (!open())
            return;
        if (reset) {
            resetClose(up.from);
            resetClose(down.from);
        } else {
            ::close(up.from);
            ::close(down.from);
        }
        up.from = up.to = down.from = down.to = -1;
    }
};

// Writes every chunk of d that is due; false when the connection broke.
bool writeDue(Direction& d, Clock::time_point now)
{
    d.blocked = false;
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Chunk& c = d.queue.front();
        if (c.bytes.empty()) {
            shutdown(d.to, SHUT_WR);
            d.queue.pop_front();
            continue;
        }
        const ssize_t n = send(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                d.blocked = true;
                return true;
            }
            return false;
        }
        c.sent += static_cast<std::size_t>(n);
        if (c.sent == c.bytes.size())
            d.queue.pop_front();
    }
    return true;
}

} // namespace

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

struct DelayProxy::Loop {
    int listenFd = -1;
    std::uint16_t targetPort = 0;
    Clock::duration oneWay{};
    Clock::time_point deadline{};
    std::list<Link> links;
    std::vector<char> buffer = std::vector<char>(65536);

    // Takes every waiting client and connects it to the target; a client
    // whose server cannot be reached is reset.
    long accept()
    {
        long accepted = 0;
        for (;;) {
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return accepted;
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = loopback(targetPort);
            if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
                if (server >= 0)
                    close(server);
                resetClose(client);
                continue;
            }
            prepare(client);
            prepare(server);
            Link& link = links.emplace_back();
            link.up.from = link.down.to = client;
            link.up.to = link.down.from = server;
            ++accepted;
        }
    }

    // Reads what d's sender has and queues it for the other side. Returns
    // whether a round trip ended here (the server's first bytes after the
    // client spoke); marks the link broken on a failed read.
    bool read(Link& link, Direction& d)
    {
        const bool fromClient = &d == &link.up;
        const ssize_t n = ::read(d.from, buffer.data(), buffer.size());
        if (n < 0) {
            link.broken = errno != EAGAIN && errno != EINTR;
            return false;
        }
        d.queue.push_back({Clock::now() + oneWay, {buffer.begin(), buffer.begin() + n}});
        if (n == 0) {
            d.ended = true;
            return false;
        }
        if (fromClient) {
            link.clientSpoke = true;
            return false;
        }
        const bool answered = link.clientSpoke;
        link.clientSpoke = false;
        return answered;
    }
};

DelayProxy::DelayProxy(std::uint16_t targetPort, std::chrono::microseconds roundTrip,
                       std::chrono::milliseconds timeLimit, std::uint16_t listenPort)
    : loop_(std::make_unique<Loop>())
{
    loop_->targetPort = targetPort;
    loop_->oneWay = std::chrono::duration_cast<Clock::duration>(roundTrip) / 2;
    loop_->deadline = Clock::now() + timeLimit;

    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        throwErrno(errno, "eventfd");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in address = loopback(listenPort);
    socklen_t length = sizeof address;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        close(wakeFd_);
        throwErrno(error, "cannot listen on 127.0.0.1");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    loop_->listenFd = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

DelayProxy::~DelayProxy()
{
    stop();
    if (thread_.joinable())
        thread_.join();
    close(wakeFd_);
}

void DelayProxy::serve()
{
    Loop& loop = *loop_;
    std::vector<pollfd> fds;
    // Per direction polled, in the order of loop.links: its read and write
    // entries in fds (-1: not polled).
    struct Slot {
        int read = -1;
        int write = -1;
    };
    std::vector<Slot> slots;

    while (!stopRequested_.load() && Clock::now() < loop.deadline) {
        if (resetRequested_.exchange(false)) {
            for (Link& link : loop.links)
                link.close(true);
        }
        const bool silent = silent_.load();

        // What is due goes out; the next due time bounds the wait.
        const auto now = Clock::now();
        auto next = loop.deadline;
        for (Link& link : loop.links) {
            if (silent || !link.open())
                continue;
            for (Direction* d : {&link.up, &link.down}) {
                if (!writeDue(*d, now))
                    link.broken = true;
                else if (!d->blocked && !d->queue.empty())
                    next = std::min(next, d->queue.front().due);
            }
            if (link.broken)
                link.close(true);
            // Both sides have ended and everything was passed on.
            else if (link.up.done() && link.down.done())
                link.close(false);
        }
        loop.links.remove_if([](const Link& link) { return !link.open(); });

        fds.clear();
        slots.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        if (!silent) {
            fds.push_back({loop.listenFd, POLLIN, 0});
            for (Link& link : loop.links)
                for (Direction* d : {&link.up, &link.down}) {
                    Slot& slot = slots.emplace_back();
                    if (!d->ended) {
                        slot.read = static_cast<int>(fds.size());
                        fds.push_back({d->from, POLLIN, 0});
                    }
                    if (d->blocked) {
                        slot.write = static_cast<int>(fds.size());
                        fds.push_back({d->to, POLLOUT, 0});
                    }
                }
        }
        const auto wait = std::max(next - Clock::now(), Clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
        if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto ignored = ::read(wakeFd_, &count, sizeof count);
        }
        if (silent || silent_.load())
            continue;

        // Reads, in the order the entries were made (accepted links come last
        // and were not polled yet). A writable `to` is served at the top.
        auto slot = slots.begin();
        for (Link& link : loop.links) {
            if (slot == slots.end())
                break;
            for (Direction* d : {&link.up, &link.down}) {
                const Slot& s = *slot++;
                if (!link.broken && s.read >= 0 && fds[static_cast<std::size_t>(s.read)].revents != 0 &&
                    loop.read(link, *d))
                    ++roundTrips_;
            }
            if (link.broken)
                link.close(true);
        }
        if (fds[1].revents != 0)
            connections_ += loop.accept();
    }
    for (Link& link : loop.links)
        link.close(false);
    loop.links.clear();
    close(loop.listenFd);
    loop.listenFd = -1;
    stopped_.store(true);
    stopped_.notify_all();
}

void DelayProxy::wake() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = write(wakeFd_, &one, sizeof one);
}

void DelayProxy::resetAll()
{
    resetRequested_.store(true);
    wake();
}

void DelayProxy::setSilent(bool silent)
{
    silent_.store(silent);
    wake();
}

void DelayProxy::stop()
{
    stopRequested_.store(true);
    wake();
}

void DelayProxy::wait()
{
    stopped_.wait(false);
}

} // namespace dwindle::bench
