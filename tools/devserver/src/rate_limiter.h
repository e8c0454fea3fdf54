#pragma once
// Token buckets by caller: each key may spend `burst` tokens at once, refilled
// at `perSecond` on the server's clock. A refusal says when the next token is
// due, for a Retry-After header.

#include "devserver/dev_server.h"

#include "qm/time.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace devserver {

class RateLimiter {
public:
    RateLimiter(RateLimit budget, const qm::Clock& clock) : m_budget(budget), m_clock(clock) {}

    // None when the key has a token left (now spent), else the wait in whole
    // seconds (at least 1) until it has one.
    std::optional<int> spend(const QString& key, double tokens = 1);
    // Like spend(), without spending.
    std::optional<int> check(const QString& key) const;
    // Gives tokens back (a successful sign-in is not held against anyone).
    void refund(const QString& key, double tokens = 1);

private:
    struct Bucket {
        double tokens = 0;
        double at = 0;
    };
    double nowSeconds() const;
    Bucket refilled(const QString& key) const;
    int waitFor(const Bucket& bucket, double tokens) const;
    void forgetFullBuckets();

    RateLimit m_budget;
    const qm::Clock& m_clock;
    std::map<QString, Bucket> m_buckets;
};

} // namespace devserver
