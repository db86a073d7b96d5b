#pragma once
// The two containers of the histogram: a ring of the last bins and the accumulator of the
// bin being filled.
#include <memory>

// A ring of fixed size; Init clears it.
template <class T> class CCircBuff
{
public:
    // The storage is made on the first call only; later calls clear it.
    void Init(int size)
    {
        m_head = -1;
        if (!m_data)
        {
            m_size = size > 0 ? size : 1;
            m_data = std::make_unique<T[]>(static_cast<size_t>(m_size));
        }
        for (int i = 0; i < m_size; ++i)
            m_data[i] = T{};
        m_last = m_size - 1;
    }
    void Add(T value)
    {
        if (m_head >= m_last) m_head = -1;
        ++m_head;
        m_data[m_head] = value;
    }
    // Index of the newest value; -1 while empty.
    int GetHead() const { return m_head; }
    int GetSize() const { return m_last + 1; }
    T GetAt(int i) const { return m_data[i]; }

private:
    std::unique_ptr<T[]> m_data;
    int m_size = 0;
    int m_head = -1;
    int m_last = -1;
};

// A bounded bin: values beyond its capacity are dropped; keeps sum and extremes.
template <class T> class CFiloStack
{
public:
    explicit CFiloStack(int capacity)
        : m_data(std::make_unique<T[]>(static_cast<size_t>(capacity > 0 ? capacity : 1))),
          m_last((capacity > 0 ? capacity : 1) - 1)
    {
        Reset();
    }
    void Reset()
    {
        m_top = -1;
        m_sum = m_min = m_max = T{};
        for (int i = 0; i <= m_last; ++i)
            m_data[i] = T{};
    }
    void Push(T value)
    {
        if (IsEmpty()) m_min = m_max = value;
        if (IsFull()) return;
        m_data[++m_top] = value;
        m_sum += value;
        if (value < m_min) m_min = value;
        if (value > m_max) m_max = value;
    }
    bool IsEmpty() const { return m_top < 0; }
    bool IsFull() const { return m_top == m_last; }
    int GetCount() const { return m_top + 1; }
    int GetCapacity() const { return m_last + 1; }
    T GetSum() const { return m_sum; }
    T GetMin() const { return m_min; }
    T GetMax() const { return m_max; }

private:
    std::unique_ptr<T[]> m_data;
    int m_top = -1;
    int m_last;
    T m_sum{}, m_min{}, m_max{};
};
