#pragma once
// A token bucket per key (the caller's address), for the calls that anyone
// may make before signing in.
//
//   RateLimiter limiter({.perSecond = 1.0, .burst = 10});
//   if (!limiter.allow(AddressKey(request.peer))) {
//       Response r = Response::Error(429, kRateLimitedText);
//       r.headers.emplace_back("Retry-After", std::to_string(limiter.retryAfterSeconds(key)));
//       ...
//   }
//
// Each key's bucket holds at most `burst` tokens and gains `perSecond` tokens
// a second; a call takes one token, and is refused when none is left. A new
// key starts with a full bucket.
//
// Memory is bounded: at most `maxKeys` buckets are kept. A bucket that has
// refilled completely is the same as no bucket and is dropped first; when
// every bucket is still in use, the one used longest ago goes (its key then
// starts again with a full bucket). Thread-safe: one mutex per shard of keys.

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarsel::server {

// The refusal text of a 429 answer.
inline constexpr std::string_view kRateLimitedText = "Çok fazla istek gönderildi, lütfen biraz sonra tekrar deneyin";

struct RateLimitOptions {
    double perSecond = 1.0;       // tokens gained a second
    double burst = 10.0;          // tokens a bucket holds at most (calls allowed at once)
    std::size_t maxKeys = 65536;  // buckets kept at most
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimitOptions options = {});
    ~RateLimiter();
    RateLimiter(const RateLimiter &) = delete;
    RateLimiter &operator=(const RateLimiter &) = delete;

    // Takes one token of key's bucket: true when there was one.
    bool allow(std::string_view key) { return allow(key, Clock::now()); }
    bool allow(std::string_view key, Clock::time_point now);

    // Whole seconds until key's bucket has a token again (0: it has one);
    // for a Retry-After header.
    int retryAfterSeconds(std::string_view key) { return retryAfterSeconds(key, Clock::now()); }
    int retryAfterSeconds(std::string_view key, Clock::time_point now);

    // Buckets kept now.
    std::size_t size() const;
    const RateLimitOptions &options() const { return options_; }

private:
    struct Shard;
    Shard &shardOf(std::string_view key);

    RateLimitOptions options_;
    std::vector<std::unique_ptr<Shard>> shards_;
};

} // namespace tarsel::server
