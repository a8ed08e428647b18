#pragma once
// TScopeExit: runs a function when the scope that holds it is left, however it is left.

#include <utility>

namespace malvesta {

template <class F> class [[nodiscard]] TScopeExit {
public:
    explicit TScopeExit(F onExit) : FOnExit(std::move(onExit)) {}
    ~TScopeExit() { FOnExit(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FOnExit;
};

template <class F> TScopeExit(F) -> TScopeExit<F>;

} // namespace malvesta
