#pragma once
// A field that other threads read or write while its owner works, without a lock: each
// access moves one whole value (a relaxed atomic, a plain move on the target) and implies
// no ordering. A compound assignment is a load and then a store, not one atomic step: a
// write from another thread between the two lands before or after it, as the plain field
// did.
#include <atomic>

template <typename T> class Relaxed
{
public:
    Relaxed(T v = T{}) : m_v(v) {}
    Relaxed(const Relaxed& o) : m_v(o.Load()) {}
    Relaxed& operator=(const Relaxed& o)
    {
        Store(o.Load());
        return *this;
    }
    Relaxed& operator=(T v)
    {
        Store(v);
        return *this;
    }
    operator T() const { return Load(); }
    template <typename U> Relaxed& operator+=(U v)
    {
        Store(static_cast<T>(Load() + v));
        return *this;
    }
    template <typename U> Relaxed& operator-=(U v)
    {
        Store(static_cast<T>(Load() - v));
        return *this;
    }
    Relaxed& operator++()
    {
        Store(static_cast<T>(Load() + 1));
        return *this;
    }
    T Load() const { return m_v.load(std::memory_order_relaxed); }
    void Store(T v) { m_v.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> m_v;
};
