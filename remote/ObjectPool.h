#pragma once
// First-in-first-out store of free objects for the command path: parsed commands,
// replies and error objects are taken and given back, never freed. When the store
// is empty it grows by a fixed step.
#include <deque>
#include <mutex>
#include <vector>

template <class T, int Step = 100> class CObjectPool
{
public:
    static T* Allocate()
    {
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.free.empty())
        {
            for (int i = 0; i < Step; ++i)
            {
                T* p = new T;
                s.all.push_back(p);
                s.free.push_back(p);
            }
        }
        T* p = s.free.front();
        s.free.pop_front();
        return p;
    }

    static void Release(T* p)
    {
        if (!p) return;
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.free.push_back(p);
    }

    // Objects created so far, and objects waiting in the store (tests, diagnostics).
    static int CreatedCount()
    {
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return static_cast<int>(s.all.size());
    }
    static int FreeCount()
    {
        State& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        return static_cast<int>(s.free.size());
    }

private:
    struct State
    {
        std::mutex mutex;
        std::deque<T*> free;
        std::vector<T*> all; // keeps every object reachable for the life of the process
    };
    // Never destroyed: objects may be given back while other statics are torn down.
    static State& Get()
    {
        static State* s = new State;
        return *s;
    }
};
