#pragma once
// Failed sign-ins counted per key (a user name, an address): after a few
// failures in a row a key must wait before its next attempt, and the wait
// doubles with every further failure up to a ceiling. A success clears the
// key; a key that has not failed for a long time is forgotten. Thread-safe.
//
// The keys live in this process only: every server instance keeps its own
// counts, so a guesser spread over N instances gets N times the attempts.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarsel::server {

class AttemptLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int freeFailures = 5;                         // failures before the first wait
        std::chrono::milliseconds firstWait{1000};    // wait after the first failure beyond them
        std::chrono::milliseconds longestWait{15 * 60 * 1000};
        std::chrono::milliseconds forgetAfter{60 * 60 * 1000};
        std::size_t maxKeys = 100000;                 // beyond it the oldest keys are dropped
    };

    AttemptLimiter() : AttemptLimiter(Policy{}) {}
    explicit AttemptLimiter(Policy policy) : policy_(policy) {}

    // How long the key must still wait; zero when an attempt may be made now.
    std::chrono::milliseconds waitFor(const std::string &key, Clock::time_point now = Clock::now());
    void failed(const std::string &key, Clock::time_point now = Clock::now());
    void succeeded(const std::string &key);

    std::size_t keyCount() const;

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last{};
        Clock::time_point until{};
    };
    void prune(Clock::time_point now);

    Policy policy_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tarsel::server
