#pragma once
// First-in-first-out store of free objects for the command path: parsed commands,
// replies and error objects are taken and given back, never freed. When the store
// is empty it grows by a fixed step. The store is a ring, so taking and giving back
// allocate nothing.
#include <mutex>
#include <vector>

// A pool that only one thread at a time uses (by the caller's own lock) needs none.
struct NoPoolLock
{
    void lock() {}
    void unlock() {}
};

template <class T, int Step = 100, class Mutex = std::mutex> class CObjectPool
{
public:
    static T* Allocate()
    {
        State& s = Get();
        std::lock_guard<Mutex> lock(s.mutex);
        if (s.free.Empty())
        {
            for (int i = 0; i < Step; ++i)
            {
                T* p = new T;
                s.all.push_back(p);
                s.free.Push(p);
            }
        }
        return s.free.Pop();
    }

    static void Release(T* p)
    {
        if (!p) return;
        State& s = Get();
        std::lock_guard<Mutex> lock(s.mutex);
        s.free.Push(p);
    }

    // Objects created so far, and objects waiting in the store (tests, diagnostics).
    static int CreatedCount()
    {
        State& s = Get();
        std::lock_guard<Mutex> lock(s.mutex);
        return static_cast<int>(s.all.size());
    }
    static int FreeCount()
    {
        State& s = Get();
        std::lock_guard<Mutex> lock(s.mutex);
        return static_cast<int>(s.free.Size());
    }

private:
    // First in, first out; grows only when it is full.
    class Ring
    {
    public:
        bool Empty() const { return m_count == 0; }
        size_t Size() const { return m_count; }
        void Push(T* p)
        {
            if (m_count == m_slots.size()) Grow();
            m_slots[(m_head + m_count) % m_slots.size()] = p;
            ++m_count;
        }
        T* Pop()
        {
            T* p = m_slots[m_head];
            m_head = (m_head + 1) % m_slots.size();
            --m_count;
            return p;
        }

    private:
        void Grow()
        {
            std::vector<T*> slots(m_slots.size() + Step);
            for (size_t i = 0; i < m_count; ++i)
                slots[i] = m_slots[(m_head + i) % m_slots.size()];
            m_slots.swap(slots);
            m_head = 0;
        }
        std::vector<T*> m_slots;
        size_t m_head = 0;
        size_t m_count = 0;
    };

    struct State
    {
        Mutex mutex;
        Ring free;
        std::vector<T*> all; // keeps every object reachable for the life of the process
    };
    // Never destroyed: objects may be given back while other statics are torn down.
    static State& Get()
    {
        static State* s = new State;
        return *s;
    }
};
