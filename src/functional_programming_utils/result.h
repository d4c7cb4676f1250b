// Success-or-error values used by every repository, manager and data source.
// Value types; usable from any thread.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <concepts>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orvato {

// The success value that carries no data.
struct Unit {
    bool operator==(const Unit &) const = default;
};

// A success a caller must not read anything from.
struct Nothing {
    bool operator==(const Nothing &) const = default;
};

template <typename T, typename E>
class Expected;

namespace detail {
template <typename X>
struct IsExpected : std::false_type {};
template <typename T, typename E>
struct IsExpected<Expected<T, E>> : std::true_type {};
} // namespace detail

// std::expected with the chaining operations the program uses everywhere.
// (libstdc++ 12 lacks the monadic members of C++23, and the names read better
// next to the rest of the code.)
template <typename T, typename E>
class Expected : public std::expected<T, E> {
public:
    using Base = std::expected<T, E>;
    using value_type = T;
    using error_type = E;
    using Base::Base;

    Expected(const Base &b) : Base(b) {}
    Expected(Base &&b) : Base(std::move(b)) {}

    // Declared here so that comparing two Expected values never falls into the
    // std::expected overload that takes the derived type as a plain value.
    // A template, so that nothing converts into an Expected to be compared.
    template <std::same_as<Expected> X>
    friend bool operator==(const X &a, const X &b)
        requires requires(const T &t, const E &e) {
            { t == t } -> std::convertible_to<bool>;
            { e == e } -> std::convertible_to<bool>;
        }
    {
        if (a.has_value() != b.has_value()) return false;
        return a.has_value() ? bool(a.value() == b.value()) : bool(a.error() == b.error());
    }

    static Expected success(T v) { return Expected(std::in_place, std::move(v)); }
    static Expected failure(E e) { return Expected(std::unexpect, std::move(e)); }

    bool isSuccess() const { return this->has_value(); }
    bool isError() const { return !this->has_value(); }

    template <typename OnError, typename OnSuccess>
    auto fold(OnError &&onError, OnSuccess &&onSuccess) const {
        if (isSuccess()) return std::invoke(std::forward<OnSuccess>(onSuccess), this->value());
        return std::invoke(std::forward<OnError>(onError), this->error());
    }

    template <typename F>
    auto map(F &&f) const -> Expected<std::invoke_result_t<F, const T &>, E> {
        using U = std::invoke_result_t<F, const T &>;
        if (isSuccess()) return Expected<U, E>(std::in_place, std::invoke(std::forward<F>(f), this->value()));
        return Expected<U, E>(std::unexpect, this->error());
    }

    template <typename F>
    auto mapError(F &&f) const -> Expected<T, std::invoke_result_t<F, const E &>> {
        using G = std::invoke_result_t<F, const E &>;
        if (isSuccess()) return Expected<T, G>(std::in_place, this->value());
        return Expected<T, G>(std::unexpect, std::invoke(std::forward<F>(f), this->error()));
    }

    template <typename F>
    auto flatMap(F &&f) const -> std::invoke_result_t<F, const T &> {
        using R = std::invoke_result_t<F, const T &>;
        static_assert(detail::IsExpected<R>::value, "flatMap needs a function returning an Expected");
        if (isSuccess()) return std::invoke(std::forward<F>(f), this->value());
        return R(std::unexpect, this->error());
    }

    template <typename F>
    T getOrElse(F &&fallback) const {
        if (isSuccess()) return this->value();
        return std::invoke(std::forward<F>(fallback));
    }

    template <typename F>
    void ifSuccess(F &&action) const {
        if (isSuccess()) std::invoke(std::forward<F>(action), this->value());
    }
};

// The program's own success-or-error value with a text error side.
template <typename T>
class Result : public Expected<T, QString> {
public:
    using Base = Expected<T, QString>;
    using Base::Base;

    Result(const Base &b) : Base(b) {}
    Result(Base &&b) : Base(std::move(b)) {}

    static Result ok(T v) { return Result(std::in_place, std::move(v)); }
    static Result err(QString message) { return Result(std::unexpect, std::move(message)); }

    template <typename S>
    static Result fromEither(const Expected<S, QString> &either) {
        if (either.isSuccess()) return ok(T(either.value()));
        return err(either.error());
    }

    // Runs fn and turns anything it throws into an error.
    template <typename F>
    static Result from_unsafe_fn(F &&fn, std::optional<QString> errorMessage = std::nullopt) {
        try {
            return ok(std::invoke(std::forward<F>(fn)));
        } catch (const std::exception &e) {
            return err(errorMessage.value_or(QString::fromUtf8(e.what())));
        } catch (...) {
            return err(errorMessage.value_or(QStringLiteral("Unknown error")));
        }
    }

    bool is_ok() const { return this->has_value(); }
    bool is_err() const { return !this->has_value(); }
    std::optional<T> value_opt() const { return is_ok() ? std::optional<T>(this->value()) : std::nullopt; }
    std::optional<QString> errorMessage() const { return is_err() ? std::optional<QString>(this->error()) : std::nullopt; }

    T unwrap() const {
        if (is_ok()) return this->value();
        throw std::runtime_error(("Panic while unwrapping value err:" + this->error()).toStdString());
    }

    template <typename OnError, typename OnValue>
    auto match(OnError &&onError, OnValue &&onValue) const {
        return this->fold(std::forward<OnError>(onError), std::forward<OnValue>(onValue));
    }

    template <typename F>
    auto map(F &&f) const -> Result<std::invoke_result_t<F, const T &>> {
        using U = std::invoke_result_t<F, const T &>;
        if (is_ok()) return Result<U>::ok(std::invoke(std::forward<F>(f), this->value()));
        return Result<U>::err(this->error());
    }
};

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {
    using value_type = T;
};

// Chains a deferred computation of a success-or-error value with another one:
// on an error the chain stops with that error, on a success it continues with f.
template <typename X, typename F>
auto flatMapEither(QCoro::Task<X> task, F f) -> std::invoke_result_t<F, const typename X::value_type &> {
    using Next = std::invoke_result_t<F, const typename X::value_type &>;
    static_assert(IsTask<Next>::value, "flatMapEither needs a function returning a task");
    using R = typename IsTask<Next>::value_type;
    const X first = co_await std::move(task);
    if (first.isError()) co_return R(std::unexpect, first.error());
    auto next = f(first.value());
    co_return co_await std::move(next);
}

} // namespace orvato
