#pragma once
// What the read-outs share: their look-up of a data-map element, which throws the
// program exception naming the key when the element is missing or of another type.
#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"

namespace readout
{
template <class T>
CElementObject<T>* FindElement(int ch, const wchar_t* key, const wchar_t* className)
{
    CElementObject<T>* e = CDataManager::GetInstance()->LookupAs<T>(ch, key);
    if (!e)
        throw CQuorException(className, L"SetValue",
                             CString(L"Failed to find ") + key + L" in data map");
    return e;
}

// CDataManager::ScaleToPrefixOf with the full scale f; -1 when f is 0 or no number (v
// unchanged then), where a read-out has no reading to show.
int ScaleByFullScale(float& v, float f);

// Whether a channel selector resolved to channel A or B.
inline bool IsChannel(int ch)
{
    return ch == 0 || ch == 1;
}
} // namespace readout

namespace readout
{
// An integer-valued element of any of the map's integer and enumeration types.
struct IntElement
{
    CDataObject* element = nullptr;
    int (*read)(const CDataObject*) = nullptr;
    explicit operator bool() const { return element != nullptr; }
    int Get() const { return read(element); }
};

template <class T> IntElement FindInt(int ch, const wchar_t* key, const wchar_t* className)
{
    return {FindElement<T>(ch, key, className), [](const CDataObject* e)
            { return static_cast<int>(static_cast<const CElementObject<T>*>(e)->GetValue()); }};
}
using IntFinder = IntElement (*)(int ch, const wchar_t* key, const wchar_t* className);

// The prefix letter of an index followed by a unit's short name ("mW", " W").
CString PrefixedUnit(int prefix, int unit);
// A value printed with "%0.4f"; the no-reading text when it is no number or too wide.
CString FixedFour(float v);
// What a text read-out shows in place of a number it cannot form.
constexpr const wchar_t* kNoReading = L"----";
// The highest prefix index, T, which some unit labels leave blank.
constexpr int kTopPrefix = CDataManager::kPrefixCount - 1;
// What a head's read-out shows while no head is plugged in.
constexpr const wchar_t* kNoDetector = L"No Det.";

inline CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// The map a label reads: its own channel selector unless the table names one.
inline int MapOf(int selector, int controlSelector)
{
    return DM()->GetChannel(selector < 0 ? controlSelector : selector);
}
} // namespace readout
