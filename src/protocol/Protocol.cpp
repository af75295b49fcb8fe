/*
 * Turns a Message into the little-endian bytes of one datagram and back, and moves such datagrams
 * over a socket. sendMessage encodes and sends; receiveMessage reads one datagram and hands it to
 * decode. encode and decode must agree on the layout: six 32-bit fields, five 64-bit values, then
 * the text, which runs to the end of the datagram and so needs no length field.
 */
#include "protocol/Protocol.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/socket.h>

namespace mci::protocol {

namespace {

void put32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

void put64(std::string& s, std::int64_t value)
{
    const auto v = std::uint64_t(value);
    for (int i = 0; i < 8; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

std::uint64_t get(const char* p, int bytes)
{
    std::uint64_t v = 0;
    // Going through uint8_t keeps a negative char from sign-extending: byte 0xFF must add 255, not
    // set the higher bits too.
    for (int i = 0; i < bytes; ++i)
        v |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
    return v;
}

} // namespace

std::string encode(const Message& m)
{
    std::string s;
    s.reserve(kHeaderSize + m.text.size());
    put32(s, std::uint32_t(m.op));
    put32(s, m.seq);
    put32(s, m.device);
    put32(s, m.generation);
    put32(s, m.error);
    put32(s, m.flags);
    for (const std::int64_t value : m.values)
        put64(s, value);
    s += m.text;
    return s;
}

bool decode(const char* data, std::size_t size, Message& out)
{
    if (size < kHeaderSize || size > kMaxMessage)
        return false;
    const auto op = std::uint32_t(get(data, 4));
    // Ops 1 to 12 and 100 to 104 pass. An op added after the last name of either range needs its
    // bound moved here. Up to this check `out` is untouched.
    const bool known = (op >= std::uint32_t(Op::Open) && op <= std::uint32_t(Op::TestProbeSandbox))
        || (op >= std::uint32_t(Op::Hello) && op <= std::uint32_t(Op::Activation));
    if (!known)
        return false;
    out.op = Op(op);
    out.seq = std::uint32_t(get(data + 4, 4));
    out.device = std::uint32_t(get(data + 8, 4));
    out.generation = std::uint32_t(get(data + 12, 4));
    out.error = std::uint32_t(get(data + 16, 4));
    out.flags = std::uint32_t(get(data + 20, 4));
    for (int i = 0; i < Message::kValues; ++i)
        out.values[i] = std::int64_t(get(data + 24 + 8 * i, 8));
    out.text.assign(data + kHeaderSize, size - kHeaderSize);
    return true;
}

bool sendMessage(int fd, const Message& message)
{
    const std::string bytes = encode(message);
    if (bytes.size() > kMaxMessage)
        return false;
    for (;;) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A datagram goes out whole or not at all, so there is no remainder to send.
        if (n == ssize_t(bytes.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

Received receiveMessage(int fd, Message& out)
{
    static thread_local std::vector<char> buffer(kMaxMessage + 1);
    for (;;) {
        // MSG_TRUNC returns the datagram's real length even when it exceeds the buffer, which lets
        // the check below notice an oversized one.
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Received::Nothing;
            return Received::Closed;
        }
        if (n == 0)
            return Received::Closed;
        if (std::size_t(n) > buffer.size() - 1)
            return Received::Malformed;
        return decode(buffer.data(), std::size_t(n), out) ? Received::Message : Received::Malformed;
    }
}

} // namespace mci::protocol
