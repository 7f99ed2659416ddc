/*
 * Gives tests an X display of their own that forwards every connection to the real server named by
 * DISPLAY. The constructor binds the first free abstract socket from display 1000 up and starts
 * one thread running a poll loop. For each accepted client, that loop opens a matching server
 * connection and passes bytes both ways. On the way it parses the client's set-up and requests and
 * the server's replies, so it can fire a test's step just before a chosen request and log requests
 * and errors. The awaited step, the log and the accept count are shared with the test's thread
 * under one mutex, while the connections belong to the relay thread alone.
 */
#include "XConnectionRelay.h"

#include <X11/Xauth.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace qktest
{
namespace
{
    // Little-endian: bytes 0x34, 0x12 at `at` give 0x1234; the caller must have checked that both
    // bytes are present.
    std::uint32_t read16 (const std::vector<std::uint8_t>& bytes, size_t at)
    {
        return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8);
    }

    // Two little-endian halves, low one first, as the protocol's 32-bit words arrive from a
    // little-endian client.
    std::uint32_t read32 (const std::vector<std::uint8_t>& bytes, size_t at)
    {
        return read16 (bytes, at) | (read16 (bytes, at + 2) << 16);
    }

    // Rounds up to a multiple of 4, as the protocol pads strings: 5 gives 8, 8 stays 8, 0 stays 0.
    size_t padded (size_t length) { return (length + 3) & ~(size_t) 3; }

    /** The socket an X server of a display number listens on: Linux's abstract one, or the file. */
    int connectToDisplay (int number)
    {
        const auto path = "/tmp/.X11-unix/X" + std::to_string (number);

        // Tries Linux's abstract name first, then the socket file of the same path.
        for (const bool abstract : { true, false })
        {
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // For the abstract name, sun_path[0] stays zero from the value-initialisation and the
            // name follows it; the length counts exactly these bytes, with no terminating NUL.
            std::memcpy (address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
            const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());

            if (::connect (fd, (const sockaddr*) &address, length) == 0)
                return fd;

            ::close (fd);
        }

        // Neither socket connected; accept() then drops the client.
        return -1;
    }

    /** A client's connection set-up with the authorisation Xlib keeps for the real display in its place, when the
        client brought none (Xlib has none for the relay's display number). */
    std::vector<std::uint8_t> withAuthorisationFor (int displayNumber, std::vector<std::uint8_t> setUp)
    {
        // The caller passes exactly the header plus the padded name and data, so 12 bytes means
        // the client sent both lengths as zero; any other set-up passes unchanged.
        if (setUp.size() != 12)
            return setUp;

        // Zeroed, and at most size - 1 bytes written, so the name stays NUL-terminated.
        char host[256] = {};
        ::gethostname (host, sizeof (host) - 1);
        const auto number = std::to_string (displayNumber);
        char cookieName[] = "MIT-MAGIC-COOKIE-1";
        char* names[] = { cookieName };
        int nameLengths[] = { (int) sizeof (cookieName) - 1 };
        // Asks Xlib's authority file for the cookie it holds for the real server's display number
        // on this host.
        auto* auth = ::XauGetBestAuthByAddr (FamilyLocal, (unsigned short) std::strlen (host), host, (unsigned short) number.size(), number.c_str(), 1, names, nameLengths);

        if (auth == nullptr)
            return setUp;

        // Lengths go in little-endian at offsets 6 and 8, matching the 'l' byte order the caller
        // has already required.
        setUp[6] = (std::uint8_t) auth->name_length;
        setUp[7] = (std::uint8_t) (auth->name_length >> 8);
        setUp[8] = (std::uint8_t) auth->data_length;
        setUp[9] = (std::uint8_t) (auth->data_length >> 8);

        // Name, then data, each padded to 4: an 18-byte name takes 12 to 32 bytes, then 16 bytes
        // of data take it to 48.
        for (const auto& [data, length] : { std::pair (auth->name, auth->name_length), std::pair (auth->data, auth->data_length) })
        {
            setUp.insert (setUp.end(), data, data + length);
            setUp.resize (padded (setUp.size()));
        }

        ::XauDisposeAuth (auth);
        return setUp;
    }

    bool writeAll (int fd, const std::uint8_t* data, size_t size)
    {
        while (size > 0)
        {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
            const auto written = ::send (fd, data, size, MSG_NOSIGNAL);

            if (written < 0 && errno == EINTR)
                continue;

            // Any other error, or nothing written, fails; the caller then closes both sides of the
            // connection.
            if (written <= 0)
                return false;

            data += written;
            size -= (size_t) written;
        }

        return true;
    }
} // namespace

struct XConnectionRelay::Impl
{
    /** One client's connection and the relay's own to the server on its behalf. */
    struct Connection
    {
        // -1 marks a closed socket; run() drops connections whose client is -1.
        int client = -1, server = -1;
        // Bytes received that do not yet make a whole message.
        std::vector<std::uint8_t> fromClient, fromServer;
        bool clientSetUp = false, serverSetUp = false;
    };

    Impl()
    {
        const auto* display = std::getenv ("DISPLAY");
        // Only ":N" is read; ":0.0" gives 0 through atoi, and anything without a leading colon
        // gives -1, so no thread starts.
        serverNumber = display != nullptr && display[0] == ':' ? std::atoi (display + 1) : -1;

        // Binding an abstract name already held by another process fails, so the loop moves on
        // until one display number binds and listens.
        for (int number = 1000; number < 1100 && listener < 0; ++number)
        {
            const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
            const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path + 1, path.data(), path.size());

            if (::bind (fd, (const sockaddr*) &address, (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + path.size())) == 0
                && ::listen (fd, 4) == 0)
            {
                listener = fd;
                ownNumber = number;
            }
            else
            {
                ::close (fd);
            }
        }

        // isListening() reports exactly this: a thread runs only with a listener and a server to
        // reach.
        if (listener >= 0 && serverNumber >= 0)
            thread = std::thread ([this]
                                  { run(); });
    }

    ~Impl()
    {
        if (thread.joinable())
        {
            // An 8-byte count written to the eventfd wakes poll(), and run() returns on fds[0].
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wake, &one, sizeof (one));
            thread.join();
        }

        // Sockets are closed only after the join, so run() never sees them closed under it.
        for (auto& c : connections)
            close (c);

        if (listener >= 0)
            ::close (listener);

        ::close (wake);
    }

    void run()
    {
        for (;;)
        {
            // Rebuilt each pass: 0 is wake, 1 is the listener, then 2 + 2i and 3 + 2i are
            // connection i's client and server.
            std::vector<pollfd> fds{ { wake, POLLIN, 0 }, { listener, POLLIN, 0 } };

            for (const auto& c : connections)
            {
                fds.push_back ({ c.client, POLLIN, 0 });
                fds.push_back ({ c.server, POLLIN, 0 });
            }

            if (::poll (fds.data(), (nfds_t) fds.size(), -1) < 0 && errno != EINTR)
                return;

            if (fds[0].revents != 0)
                return;

            // Taken before accept() appends, because a new connection has no entries in fds this
            // pass.
            const auto polled = connections.size();

            if (fds[1].revents != 0)
                accept();

            for (size_t i = 0; i < polled; ++i)
            {
                auto& c = connections[i];
                const auto clientReady = fds[2 + 2 * i].revents != 0, serverReady = fds[3 + 2 * i].revents != 0;

                // Closed connections stay in place until after this loop so that indices keep
                // matching fds.
                if ((clientReady && !passFromClient (c)) || (serverReady && !passFromServer (c)))
                    close (c);
            }

            connections.erase (std::remove_if (connections.begin(), connections.end(), [] (const Connection& c)
                                               { return c.client < 0; }),
                               connections.end());
        }
    }

    void accept()
    {
        const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

        if (client < 0)
            return;

        // Each client gets its own connection to the server; if the server can't be reached, the
        // client is closed at once.
        const int server = connectToDisplay (serverNumber);

        if (server < 0)
        {
            ::close (client);
            return;
        }

        connections.push_back ({ client, server, {}, {}, false, false });
        // The count is read from the test's thread through connectionsAccepted(), hence the lock.
        const std::lock_guard<std::mutex> lock (mutex);
        ++accepted;
    }

    static void close (Connection& c)
    {
        for (auto* fd : { &c.client, &c.server })
            if (*fd >= 0)
                ::close (std::exchange (*fd, -1));
    }

    // One recv() of up to 64 KiB is appended. It returns false on end of stream or a real error;
    // EINTR and EAGAIN keep the connection.
    static bool readInto (int fd, std::vector<std::uint8_t>& buffer)
    {
        std::uint8_t chunk[65536];
        const auto got = ::recv (fd, chunk, sizeof (chunk), 0);

        if (got <= 0)
            return got < 0 && (errno == EINTR || errno == EAGAIN);

        buffer.insert (buffer.end(), chunk, chunk + got);
        return true;
    }

    /** Passes on every whole request the client sent, stepping in before the awaited one. */
    bool passFromClient (Connection& c)
    {
        if (!readInto (c.client, c.fromClient))
            return false;

        if (!c.clientSetUp)
        {
            // Byte order, unused, major and minor version, then the lengths of the authorisation's name and data.
            if (c.fromClient.size() < 12)
                return true;

            // For example, a name of 18 and data of 16 give 12 + 20 + 16 = 48 bytes. Until all of
            // them have arrived, it returns true and waits for more.
            const auto length = 12 + padded (read16 (c.fromClient, 6)) + padded (read16 (c.fromClient, 8));

            if (c.fromClient.size() < length)
                return true;

            // Only the byte order of this machine's Xlib is read.
            if (c.fromClient[0] != 'l')
                return false;

            // The set-up reaches the server with the substituted authorisation, and only those
            // bytes leave the buffer.
            const auto setUp = withAuthorisationFor (serverNumber, { c.fromClient.begin(), c.fromClient.begin() + (std::ptrdiff_t) length });

            if (!writeAll (c.server, setUp.data(), setUp.size()))
                return false;

            c.fromClient.erase (c.fromClient.begin(), c.fromClient.begin() + (std::ptrdiff_t) length);
            c.clientSetUp = true;
        }

        // Bytes of whole requests already parsed but not yet sent.
        size_t done = 0;

        for (;;)
        {
            const auto available = c.fromClient.size() - done;

            if (available < 4)
                break;

            // A length of 0 is a big request's: the real length follows the header.
            size_t length = read16 (c.fromClient, done + 2) * 4;
            const auto big = length == 0;

            if (big && available < 8)
                break;

            if (big)
                length = read32 (c.fromClient, done + 4) * 4;

            // A big request whose real length is zero cannot be framed, so the connection is
            // closed.
            if (length == 0)
                return false;

            if (available < length)
                break;

            const auto firstWordAt = big ? 8u : 4u;
            const auto opcode = (int) c.fromClient[done];
            // The first word after the header, or 0 when the request is too short to carry one.
            const auto resource = length >= firstWordAt + 4 ? read32 (c.fromClient, done + firstWordAt) : 0;

            // Everything before it reaches the server first, then the test's step, then the request.
            if (auto step = takeAwaitedStep (opcode, resource))
            {
                // Earlier requests are flushed so that the server has them before the step runs.
                // The step runs without the mutex, while this request is still held back.
                if (!writeAll (c.server, c.fromClient.data(), done))
                    return false;

                c.fromClient.erase (c.fromClient.begin(), c.fromClient.begin() + (std::ptrdiff_t) done);
                done = 0;
                step();
            }

            note ({ Message::Kind::request, opcode, 0, resource });
            done += length;
        }

        // A trailing partial request stays buffered for the next read.
        const auto ok = writeAll (c.server, c.fromClient.data(), done);
        c.fromClient.erase (c.fromClient.begin(), c.fromClient.begin() + (std::ptrdiff_t) done);
        return ok;
    }

    /** Passes on whatever the server sent as it came, noting the errors in it. */
    bool passFromServer (Connection& c)
    {
        const auto before = c.fromServer.size();

        if (!readInto (c.server, c.fromServer))
            return false;

        // New bytes go to the client unchanged before any parsing; the parsing below only feeds
        // the log.
        if (!writeAll (c.client, c.fromServer.data() + before, c.fromServer.size() - before))
            return false;

        size_t done = 0;

        for (;;)
        {
            const auto available = c.fromServer.size() - done;
            size_t length = 0;

            if (!c.serverSetUp)
            {
                if (available < 8)
                    break;

                // The set-up reply's extra length is in 4-byte units at offset 6: a value of 100
                // makes the message 408 bytes.
                length = 8 + read16 (c.fromServer, done + 6) * 4;
            }
            else
            {
                if (available < 32)
                    break;

                // Errors and events are 32 bytes; replies and generic events say how much more follows.
                const auto type = c.fromServer[done];
                // Type 1 is a reply, and 35 with the sent-event bit 0x80 masked off is a generic
                // event. Both carry extra 4-byte units at offset 4.
                length = 32 + (type == 1 || (type & 0x7f) == 35 ? read32 (c.fromServer, done + 4) * 4 : 0);

                // For an error, the code is at byte 1, the resource at bytes 4 to 7 and the failed
                // request's major opcode at byte 10.
                if (type == 0)
                    note ({ Message::Kind::error, (int) c.fromServer[done + 1], (int) c.fromServer[done + 10], read32 (c.fromServer, done + 4) });
            }

            if (available < length)
                break;

            // After the first whole message, the set-up reply has been passed, and 32-byte framing
            // applies from then on.
            c.serverSetUp = true;
            done += length;
        }

        c.fromServer.erase (c.fromServer.begin(), c.fromServer.begin() + (std::ptrdiff_t) done);
        return true;
    }

    std::function<void()> takeAwaitedStep (int opcode, std::uint32_t resource)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (awaited.action == nullptr || awaited.opcode != opcode || awaited.resource != resource)
            return {};

        // Cleared on a match, so each step fires once.
        return std::exchange (awaited.action, nullptr);
    }

    void note (Message message)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        log.push_back (message);
    }

    struct Step
    {
        int opcode = 0;
        std::uint32_t resource = 0;
        std::function<void()> action;
    };

    int serverNumber = -1, ownNumber = -1;
    int listener = -1;
    const int wake = ::eventfd (0, EFD_CLOEXEC);
    std::vector<Connection> connections; // relay thread only
    mutable std::mutex mutex;
    Step awaited;
    std::vector<Message> log;
    int accepted = 0;
    std::thread thread;
};

XConnectionRelay::XConnectionRelay()
    : impl (std::make_unique<Impl>()) {}

XConnectionRelay::~XConnectionRelay() = default;

bool XConnectionRelay::isListening() const { return impl->thread.joinable(); }

std::string XConnectionRelay::displayName() const { return ":" + std::to_string (impl->ownNumber); }

int XConnectionRelay::connectionsAccepted() const
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    return impl->accepted;
}

void XConnectionRelay::beforeRequest (int opcode, std::uint32_t resource, std::function<void()> action)
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    // Replaces any step not yet fired.
    impl->awaited = { opcode, resource, std::move (action) };
}

std::vector<XConnectionRelay::Message> XConnectionRelay::messages() const
{
    const std::lock_guard<std::mutex> lock (impl->mutex);
    // A copy, so the caller reads it without holding the lock.
    return impl->log;
}
} // namespace qktest
