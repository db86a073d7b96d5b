/*
 * Expands one list of tag and type pairs into an enumeration and its count, and supplies the
 * template that stores one value of such a type. The primary template keeps scalars in an atomic;
 * the CString specialization offers the same GetValue and SetValue behind a std::mutex. Both
 * create their kernel mutex on construction and close it on destruction. Neither accessor waits on
 * that kernel mutex, so holding it does not keep other threads from the value.
 */
#pragma once
// A named value of one of the data map's 23 value types. One thread reads a value
// on every interrupt while others write it: scalars are relaxed atomics (a reader
// sees the last whole value written, with no ordering implied), strings are copied
// under a lock. Each element also owns the unnamed kernel mutex the device gives it.
#include "datamap/DataObject.h"
#include "datamap/DataTypes.h"
#include "datamap/QuorException.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

#include <atomic>
#include <mutex>
#include <type_traits>

// Every value type with its tag: X(tag, type).
#define ZE_ELEMENT_TYPES(X)                                                                        \
    X(Float, float)                                                                                \
    X(UInt, unsigned int)                                                                          \
    X(UShort, unsigned short)                                                                      \
    X(UChar, unsigned char)                                                                        \
    X(Int, int)                                                                                    \
    X(String, CString)                                                                             \
    X(Modes, enumModes)                                                                            \
    X(UnitType, enumUnitType)                                                                      \
    X(RangeMode, enumRangeMode)                                                                    \
    X(AmpMode, T_I2C_AMP_MODE)                                                                     \
    X(AnalogFilter, T_I2C_ANALOG_FILTER)                                                           \
    X(AnalogOutput, T_I2C_ANALOG_OUTPUT)                                                           \
    X(AnalogImp, T_I2C_ANALOG_IMP)                                                                 \
    X(TriggerEdge, enumTriggerEdge)                                                                \
    X(TriggerStart, enumTriggerStart)                                                              \
    X(TriggerStop, enumTriggerStop)                                                                \
    X(TriggerState, enumTriggerState)                                                              \
    X(StatType, enumStatType)                                                                      \
    X(Channel, eChannel)                                                                           \
    X(MathSource, enumMathSource)                                                                  \
    X(MathOperator, enumMathOperator)                                                              \
    X(PwrMgmtState, T_PWR_MGMT_STATE)                                                              \
    X(MeasFreq, enumMeasFreq)

// Tags count from 0 in list order: Float is 0, String 5, MeasFreq 22. A type inserted in the
// middle of the list renumbers those after it.
enum class EElementType
{
#define ZE_ELEMENT_TAG(tag, type) tag,
    ZE_ELEMENT_TYPES(ZE_ELEMENT_TAG)
#undef ZE_ELEMENT_TAG
};
// Each list entry adds +1 to the leading 0, so the count follows the list without a second edit.
constexpr int kElementTypeCount = 0
#define ZE_ELEMENT_COUNT(tag, type) +1
    ZE_ELEMENT_TYPES(ZE_ELEMENT_COUNT)
#undef ZE_ELEMENT_COUNT
    ;

namespace datamap::detail
{
// Creates the element's unnamed mutex; throws the program exception when it cannot.
inline HANDLE CreateElementMutex()
{
    HANDLE h = CreateMutex(nullptr, FALSE, nullptr);
    // Thrown while the element's members are being initialized, so its destructor does not run and
    // CloseHandle never gets the null handle.
    if (!h) throw CQuorException(L"CElementObject", L"Constructor", L"CreateMutex Failed!");
    return h;
}
} // namespace datamap::detail

template <class T> class CElementObject : public CDataObject
{
    // std::atomic requires a trivially copyable type. An 8-byte double is refused here at compile
    // time, and CString needs the specialization below.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 4,
                  "scalar elements are at most 4 bytes");

public:
    using value_type = T;

    explicit CElementObject(T initial)
        : m_value(initial), m_hMutex(datamap::detail::CreateElementMutex())
    {
    }
    // The base destructor is virtual, so deleting an element through a CDataObject pointer still
    // closes the handle.
    ~CElementObject() override { CloseHandle(m_hMutex); }

    T GetValue() const { return m_value.load(std::memory_order_relaxed); }
    // Each load or store is atomic by itself only: a GetValue followed by a SetValue can overwrite
    // what another thread stored in between.
    void SetValue(T v) { m_value.store(v, std::memory_order_relaxed); }

private:
    // The atomic also makes the element non-copyable, so two elements cannot end up closing the
    // same handle.
    std::atomic<T> m_value;
    HANDLE m_hMutex;
};

template <> class CElementObject<CString> : public CDataObject
{
public:
    using value_type = CString;

    explicit CElementObject(CString initial)
        : m_value(std::move(initial)), m_hMutex(datamap::detail::CreateElementMutex())
    {
    }
    ~CElementObject() override { CloseHandle(m_hMutex); }

    CString GetValue() const
    {
        // The returned copy is complete before the guard releases the lock, so a concurrent
        // SetValue cannot change the text halfway through it.
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void SetValue(CString v)
    {
        std::lock_guard lock(m_lock);
        // The caller's text is already in v before the lock is taken; only the move into m_value
        // happens under it.
        m_value = std::move(v);
    }

private:
    CString m_value;
    HANDLE m_hMutex;
    // Mutable because the const GetValue must lock it too.
    mutable std::mutex m_lock;
};
