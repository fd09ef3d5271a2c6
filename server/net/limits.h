#pragma once
// What one server process allows its clients: connections (in total and per
// address), the memory of request bodies still arriving, and the number of
// open files it may use.
//
// One ConnectionLimiter is shared by both ports of the server (the main port
// and the web side): the descriptors and the memory belong to the process,
// not to a port. The per-address count keys IPv4 peers by their address and
// IPv6 peers by their /64 network (one machine can hold a whole /64).

// Boost before Qt: Qt's keyword macros must not meet Boost headers.
#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarsel::server {

struct ConnectionLimits {
    std::size_t maxConnections = 10000;           // open connections, both ports, push channel included
    std::size_t maxConnectionsPerAddress = 256;   // of them from one address (IPv6: one /64)
    std::size_t pendingBodyMemory = 64u << 20;    // bytes of request bodies not completely received yet
    // Proxies in front of the server (address keys, e.g. a load balancer on
    // 127.0.0.1): no per-address cap for them, and their X-Forwarded-For
    // names the caller (ForwardedPeer). Empty: no proxy is trusted.
    std::unordered_set<std::string> trustedProxies;
};

// The caller of a request that arrived from `peer` with the header
// X-Forwarded-For `forwardedFor`: when peer is a trusted proxy, the
// rightmost address of the header that is not itself a trusted proxy
// ("ip:0", IPv6 in brackets); otherwise, or when that entry is no IP
// address, peer itself.
std::string ForwardedPeer(const std::string &peer, std::string_view forwardedFor,
                          const std::unordered_set<std::string> &trustedProxies);

// The key a peer is counted under: "a.b.c.d" for IPv4 (also IPv4-mapped
// IPv6), "x:x:x:x::/64" for other IPv6 addresses.
std::string AddressKey(const boost::asio::ip::address &address);
// The same for a peer text ("ip:port", "[ipv6]:port" or a bare address);
// the text itself when it is no address.
std::string AddressKey(std::string_view peer);

// Owned by a shared_ptr (make_shared): every admitted connection keeps it.
class ConnectionLimiter : public std::enable_shared_from_this<ConnectionLimiter> {
public:
    explicit ConnectionLimiter(ConnectionLimits limits = {});
    ConnectionLimiter(const ConnectionLimiter &) = delete;
    ConnectionLimiter &operator=(const ConnectionLimiter &) = delete;

    enum class Refusal { None, Total, PerAddress };

    // A place for one connection from the address key. While the returned
    // object lives the connection counts; it is null when a limit is reached
    // (why says which). Thread-safe.
    std::shared_ptr<void> admit(const std::string &key, Refusal *why);

    // Memory for request bodies on their way in. reserveBody fails (and
    // reserves nothing) when the total would pass pendingBodyMemory.
    bool reserveBody(std::size_t bytes);
    void releaseBody(std::size_t bytes);

    std::size_t connections() const;
    std::size_t connectionsOf(const std::string &key) const;
    std::size_t pendingBody() const;
    const ConnectionLimits &limits() const { return limits_; }

    // Lowers the connection cap (at start-up, when the process may open
    // fewer files than the cap asks for).
    void capConnections(std::size_t max);

private:
    struct Slot;
    void release(const std::string &key);

    ConnectionLimits limits_;
    mutable std::mutex m_;
    std::size_t total_ = 0;
    std::size_t pendingBody_ = 0;
    std::unordered_map<std::string, std::size_t> perAddress_;
};

// The open-file (descriptor) limit of this process.
struct DescriptorLimit {
    std::uint64_t softBefore = 0;  // soft limit found at start-up
    std::uint64_t soft = 0;        // soft limit now
    std::uint64_t hard = 0;
    bool raised = false;
    std::string error;             // why raising failed, empty when it did not
};

// Raises the soft RLIMIT_NOFILE to the hard limit (as far as the kernel
// allows: at most fs.nr_open). Never fails hard: error says what went wrong.
DescriptorLimit RaiseDescriptorLimit();

// Descriptors kept free for the database, log and files when the connection
// cap is fitted to the descriptor limit.
inline constexpr std::uint64_t kReservedDescriptors = 128;

} // namespace tarsel::server
