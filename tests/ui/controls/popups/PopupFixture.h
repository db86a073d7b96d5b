#pragma once
// Pop-up fields and value editors in a parent that records what they hand on, with the
// program's board and command executive; keys go to the focused window as the front panel
// delivers them.
#include "ui/controls/edit/EditFixture.h"
#include "ui/keys/KeysFixture.h"

#include "datamap/DataStore.h"

#include <ostream>
#include <string>

// Texts in failure messages.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << s.ToUtf8() << '"';
}

namespace popuptest
{
using keystest::DM;

inline void Keys(const std::string& keys)
{
    for (char c : keys)
    {
        platform::gui::PostKey(edittest::KeyOf(c), true);
        platform::gui::PumpMessages();
    }
}

// Sample times of the data store by detector: type 2 1.0, type 3 none, type 1 in the
// continuous peak-to-peak mode the measurement time-out.
inline void SetSampleTime(int ch, float s)
{
    if (s == 0.0f)
        DM()->SetDetectorType(ch, 3);
    else if (s == 1.0f)
        DM()->SetDetectorType(ch, 2);
    else
    {
        DM()->SetDetectorType(ch, 1);
        DM()->SetMode(ch, MODE_PKPK_CONTINUOUS);
        DM()->SetMeasTimeout(ch, static_cast<unsigned int>(s));
    }
}

// One reading in an otherwise empty store: partly filled. Recording needs a head.
inline CDetectorData* Head(int ch)
{
    static CDetectorData* heads[2] = {new CDetectorData(0, 0, FALSE),
                                      new CDetectorData(1, 0, FALSE)};
    return heads[ch];
}
inline void FillPartly(int ch)
{
    CDataStore* store = DM()->GetDataStore(ch);
    const unsigned int interval = store->GetStoreInterval();
    DM()->SetDetectorData(ch, Head(ch));
    store->SetStoreInterval(1);
    store->SetRecording(1);
    store->AddSample(1.0f);
    store->SetStoreInterval(interval);
}
inline void EmptyStore(int ch)
{
    CDataStore* store = DM()->GetDataStore(ch);
    store->SetRecording(0);
    store->Clear();
    DM()->SetDetectorData(ch, nullptr);
}

class PopupTest : public edittest::EditTest
{
protected:
    void SetUp() override
    {
        EditTest::SetUp();
        DM()->SetAnalogChan(2);
        DM()->SetCurrentChannel(0);
        for (int ch = 0; ch < 2; ++ch)
        {
            EmptyStore(ch);
            SetSampleTime(ch, 1.0f);
        }
    }
    void TearDown() override
    {
        for (int ch = 0; ch < 2; ++ch)
            EmptyStore(ch);
        EditTest::TearDown();
    }
    // A field of the test's colours on channel selector ch.
    template <class Field> void MakeOn(Field& f, const CRect& rect, int id, int ch)
    {
        f.m_channel = ch;
        Make(f, rect, id);
    }
    static CRect WindowRect(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
};
} // namespace popuptest
