#pragma once
// The state of an asynchronous provider: loading, data or error.
//
// Loading may still carry the previous data and the last failure: while a
// refresh runs, and while a retry of a failed computation is pending.
//
//   | state                    | isLoading | hasData | hasError |
//   |--------------------------|-----------|---------|----------|
//   | first load               | yes       | no      | no       |
//   | data                     | no        | yes     | no       |
//   | failed (final)           | no        | no      | yes      |
//   | refreshing after data    | yes       | yes     | no       |
//   | retry pending            | yes       | maybe   | yes      |
//
// Copies are cheap: the data is shared, never changed.

#include "qm/errors.h"

#include <concepts>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace qm {

template <typename T>
class AsyncValue {
public:
    // Loading, carrying nothing.
    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) { return AsyncValue(false, std::make_shared<const T>(std::move(value)), nullptr); }
    static AsyncValue error(std::exception_ptr error) { return AsyncValue(false, nullptr, std::move(error)); }
    // Loading, still carrying this value's data and failure.
    AsyncValue asLoading() const { return AsyncValue(true, m_data, m_error); }
    // Loading, carrying the given failure and this value's data.
    AsyncValue asLoadingWithError(std::exception_ptr error) const { return AsyncValue(true, m_data, std::move(error)); }

    bool isLoading() const { return m_loading; }
    bool hasData() const { return m_data != nullptr; }
    bool hasError() const { return m_error != nullptr; }

    // The data (the previous data while loading). Without data, rethrows the
    // failure, or throws StateError while there is none yet.
    const T& value() const
    {
        if (m_data)
            return *m_data;
        if (m_error)
            std::rethrow_exception(m_error);
        throw StateError(QStringLiteral("the value is still loading"));
    }
    // The data, or nullptr.
    const T* valueOrNull() const { return m_data.get(); }
    // The failure (the last one while loading), or nullptr.
    std::exception_ptr error() const { return m_error; }

    // The same state with f applied to the data; loading and the failure pass
    // through unchanged.
    template <typename F>
    auto map(F&& f) const -> AsyncValue<std::decay_t<std::invoke_result_t<F, const T&>>>
    {
        using R = std::decay_t<std::invoke_result_t<F, const T&>>;
        std::shared_ptr<const R> mapped;
        if (m_data)
            mapped = std::make_shared<const R>(std::forward<F>(f)(*m_data));
        return AsyncValue<R>(m_loading, std::move(mapped), m_error);
    }

    // Equal when in the same state with equal data (compared with T's own ==
    // when it has one, else by identity) and the same failure object.
    friend bool operator==(const AsyncValue& a, const AsyncValue& b)
    {
        if (a.m_loading != b.m_loading || a.m_error != b.m_error)
            return false;
        if (a.m_data == b.m_data)
            return true;
        if (!a.m_data || !b.m_data)
            return false;
        if constexpr (std::equality_comparable<T>)
            return *a.m_data == *b.m_data;
        else
            return false;
    }

private:
    template <typename>
    friend class AsyncValue;

    AsyncValue(bool loading, std::shared_ptr<const T> data, std::exception_ptr error)
        : m_loading(loading), m_data(std::move(data)), m_error(std::move(error))
    {
    }

    bool m_loading = true;
    std::shared_ptr<const T> m_data;
    std::exception_ptr m_error;
};

} // namespace qm
