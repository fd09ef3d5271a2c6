/*
 * Keeps the process-wide counts behind the connection and body-memory limits, works out the real
 * caller behind trusted proxies, and raises the open-file limit. admit hands out a Slot under a
 * shared_ptr<void>, and the Slot's destructor calls release, so a place is given back when the
 * last holder drops it. Each Slot also holds the limiter through shared_from_this, so the limiter
 * must be owned by a shared_ptr and outlives its connections. One mutex guards every counter and
 * the per-address map.
 */
#include "server/net/limits.h"

#include <boost/asio/ip/address_v6.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace net = boost::asio;

namespace tarsel::server {

std::string AddressKey(const net::ip::address &address)
{
    if (address.is_v4())
        return address.to_string();
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
    // Zeroing bytes 8..15 keeps the /64 prefix, e.g. 2001:db8:1:2:aa:bb:cc:dd becomes
    // "2001:db8:1:2::/64".
    auto bytes = v6.to_bytes();
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return net::ip::address_v6(bytes).to_string() + "/64";
}

std::string AddressKey(std::string_view peer)
{
    std::string_view host = peer;
    if (!host.empty() && host.front() == '[') {
        const auto end = host.find(']');
        if (end != std::string_view::npos)
            host = host.substr(1, end - 1);
    } else if (host.find(':') != std::string_view::npos && host.find(':') == host.rfind(':')) {
        host = host.substr(0, host.find(':'));  // "a.b.c.d:port"
    }
    boost::system::error_code ec;
    const auto address = net::ip::make_address(std::string(host), ec);
    // Text that is no IP literal, such as a host name, is counted under itself unchanged.
    if (ec)
        return std::string(peer);
    return AddressKey(address);
}

// --------------------------------------------------------------------------

// Gives the place back when the connection is gone.
struct ConnectionLimiter::Slot {
    Slot(std::shared_ptr<ConnectionLimiter> l, std::string k) : limiter(std::move(l)), key(std::move(k)) {}
    ~Slot() { limiter->release(key); }
    std::shared_ptr<ConnectionLimiter> limiter;
    std::string key;
};

std::string ForwardedPeer(const std::string &peer, std::string_view forwardedFor,
                          const std::unordered_set<std::string> &trustedProxies)
{
    // The header is believed only when the direct peer's key is a trusted proxy.
    if (forwardedFor.empty() || trustedProxies.empty() || !trustedProxies.count(AddressKey(peer))) return peer;
    // Each proxy appends the address it saw: read from the right, past our own proxies.
    std::size_t end = forwardedFor.size();
    for (;;) {
        if (end == 0) return peer;
        const std::size_t comma = forwardedFor.rfind(',', end - 1);
        const std::size_t begin = comma == std::string_view::npos ? 0 : comma + 1;
        std::string_view entry = forwardedFor.substr(begin, end - begin);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        boost::system::error_code ec;
        const net::ip::address address = net::ip::make_address(std::string(entry), ec);
        if (ec) return peer;  // not an address: the header is not to be believed
        // The leftmost entry is returned even when it is a trusted proxy, since nothing lies
        // before it.
        if (!trustedProxies.count(AddressKey(address)) || begin == 0)
            return address.is_v6() ? "[" + address.to_string() + "]:0" : address.to_string() + ":0";
        end = begin - 1;  // the comma before this entry
    }
}

ConnectionLimiter::ConnectionLimiter(ConnectionLimits limits) : limits_(limits) {}

std::shared_ptr<void> ConnectionLimiter::admit(const std::string &key, Refusal *why)
{
    {
        std::lock_guard<std::mutex> lock(m_);
        if (total_ >= limits_.maxConnections) {
            if (why)
                *why = Refusal::Total;
            return nullptr;
        }
        // operator[] inserts a zero count for a new key.
        std::size_t &mine = perAddress_[key];
        // Trusted proxies skip the per-address cap but still count toward the total.
        if (mine >= limits_.maxConnectionsPerAddress && !limits_.trustedProxies.count(key)) {
            // A count of zero here only happens with a per-address cap of 0; erasing keeps refused
            // keys from piling up in the map.
            if (mine == 0)
                perAddress_.erase(key);
            if (why)
                *why = Refusal::PerAddress;
            return nullptr;
        }
        ++mine;
        ++total_;
    }
    if (why)
        *why = Refusal::None;
    // The Slot is built outside the lock; its destructor takes the lock again in release.
    return std::make_shared<Slot>(shared_from_this(), key);
}

void ConnectionLimiter::release(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_);
    --total_;
    const auto it = perAddress_.find(key);
    if (it != perAddress_.end() && --it->second == 0)
        perAddress_.erase(it);
}

bool ConnectionLimiter::reserveBody(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_);
    // Comparing against limit minus bytes avoids overflowing pendingBody_ + bytes; e.g. limit 64
    // MiB, 60 MiB pending, 5 MiB asked: 60 > 59, so it is refused.
    if (bytes > limits_.pendingBodyMemory || pendingBody_ > limits_.pendingBodyMemory - bytes)
        return false;
    pendingBody_ += bytes;
    return true;
}

void ConnectionLimiter::releaseBody(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_);
    // The clamp keeps the counter from wrapping below zero when more is released than is held.
    pendingBody_ -= std::min(bytes, pendingBody_);
}

std::size_t ConnectionLimiter::connections() const
{
    std::lock_guard<std::mutex> lock(m_);
    return total_;
}

std::size_t ConnectionLimiter::connectionsOf(const std::string &key) const
{
    std::lock_guard<std::mutex> lock(m_);
    const auto it = perAddress_.find(key);
    return it == perAddress_.end() ? 0 : it->second;
}

std::size_t ConnectionLimiter::pendingBody() const
{
    std::lock_guard<std::mutex> lock(m_);
    return pendingBody_;
}

void ConnectionLimiter::capConnections(std::size_t max)
{
    std::lock_guard<std::mutex> lock(m_);
    // The cap can only go down; connections already admitted stay open.
    limits_.maxConnections = std::min(limits_.maxConnections, max);
}

// --------------------------------------------------------------------------

DescriptorLimit RaiseDescriptorLimit()
{
    DescriptorLimit d;
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) {
        d.error = std::strerror(errno);
        return d;
    }
    d.softBefore = d.soft = rl.rlim_cur;
    d.hard = rl.rlim_max;
    // A soft limit already at the hard limit leaves nothing to raise; raised stays false.
    if (rl.rlim_cur >= rl.rlim_max)
        return d;
    rlimit want = rl;
    want.rlim_cur = rl.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &want) != 0) {
        // An unlimited hard limit can still be above fs.nr_open.
        d.error = std::strerror(errno);
        std::FILE *f = std::fopen("/proc/sys/fs/nr_open", "r");
        unsigned long long nrOpen = 0;
        if (f) {
            if (std::fscanf(f, "%llu", &nrOpen) != 1)
                nrOpen = 0;
            std::fclose(f);
        }
        // Retries only when fs.nr_open lies strictly between the soft and hard limits, e.g. soft
        // 1024, hard unlimited, nr_open 1048576 gives a soft limit of 1048576.
        if (nrOpen > rl.rlim_cur && nrOpen < rl.rlim_max) {
            want.rlim_cur = nrOpen;
            if (setrlimit(RLIMIT_NOFILE, &want) == 0)
                d.error.clear();
        }
        if (!d.error.empty())
            return d;
    }
    // Reads back the limit the kernel actually applied.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0)
        d.soft = rl.rlim_cur;
    d.raised = d.soft > d.softBefore;
    return d;
}

} // namespace tarsel::server
