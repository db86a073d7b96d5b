#pragma once
// Fields that show a setting as a number and edit it digit by digit in place: the data-store
// rate, duration and size, the user multipliers and offset, the reference value and the
// trigger delay. Each shows the setting of its own channel and writes that same channel.
#include "datamap/DataManager.h"
#include "ui/controls/edit/OwnFloatEdit.h"
#include "ui/controls/edit/OwnIntEdit.h"

#include <atomic>

// What every value editor adds to its edit field: a tab stop, the focus on TakeFocus, no
// value given from outside, and the flag that keeps a refresh off while Enter stores.
template <class Edit> class CValueEditor : public Edit
{
public:
    CWnd* TakeFocus() override { return this->SetFocus(); }
    void SetValue(CDataObject* pValue) override { (void)pValue; }
    int OnCreate(LPCREATESTRUCT cs) override
    {
        if (Edit::OnCreate(cs) < 0) return -1;
        this->ModifyStyle(0, WS_TABSTOP);
        return 0;
    }
    BOOL IsApplying() const { return m_applying.load(); }

protected:
    // The channel the field shows and writes.
    int Channel() const { return CDataManager::GetInstance()->GetChannel(this->m_channel); }
    // The base key handling with the apply flag set, then store() and the flag cleared.
    template <class F> void Applying(UINT nChar, UINT nRepCnt, UINT nFlags, F&& store)
    {
        m_applying = true;
        Edit::OnKeyDown(nChar, nRepCnt, nFlags);
        store();
        m_applying = false;
    }
    // A display refresh leaves the field alone while it is edited or applying.
    bool Busy() const { return this->IsEditing() || m_applying.load(); }

    std::atomic<bool> m_applying{false};
};

// The data-store rate and duration: both shown in a time unit that the field picks so the
// number stays readable, and both not applicable ("Rep. Rate") without a sample time.
class CDataStoreEditor : public CValueEditor<COwnFloatEdit>
{
public:
    BOOL IsEnabled() const { return m_enabled; }
    using CValueEditor<COwnFloatEdit>::SetValue;
    // Enter and F4 store (also the one that starts the edit) unless refused; other keys
    // go to the edit field.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

protected:
    virtual void Store() = 0;
    // x milliseconds in unit u (0 ms, 1 s, 2 min, 3 h), u moved up while the number is
    // 100000 or more and down while it is below 0.1; a changed unit is stored by store.
    static float ScaleToUnits(int ch, double x, unsigned int u,
                              void (CDataManager::*store)(int, unsigned int));
    // Enter and F4 are refused while disabled or while the store is partly filled.
    bool Refused() const;
    void ShowNotApplicable();

    BOOL m_enabled = TRUE;
};

class CSetDSRate : public CDataStoreEditor
{
public:
    // x milliseconds in the channel's rate units, which follow the scaling.
    static float ScaleToRateUnits(int ch, double x);

    void SetValue(BOOL bForce) override;
    using CDataStoreEditor::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    void Store() override;

    float m_shownTime = -1.0f;
    unsigned int m_shownInterval = 0;
    bool m_shownOnce = false;
};

class CSetDSTime : public CDataStoreEditor
{
public:
    // Milliseconds of a full store shown at most (99999.9999 hours).
    static constexpr double kMaxDuration = 359999999640.0;
    static float ScaleToTimeUnits(int ch, double x);

    void SetValue(BOOL bForce) override;
    using CDataStoreEditor::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;

private:
    void Store() override;

    double m_shown = -1.0;
};

// A user multiplier: the key it shows and the setter that stores it.
class CSetMultiplierVal : public CValueEditor<COwnFloatEdit>
{
public:
    virtual CString GetKey() const { return CString(); }
    virtual void StoreValue(CDataManager* dm, int channel, float value)
    {
        (void)dm;
        (void)channel;
        (void)value;
    }

    void SetValue(BOOL bForce) override;
    using CValueEditor<COwnFloatEdit>::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    CDataObject* m_element = nullptr;
    int m_elementCh = -1;
    float m_shown = -1.0f;
};

class CSetMultiplier1Val : public CSetMultiplierVal
{
public:
    CString GetKey() const override { return L"MULTIPLIER1"; }
    void StoreValue(CDataManager* dm, int channel, float value) override;
};

class CSetMultiplier2Val : public CSetMultiplierVal
{
public:
    CString GetKey() const override { return L"MULTIPLIER2"; }
    void StoreValue(CDataManager* dm, int channel, float value) override;
};

// The magnitude of the user offset; its sign has a pop-up of its own.
class CSetOffset1Val : public CValueEditor<COwnFloatEdit>
{
public:
    void SetValue(BOOL bForce) override;
    using CValueEditor<COwnFloatEdit>::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    float m_shown = -1.0f;
};

// The reference value of channel B when the field's channel is 1, else of channel A.
class CSetRefVal : public CValueEditor<COwnFloatEdit>
{
public:
    void SetValue(BOOL bForce) override;
    using CValueEditor<COwnFloatEdit>::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    int RefChannel() const { return m_channel == 1 ? 1 : 0; }
    float m_shown = -1.0f;
};

class CSetTrigDelay : public CValueEditor<COwnFloatEdit>
{
public:
    void SetValue(BOOL bForce) override;
    using CValueEditor<COwnFloatEdit>::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    CDataObject* m_element = nullptr;
    int m_elementCh = -1;
    float m_shown = -1.0f;
};

// The number of readings the data store holds, up to kMaxSamples.
class CSetSamples : public CValueEditor<COwnIntEdit>
{
public:
    static constexpr int kMaxSamples = 250000;

    void SetValue(BOOL bForce) override;
    using CValueEditor<COwnIntEdit>::SetValue;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

private:
    long long m_shown = -1;
    bool m_shownNoTime = false;
};
