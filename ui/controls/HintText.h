#pragma once
// The hint line: shows the instrument's HINTTEXT.
#include "ui/controls/ClrStatic.h"

class CHintText : public CClrStatic
{
public:
    void SetValue(BOOL bForce) override;
    using CClrStatic::SetValue;

private:
    CDataObject* m_hint = nullptr;
    CString m_lastText = L" ";
};
