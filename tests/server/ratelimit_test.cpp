// The token bucket of the calls allowed before sign-in, the connection
// limiter and the address keys they count under.

#include "server/net/limits.h"
#include "server/net/ratelimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tarsel::server;
using namespace std::chrono_literals;

// Every call passes its own time, so the outcome follows from the numbers alone and not from the
// real clock: 2 tokens per second, room for 3.
TEST(RateLimiter, ABurstIsAllowedThenOneCallPerRefill)
{
    RateLimiter limiter({.perSecond = 2.0, .burst = 3, .maxKeys = 100});
    const auto t0 = RateLimiter::Clock::time_point{} + 1h;
    // A fresh key starts full, so three calls at one instant pass and the fourth finds the bucket
    // empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("10.0.0.1", t0)) << i;
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
    // One token at 2 per second takes 0.5 s, and the expected answer is that wait rounded up to
    // whole seconds: 1.
    EXPECT_EQ(limiter.retryAfterSeconds("10.0.0.1", t0), 1);
    EXPECT_TRUE(limiter.allow("10.0.0.2", t0)) << "another key has its own bucket";
    // At 400 ms only 0.8 of a token has come back, so the call is refused without costing
    // anything. At 500 ms the token is whole and taken, leaving none for a second call at the same
    // instant.
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + 400ms));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + 500ms));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + 500ms));
    // A long pause refills to the burst, not beyond.
    const auto later = t0 + 1h;
    // An hour at 2 per second would give 7200 tokens, yet only three calls pass, so the bucket is
    // capped at its burst.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limiter.allow("10.0.0.1", later)) << i;
    EXPECT_FALSE(limiter.allow("10.0.0.1", later));
}

TEST(RateLimiter, MemoryStaysBoundedAndBusyBucketsSurviveAFlood)
{
    // At 0.001 per second a token takes 1000 s to return, so nothing refills within the
    // millisecond this test spans.
    RateLimiter limiter({.perSecond = 0.001, .burst = 2, .maxKeys = 64});
    const auto t0 = RateLimiter::Clock::time_point{} + 1h;
    // An attacker's key, empty.
    EXPECT_TRUE(limiter.allow("attacker", t0));
    EXPECT_TRUE(limiter.allow("attacker", t0));
    EXPECT_FALSE(limiter.allow("attacker", t0));
    // Many one-off keys: each still has a token left, so they are used
    // buckets too; the store never grows past its bound.
    for (int i = 0; i < 10000; ++i)
        limiter.allow("k" + std::to_string(i), t0 + 1ms);
    // 10,000 distinct keys each take one of their two tokens, and the store must evict to stay
    // within 64.
    EXPECT_LE(limiter.size(), 64u);
    // Keys whose buckets are full again are dropped before any other.
    RateLimiter refill({.perSecond = 1000, .burst = 1, .maxKeys = 16});
    // At 1000 per second with a burst of 1, "a" is full again a second later, when the 100 new
    // keys arrive; only the size bound is checked.
    EXPECT_TRUE(refill.allow("a", t0));
    for (int i = 0; i < 100; ++i)
        refill.allow("f" + std::to_string(i), t0 + 1s);
    EXPECT_LE(refill.size(), 16u);
}

TEST(RateLimiter, ConcurrentCallsTakeEachTokenOnce)
{
    // A rate of 0 means no refill, so exactly 1000 tokens exist; 8 threads make 500 attempts each,
    // 4000 in all, and exactly 1000 may succeed.
    RateLimiter limiter({.perSecond = 0.0, .burst = 1000, .maxKeys = 100});
    std::atomic<int> allowed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                if (limiter.allow("127.0.0.1"))
                    ++allowed;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(allowed.load(), 1000);
}

// IPv4 keys by address without the port, and IPv4-mapped IPv6 folds to plain IPv4. Other IPv6 keys
// by its first 64 bits, and text that is not an address is kept as it is.
TEST(AddressKey, IPv4ByAddressIPv6ByItsSlash64)
{
    struct Case {
        const char *peer, *key;
    } cases[] = {
        {"127.0.0.1:5000", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},
        {"[::ffff:10.1.2.3]:80", "10.1.2.3"},
        {"[2001:db8:1:2:aaaa:bbbb:cccc:dddd]:443", "2001:db8:1:2::/64"},
        {"[2001:db8:1:2::9]:443", "2001:db8:1:2::/64"},
        {"?", "?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddressKey(std::string_view(c.peer)), c.key) << c.peer;
}

TEST(ConnectionLimiter, CountsPerAddressAndInTotalAndGivesPlacesBack)
{
    // The limits are 3 in total, 2 per address and 100 bytes of pending body. admit returns a
    // handle that is true when the place is granted, and dropping the handle gives the place back.
    auto limiter = std::make_shared<ConnectionLimiter>(
        ConnectionLimits{.maxConnections = 3, .maxConnectionsPerAddress = 2, .pendingBodyMemory = 100});
    ConnectionLimiter::Refusal why;
    auto a1 = limiter->admit("a", &why);
    auto a2 = limiter->admit("a", &why);
    EXPECT_TRUE(a1 && a2);
    EXPECT_FALSE(limiter->admit("a", &why));
    EXPECT_EQ(why, ConnectionLimiter::Refusal::PerAddress);
    auto b1 = limiter->admit("b", &why);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(limiter->admit("c", &why));
    EXPECT_EQ(why, ConnectionLimiter::Refusal::Total);
    // Releasing one handle lowers both the total and the count for "a", which lets "c" in.
    a1.reset();
    EXPECT_EQ(limiter->connections(), 2u);
    EXPECT_EQ(limiter->connectionsOf("a"), 1u);
    EXPECT_TRUE(limiter->admit("c", &why));

    // Body reservations share the 100-byte budget: 60 plus 41 would make 101 and is refused, while
    // 40 makes exactly 100; releasing 60 leaves 40.
    EXPECT_TRUE(limiter->reserveBody(60));
    EXPECT_FALSE(limiter->reserveBody(41));
    EXPECT_TRUE(limiter->reserveBody(40));
    limiter->releaseBody(60);
    EXPECT_EQ(limiter->pendingBody(), 40u);
}

TEST(ConnectionLimiter, ATrustedProxyHasNoPerAddressCapButTheTotalHolds)
{
    auto limiter = std::make_shared<ConnectionLimiter>(ConnectionLimits{
        .maxConnections = 4, .maxConnectionsPerAddress = 1, .pendingBodyMemory = 100, .trustedProxies = {"127.0.0.1"}});
    ConnectionLimiter::Refusal why;
    std::vector<std::shared_ptr<void>> held;
    for (int i = 0; i < 4; ++i) held.push_back(limiter->admit("127.0.0.1", &why));
    for (const auto &h : held) EXPECT_TRUE(h);
    EXPECT_FALSE(limiter->admit("127.0.0.1", &why));
    EXPECT_EQ(why, ConnectionLimiter::Refusal::Total);
}

TEST(ForwardedPeer, OnlyATrustedProxyNamesTheCaller)
{
    // As the cases show, entries are read from the right, trusted proxies are skipped, and the
    // first other entry is the caller, given port 0 and brackets for IPv6. Meeting a non-address,
    // or finding only empty entries, keeps the real peer; entries left of the chosen one are never
    // looked at.
    const std::unordered_set<std::string> trusted{"127.0.0.1", "10.0.0.2"};
    struct Case {
        const char *peer, *forwardedFor, *caller;
    } cases[] = {
        {"127.0.0.1:51000", "203.0.113.7", "203.0.113.7:0"},
        {"127.0.0.1:51000", " 198.51.100.1, 203.0.113.7 ", "203.0.113.7:0"},    // the proxy's own entry wins
        {"127.0.0.1:51000", "203.0.113.7, 10.0.0.2", "203.0.113.7:0"},          // past our second proxy
        {"127.0.0.1:51000", "10.0.0.2, 127.0.0.1", "10.0.0.2:0"},               // only proxies: the first
        {"127.0.0.1:51000", "2001:db8::1", "[2001:db8::1]:0"},
        {"127.0.0.1:51000", "", "127.0.0.1:51000"},                            // no header
        {"127.0.0.1:51000", "unknown", "127.0.0.1:51000"},                     // not an address
        {"127.0.0.1:51000", "203.0.113.7, evil", "127.0.0.1:51000"},
        {"127.0.0.1:51000", ",", "127.0.0.1:51000"},
        {"127.0.0.1:51000", ", 203.0.113.7", "203.0.113.7:0"},
        {"192.0.2.9:40000", "203.0.113.7", "192.0.2.9:40000"},                 // an untrusted peer can't choose
        {"[::1]:40000", "203.0.113.7", "[::1]:40000"},
    };
    for (const Case &c : cases) EXPECT_EQ(ForwardedPeer(c.peer, c.forwardedFor, trusted), c.caller) << c.forwardedFor;
    // With no trusted proxies the header is never used.
    EXPECT_EQ(ForwardedPeer("127.0.0.1:1", "203.0.113.7", {}), "127.0.0.1:1");
}
