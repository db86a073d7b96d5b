#pragma once
// Pop-ups over the setting menus: the field shows the setting, the menu lists the choices
// and applies the one taken (its own Apply or its own Enter handling).
#include "ui/controls/menus/MeasurementMenus.h"
#include "ui/controls/menus/ValueUnitMenus.h"
#include "ui/controls/menus/WLMenus.h"
#include "ui/controls/popups/Popup.h"
#include "ui/controls/text/ReadoutSupport.h"

// Where a field's list sits: its ID, item alignment (-1 the list's own), height (0 as its
// items) and whether the field itself turns left-aligned.
struct MenuPopupLayout
{
    UINT listId;
    int itemAlign;
    int height;
    BOOL leftField;
};

template <class Menu> class CMenuPopup : public CPopup
{
public:
    Menu& List() { return m_list; }

    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (CPopup::OnCreate(cs) < 0) return -1;
        BeforeList();
        if (!CreateList(m_list, m_layout.listId, m_layout.itemAlign, m_layout.height,
                        m_layout.leftField))
            return -1;
        AfterList();
        m_list.ShowWindow(SW_HIDE);
        return 0;
    }
    // The field's own step on the Enter that opens the list; a refused key goes no further.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        if (nChar == VK_RETURN && !m_open && !OnOpen()) return;
        CPopup::OnKeyDown(nChar, nRepCnt, nFlags);
    }

protected:
    explicit CMenuPopup(const MenuPopupLayout& layout) : m_layout(layout) {}
    virtual void BeforeList() {}
    virtual void AfterList() {}
    // The list brought up to date before it opens; false drops the key.
    virtual bool OnOpen()
    {
        m_list.SetValue(FALSE);
        return true;
    }
    int Channel() const { return CDataManager::GetInstance()->GetChannel(m_channel); }
    // The text, set when it changed or when forced.
    void Show(const CString& text, BOOL bForce)
    {
        if (!bForce && m_shownOnce && text == m_shownText) return;
        m_shownOnce = true;
        m_shownText = text;
        SetText(text);
    }

    MenuPopupLayout m_layout;
    Menu m_list;
    CString m_shownText;
    bool m_shownOnce = false;
};

class CSetModePopup : public CMenuPopup<CModeMenu>
{
public:
    CSetModePopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    void AfterList() override { m_list.SetShortNames(TRUE); }
};

class CSetAttenPopup : public CMenuPopup<CAttenMenu>
{
public:
    CSetAttenPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    void BeforeList() override;
};

class CSetAnalogFilterPopup : public CMenuPopup<CAnalogFilterMenu>
{
public:
    CSetAnalogFilterPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    bool OnOpen() override;
};

class CSetDigitalFilterPopup : public CMenuPopup<CDigitalFilterMenu>
{
public:
    CSetDigitalFilterPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;
};

class CSetOffset1SignPopup : public CMenuPopup<COffset1SignMenu>
{
public:
    CSetOffset1SignPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    bool OnOpen() override;
};

class CSetOffset1UnitsPopup : public CMenuPopup<COffset1UnitsMenu>
{
public:
    CSetOffset1UnitsPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

private:
    int m_shownPrefix = -1;
    int m_shownUnits = -1;
};

class CSetRangePopup : public CMenuPopup<CRangeMenu>
{
public:
    CSetRangePopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    void BeforeList() override { m_list.SetShowAuto(FALSE); }
    bool OnOpen() override;

private:
    readout::IntElement m_range;
};

class CSetRgeTypePopup : public CMenuPopup<CRangeModeMenu>
{
public:
    CSetRgeTypePopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    bool OnOpen() override;

private:
    readout::IntElement m_mode;
};

class CSetUnitsPopup : public CMenuPopup<CUnitsMenu>
{
public:
    CSetUnitsPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;
};

class CSetWLPopup : public CMenuPopup<CCustomWLMenu>
{
public:
    CSetWLPopup();
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    bool OnOpen() override;
};

// The reference value's prefix for channel B (list ID 1152) or A (1151).
class CSetRefValUnitsPopup : public CMenuPopup<CRefValUnitsMenu>
{
public:
    explicit CSetRefValUnitsPopup(UINT listId);
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    void AfterList() override { m_list.m_channelParam = m_channel; }
};

// The data-store rate or time unit: "--" and closed to Enter without a sample time.
template <class Menu> class CStoreUnitsPopup : public CMenuPopup<Menu>
{
public:
    BOOL IsEnabled() const { return m_enabled; }
    void SetValue(BOOL bForce) override;
    using CPopup::SetValue;

protected:
    explicit CStoreUnitsPopup(UINT listId) : CMenuPopup<Menu>({listId, 0, 140, TRUE}) {}
    virtual unsigned int UnitsIndex(int ch) const = 0;
    bool OnOpen() override;

    BOOL m_enabled = TRUE;
};

class CSetRateUnitsPopup : public CStoreUnitsPopup<CRateUnitsMenu>
{
public:
    CSetRateUnitsPopup() : CStoreUnitsPopup(1118) {}

protected:
    unsigned int UnitsIndex(int ch) const override;
};

class CSetTimeUnitsPopup : public CStoreUnitsPopup<CTimeUnitsMenu>
{
public:
    CSetTimeUnitsPopup() : CStoreUnitsPopup(1119) {}

protected:
    unsigned int UnitsIndex(int ch) const override;
};
