#pragma once
// A view of read-outs made by the program's own factory, on a data map set to a known
// instrument: both channels with a valid head, CW mode, watts, range 1 of 2 mW.
#include "ui/frame/ShellFixture.h"

#include "datamap/DataStore.h"
#include "instrument/DetectorData.h"

#include "ui/controls/ClrStatic.h"

#include <cfloat>
#include <cmath>

// Texts in failure messages.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

namespace readouttest
{
using namespace shelltest;

// A control record at a place, on a channel ("" leaves the instrument-wide default).
inline std::string Rec(int id, const std::string& type, int x, int y, int w, int h,
                       const std::string& channel = "SCRCH_A", const std::string& extra = "")
{
    std::string s = "<control id=\"" + std::to_string(id) + "\" channels=\"3\"><type>" + type +
                    "</type><xpos>" + std::to_string(x) + "</xpos><ypos>" + std::to_string(y) +
                    "</ypos><width>" + std::to_string(w) + "</width><height>" + std::to_string(h) +
                    "</height><forecolor>MEASURE_COLOR</forecolor>" +
                    "<backcolor>BACKGROUND</backcolor>";
    if (!channel.empty()) s += "<channel>" + channel + "</channel>";
    return s + extra + "</control>";
}

class ReadoutTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (int t : TestMakers::kControlTypes)
            view_factory::OverrideControlMaker(t, m_makers.Original(t));
        CDataManager* dm = CDataManager::GetInstance();
        for (int ch = 0; ch < 2; ++ch)
        {
            m_heads[ch] = CDetectorData::CreateRecord(static_cast<BYTE>(ch), 0);
            m_heads[ch]->SetValid(TRUE);
            dm->SetDetectorData(ch, m_heads[ch]);
            dm->SetDetPresent(ch, 1);
            dm->SetMode(ch, MODE_CW_CONTINUOUS);
            dm->SetUnits(ch, UNITS_WATTS);
            dm->SetRangeMode(ch, RANGEMODE_MANUAL);
            dm->SetRangeFullScale(ch, 1, 0.002f);
            dm->SetRange(ch, 1);
            dm->SetRawMode(ch, FALSE);
            dm->SetDetectorType(ch, 0);
            dm->SetThermAutoScale(ch, 0);
            dm->SetLMV(ch, 0.0f);
            dm->SetScalingActive(ch, FALSE);
            dm->SetZeroOffsetEnable(ch, 0);
            dm->SetZeroOffset(ch, 0.0f);
            dm->LookupAs<int>(ch, L"DISPLAYPRECISION")->SetValue(5);
        }
        dm->SetCurrentScalingFlag(0);
        dm->SetCurrentChannel(0);
        dm->SetMathDisp(0);
    }
    void TearDown() override
    {
        CDataManager::GetInstance()->SetCurrentScalingFlag(0);
        ShellTest::TearDown();
    }
    // Starts the program on one view 100 holding the records; null when start-up failed.
    CPMView* StartView(const std::string& records)
    {
        m_frame = Start(Doc(View(100, 75, records) + View(7, 80)));
        return m_frame ? m_frame->GetCurrentView() : nullptr;
    }
    template <class T> T* Get(int id)
    {
        CPMView* v = m_frame ? m_frame->GetCurrentView() : nullptr;
        return v ? dynamic_cast<T*>(v->GetDlgItem(id)) : nullptr;
    }
    // The text of the current view's control id.
    void ExpectText(int id, const CString& text)
    {
        auto* c = Get<CClrStatic>(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(c->GetText(), text) << id;
    }
    static int FontHeight(CClrStatic* c)
    {
        LOGFONT lf{};
        c->GetFont()->GetLogFont(&lf);
        return lf.lfHeight;
    }
    static void SetPrecision(int ch, int digits)
    {
        CDataManager::GetInstance()->LookupAs<int>(ch, L"DISPLAYPRECISION")->SetValue(digits);
    }
    static int Precision(int ch)
    {
        return CDataManager::GetInstance()->LookupAs<int>(ch, L"DISPLAYPRECISION")->GetValue();
    }
    static int PrefixKey(int ch, const wchar_t* key)
    {
        return CDataManager::GetInstance()->LookupAs<int>(ch, key)->GetValue();
    }
    // The reading as the measurement thread leaves it, without the filter or store.
    static void SetReading(int ch, float v)
    {
        CDataManager::GetInstance()->LookupAs<float>(ch, L"LMV")->SetValue(v);
    }
    // Through the head's own file text, as a restore would set it.
    static void SetThermopileType(CDetectorData* head, int type)
    {
        std::string t = head->ComposeFileText();
        const std::string key = "Thermopile Type:\t";
        const size_t at = t.find(key);
        ASSERT_NE(at, std::string::npos);
        t.replace(at + key.size(), 1, std::to_string(type));
        ASSERT_TRUE(head->RstrStngsFromFlsh(t.c_str()));
        head->SetValid(TRUE);
    }
    // The channel's store holding exactly these samples, with their statistics.
    static void FillStore(int ch, std::initializer_list<float> samples)
    {
        CDataStore* s = CDataManager::GetInstance()->GetDataStore(ch);
        s->SetRecording(0);
        s->SetStoreInterval(1);
        s->Clear();
        s->SetRecording(1);
        for (float x : samples)
            s->AddSample(x);
        s->ComputeStatistics();
    }
    static CString Minus(int n) { return CString(L'\u2212', n); }

    CMainFrame* m_frame = nullptr;
    CDetectorData* m_heads[2] = {};
};
} // namespace readouttest
