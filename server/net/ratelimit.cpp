/*
 * Keeps a token bucket per key, spread over 16 mutex-guarded shards chosen by hashing the key.
 * Each shard holds its buckets in a hash map plus a use-ordered list, and each bucket keeps its
 * iterator into that list, so moving a bucket to the back on each use takes constant time. No
 * timer refills the tokens: Refilled() computes them from the time since the last update whenever
 * a bucket is looked up.
 */
#include "server/net/ratelimit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tarsel::server {

namespace {

constexpr std::size_t kShards = 16;

} // namespace

struct RateLimiter::Shard {
    struct Bucket {
        double tokens;
        Clock::time_point updated;
        std::list<std::string>::iterator use;  // place in `order`
    };

    std::mutex m;
    std::size_t capacity = 1;
    std::unordered_map<std::string, Bucket> buckets;
    std::list<std::string> order;  // least recently used first

    // Tokens of b at now (not stored).
    static double Refilled(const Bucket &b, Clock::time_point now, const RateLimitOptions &o)
    {
        const double seconds = std::chrono::duration<double>(now - b.updated).count();
        // Negative elapsed time counts as zero. With perSecond 1 and burst 10, 2 tokens after 3
        // seconds give 5; after 20 seconds they stop at 10.
        return std::min(o.burst, b.tokens + std::max(0.0, seconds) * o.perSecond);
    }

    // Makes room for one more bucket: full buckets go first, then the least
    // recently used.
    void makeRoom(Clock::time_point now, const RateLimitOptions &o)
    {
        if (buckets.size() < capacity)
            return;
        // First pass, oldest first: a bucket back at full burst behaves like an absent one, so
        // removing it changes no answer.
        for (auto it = order.begin(); it != order.end() && buckets.size() >= capacity;) {
            const auto b = buckets.find(*it);
            if (Refilled(b->second, now, o) >= o.burst) {
                buckets.erase(b);
                it = order.erase(it);
            } else {
                ++it;
            }
        }
        // Only if the first pass freed nothing do the least recently used buckets go, and their
        // keys then restart with a full bucket.
        while (buckets.size() >= capacity && !order.empty()) {
            buckets.erase(order.front());
            order.pop_front();
        }
    }

    Bucket &find(std::string_view key, Clock::time_point now, const RateLimitOptions &o)
    {
        const std::string k(key);
        auto it = buckets.find(k);
        if (it == buckets.end()) {
            makeRoom(now, o);
            order.push_back(k);
            // A new key starts with a full bucket.
            it = buckets.emplace(k, Bucket{o.burst, now, std::prev(order.end())}).first;
        } else {
            // splice moves the list node without invalidating the iterator stored in the bucket.
            order.splice(order.end(), order, it->second.use);
        }
        Bucket &b = it->second;
        b.tokens = Refilled(b, now, o);
        // max keeps an earlier caller-supplied time from moving the bucket's clock backward.
        b.updated = std::max(b.updated, now);
        return b;
    }
};

RateLimiter::RateLimiter(RateLimitOptions options) : options_(options)
{
    options_.burst = std::max(1.0, options_.burst);
    options_.perSecond = std::max(0.0, options_.perSecond);
    // A maxKeys of at least 16 gives every shard a capacity of 1 or more. For 100 keys: 100/16 = 6
    // with remainder 4, so shards 0–3 hold 7 and the other twelve hold 6, 100 in all.
    options_.maxKeys = std::max<std::size_t>(kShards, options_.maxKeys);
    shards_.reserve(kShards);
    for (std::size_t i = 0; i < kShards; ++i) {
        shards_.push_back(std::make_unique<Shard>());
        // The shards share maxKeys; the first ones take the remainder.
        shards_.back()->capacity = options_.maxKeys / kShards + (i < options_.maxKeys % kShards ? 1 : 0);
    }
}

RateLimiter::~RateLimiter() = default;

RateLimiter::Shard &RateLimiter::shardOf(std::string_view key)
{
    return *shards_[std::hash<std::string_view>{}(key) % shards_.size()];
}

bool RateLimiter::allow(std::string_view key, Clock::time_point now)
{
    Shard &s = shardOf(key);
    std::lock_guard<std::mutex> lock(s.m);
    // Even a refused call creates or refreshes the bucket and marks it as recently used.
    Shard::Bucket &b = s.find(key, now, options_);
    if (b.tokens < 1.0)
        return false;
    b.tokens -= 1.0;
    return true;
}

int RateLimiter::retryAfterSeconds(std::string_view key, Clock::time_point now)
{
    Shard &s = shardOf(key);
    std::lock_guard<std::mutex> lock(s.m);
    // Looks the bucket up without creating or touching it, so an unknown or evicted key gets 0.
    const auto it = s.buckets.find(std::string(key));
    if (it == s.buckets.end())
        return 0;
    const double tokens = Shard::Refilled(it->second, now, options_);
    if (tokens >= 1.0)
        return 0;
    if (options_.perSecond <= 0.0)
        return 3600;
    // Example: 0.25 tokens at 0.5 per second need (1 - 0.25) / 0.5 = 1.5 seconds, reported as 2.
    return int(std::ceil((1.0 - tokens) / options_.perSecond));
}

std::size_t RateLimiter::size() const
{
    std::size_t n = 0;
    // Shards are locked one after another, so while other threads run the total does not describe
    // a single instant.
    for (const auto &s : shards_) {
        std::lock_guard<std::mutex> lock(s->m);
        n += s->buckets.size();
    }
    return n;
}

} // namespace tarsel::server
