#include "rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace devserver {

namespace {

// Past this many keys, buckets that have filled up again are forgotten, so
// that callers making up keys cannot grow the map without end.
constexpr std::size_t kForgetAbove = 4096;

} // namespace

double RateLimiter::nowSeconds() const
{
    return static_cast<double>(m_clock.nowUtc().microsecondsSinceEpoch()) / 1e6;
}

RateLimiter::Bucket RateLimiter::refilled(const QString& key) const
{
    const double now = nowSeconds();
    const auto found = m_buckets.find(key);
    if (found == m_buckets.end())
        return {m_budget.burst, now};
    const Bucket& bucket = found->second;
    return {std::min(m_budget.burst, bucket.tokens + std::max(0.0, now - bucket.at) * m_budget.perSecond), now};
}

int RateLimiter::waitFor(const Bucket& bucket, double tokens) const
{
    if (m_budget.perSecond <= 0)
        return 24 * 3600;
    // Less a hair, so that rounding in the refill rate does not add a second.
    const double seconds = (tokens - bucket.tokens) / m_budget.perSecond - 1e-6;
    return std::max(1, static_cast<int>(std::ceil(seconds)));
}

std::optional<int> RateLimiter::check(const QString& key) const
{
    const Bucket bucket = refilled(key);
    if (bucket.tokens >= 1)
        return std::nullopt;
    return waitFor(bucket, 1);
}

std::optional<int> RateLimiter::spend(const QString& key, double tokens)
{
    Bucket bucket = refilled(key);
    if (bucket.tokens < tokens)
        return waitFor(bucket, tokens);
    bucket.tokens -= tokens;
    if (m_buckets.size() > kForgetAbove)
        forgetFullBuckets();
    m_buckets[key] = bucket;
    return std::nullopt;
}

void RateLimiter::refund(const QString& key, double tokens)
{
    Bucket bucket = refilled(key);
    bucket.tokens = std::min(m_budget.burst, bucket.tokens + tokens);
    m_buckets[key] = bucket;
}

void RateLimiter::forgetFullBuckets()
{
    std::erase_if(m_buckets, [this](const auto& entry) { return refilled(entry.first).tokens >= m_budget.burst; });
}

} // namespace devserver
