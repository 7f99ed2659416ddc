#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qktest
{
/** An X display of its own (":N") that passes every connection made to it on to the X server of DISPLAY, byte
    for byte, reading the conversation as it goes. A client pointed at it (through DISPLAY, when it opens its
    connection) talks to the real server as before, but a test can step in at an exact point of that
    conversation: just before a given request reaches the server, with the client waiting for it. So a
    window can disappear between two requests of a client, every time, with no race. It also notes the
    requests the clients sent and the errors the server sent back to them, in order.

    The clients' requests are read as the little-endian protocol of the machine's Xlib writes them. Its thread
    serves every connection; the connections end when the relay does. */
class XConnectionRelay
{
public:
    /** What passed through, in the order the relay passed it on. */
    struct Message
    {
        enum class Kind
        {
            request,
            error
        } kind;
        int code;               // the request's major opcode, or the error's code
        int majorOpcode;        // of the request an error answers (0 for a request)
        std::uint32_t resource; // the request's first word (the window, for window requests), or the error's
    };

    /** Listens on the first free display number from 1000 up; isListening() says whether it could. */
    XConnectionRelay();
    ~XConnectionRelay();

    bool isListening() const;

    /** ":N", for DISPLAY. */
    std::string displayName() const;

    int connectionsAccepted() const;

    /** Runs action on the relay's thread just before the next request with this opcode and first word
        reaches the server; the client's connection waits until it returns. Once. */
    void beforeRequest (int opcode, std::uint32_t resource, std::function<void()> action);

    std::vector<Message> messages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace qktest
