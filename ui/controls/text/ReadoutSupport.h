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

// Whether a channel selector resolved to channel A or B.
inline bool IsChannel(int ch)
{
    return ch == 0 || ch == 1;
}
} // namespace readout
