/*
 * Finds the HINTTEXT element on the first or a forced refresh, keeps the pointer, and passes its
 * string to SetText when it differs from the last one shown.
 */
#include "ui/controls/HintText.h"

#include "datamap/DataManager.h"
#include "datamap/ElementObject.h"
#include "datamap/QuorException.h"

void CHintText::SetValue(BOOL bForce)
{
    if (!m_hint || bForce)
    {
        CDataManager* dm = CDataManager::GetInstance();
        m_hint = dm->Lookup(dm->GetChannel(2), L"HINTTEXT");
        if (!dynamic_cast<CElementObject<CString>*>(m_hint))
        {
            // Left null, so the next refresh looks it up again.
            m_hint = nullptr;
            throw CQuorException(L"CHintText", L"SetValue", L"Failed to find HINTTEXT in data map");
        }
        m_lastText = L"--";
    }
    CString text = static_cast<CElementObject<CString>*>(m_hint)->GetValue();
    if (text == m_lastText) return;
    SetText(text);
    m_lastText = text;
}
