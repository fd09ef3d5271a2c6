/*
 * Keeps one Entry per key in a map guarded by mutex_: the failure count, the time of the last
 * failure and the time until which the key must wait. waitFor only reads, apart from dropping an
 * entry whose last failure is older than forgetAfter. failed counts the failure and sets the wait,
 * and succeeded erases the key. prune keeps the map near maxKeys when a new key arrives.
 */
#include "server/auth/attemptlimiter.h"

#include <algorithm>
#include <vector>

namespace tarsel::server {

std::chrono::milliseconds AttemptLimiter::waitFor(const std::string &key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::chrono::milliseconds(0);
    if (now - it->second.last >= policy_.forgetAfter) {
        entries_.erase(it);
        return std::chrono::milliseconds(0);
    }
    // A wait that has already passed reads as zero, but the entry and its count are kept.
    if (it->second.until <= now) return std::chrono::milliseconds(0);
    // Rounded up, so 0.2 ms left reports 1 ms instead of 0, which callers would take as no wait.
    return std::chrono::ceil<std::chrono::milliseconds>(it->second.until - now);
}

void AttemptLimiter::failed(const std::string &key, Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    // Pruning runs only for a key not yet present, so a full map never stops an existing key from
    // counting.
    if (entries_.size() >= policy_.maxKeys && !entries_.count(key)) prune(now);
    Entry &e = entries_[key];
    // A key whose last failure is older than forgetAfter starts again from zero.
    if (e.failures > 0 && now - e.last >= policy_.forgetAfter) e = Entry{};
    ++e.failures;
    e.last = now;
    const int beyond = e.failures - policy_.freeFailures;
    if (beyond > 0) {
        // firstWait, 2 x firstWait, 4 x ... up to longestWait
        auto wait = policy_.firstWait;
        // With the default policy: failure 6 gives beyond 1 and a 1 s wait, failure 7 gives 2 s
        // and failure 8 gives 4 s. From beyond 11 the doubled 1024 s is clamped to the 900 s
        // ceiling.
        for (int i = 1; i < beyond && wait < policy_.longestWait; ++i) wait *= 2;
        e.until = now + std::min(wait, policy_.longestWait);
    }
}

void AttemptLimiter::succeeded(const std::string &key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

std::size_t AttemptLimiter::keyCount() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void AttemptLimiter::prune(Clock::time_point now)
{
    // Forget what has aged out; if that is not enough, the half that failed
    // longest ago.
    std::erase_if(entries_, [&](const auto &kv) { return now - kv.second.last >= policy_.forgetAfter; });
    if (entries_.size() < policy_.maxKeys) return;
    std::vector<Clock::time_point> times;
    times.reserve(entries_.size());
    for (const auto &kv : entries_) times.push_back(kv.second.last);
    auto mid = times.begin() + std::ptrdiff_t(times.size() / 2);
    std::nth_element(times.begin(), mid, times.end());
    const auto cut = *mid;
    // nth_element places the median last-failure time at mid, and every entry at or before it is
    // erased, which removes at least half (more when times tie).
    std::erase_if(entries_, [&](const auto &kv) { return kv.second.last <= cut; });
}

}  // namespace tarsel::server
