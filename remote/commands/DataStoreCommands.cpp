/*
 * Sets up, queries, clears, saves and sends the sample store of the source's channel. Settings go
 * through the data manager, while clearing, counting, saving and sending use the CDataStore
 * object, which may be null. Set forms check count, digits and, where there is one, the range
 * before they change anything. CBufferGet lets SelectStoreRange turn its text into sample numbers
 * from 1, then passes them to the store as indexes from 0.
 */
#include "remote/commands/DataStoreCommands.h"

#include "datamap/DataManager.h"
#include "datamap/DataStore.h"

#include <climits>
#include <cwchar>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

// A number in the manner of the parameter conversion: decimal, no digits give 0,
// held to the instrument's 32-bit range.
long long NumberAt(const CString& text, int from)
{
    // Reading stops at the first character that is no digit, so "2-5" read from 0 gives 2 and read
    // from 2 gives 5.
    const long long n = std::wcstoll(text.Mid(from).GetString(), nullptr, 10);
    return n < INT_MIN ? INT_MIN : (n > INT_MAX ? INT_MAX : n);
}
} // namespace

void CBuffer::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->IsStoreContinuous(ch) ? 1 : 0);
    long n = 0;
    // CheckedInt must come first, as it fills n; after a failure n is still 0, which would pass
    // the range test.
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    DM()->SetStoreContinuous(ch, static_cast<int>(n));
}

void CBufferEnable::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->IsStoreRecording(ch) ? 1 : 0);
    long n = 0;
    if (!CheckedInt(raw, n) || !CheckRange(n == 0 || n == 1)) return;
    // A start keeps what the store holds; without a head it does not start.
    DM()->SetStoreRecording(ch, static_cast<int>(n));
}

void CBufferSize::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetStoreSize(ch));
    long n = 0;
    if (!CheckedInt(raw, n) ||
        !CheckRange(n >= 0 && n <= static_cast<long>(CDataStore::kMaxSamples)))
        return;
    DM()->SetStoreSize(ch, static_cast<unsigned int>(n));
}

void CBufferInterval::ExecuteCommand(CRawCommand* raw)
{
    const int ch = GetChannel(raw);
    if (raw->IsQuery()) return ReplyInt(raw, DM()->GetStoreInterval(ch));
    long n = 0;
    if (!CheckedInt(raw, n)) return;
    // No range test; what the instrument's 32-bit number holds at most.
    if (n < 1) n = 1;
    // Matters only where long has 64 bits; there it keeps the cast below from dropping the upper
    // bits.
    if (n > INT_MAX) n = INT_MAX;
    DM()->SetStoreInterval(ch, static_cast<unsigned int>(n));
    // A set interval also puts the rate units back to 0, whatever they were before.
    DM()->SetStoreRateUnits(ch, 0);
}

void CBufferClear::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    if (CDataStore* store = DM()->GetDataStore(GetChannel(raw))) store->Clear();
}

void CBufferCount::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CDataStore* store = DM()->GetDataStore(GetChannel(raw));
    ReplyInt(raw, store ? static_cast<long>(store->GetCount()) : 0L);
}

void CBufferUnits::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    ReplyInt(raw, DM()->GetUnits(GetChannel(raw)));
}

void CBufferSave::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    // Tested before the store is looked up, so without a drive no save is requested.
    if (DM()->GetThumbDrive() == 0) return ReportError(ERR_USB_WRITE);
    // The store's save thread writes the file; the command does not wait for it.
    if (CDataStore* store = DM()->GetDataStore(GetChannel(raw))) store->RequestSave();
}

// With 10 samples, "+3" selects 8 to 10, "-3" selects 1 to 3, "2-5" selects 2 to 5 and "4" selects
// just sample 4. The outputs are written only on success.
BOOL SelectStoreRange(const CString& token, unsigned int count, unsigned int& first,
                      unsigned int& last)
{
    const long long c = count;
    long long lo = 0;
    long long hi = 0;
    const int plus = token.Find(L'+');
    const int minus = token.Find(L'-');
    if (plus >= 0)
    {
        // The last n samples.
        const long long n = NumberAt(token, plus + 1);
        // Signed 64-bit arithmetic lets this go below 1 without wrapping: "+20" of 10 samples
        // gives -9, which is raised to 1 and selects all. "+0" gives 11, which fails the test at
        // the end.
        lo = c - n + 1;
        if (lo < 1) lo = 1;
        hi = c;
    }
    if (minus == 0)
    {
        // The first n samples.
        lo = 1;
        hi = NumberAt(token, 1);
    }
    else if (minus > 0)
    {
        lo = NumberAt(token, 0);
        hi = NumberAt(token, minus + 1);
    }
    else if (plus < 0)
    {
        lo = hi = NumberAt(token, 0);
    }
    // Unlike "+20", a "-20" on 10 samples is refused here and not shortened, and so is a reversed
    // range such as "5-2".
    if (lo < 1 || lo > c || hi < 1 || hi > c || lo > hi) return FALSE;
    first = static_cast<unsigned int>(lo);
    last = static_cast<unsigned int>(hi);
    return TRUE;
}

void CBufferGet::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_OUT_OF_RANGE);
    CDataStore* store = DM()->GetDataStore(GetChannel(raw));
    if (!store) return ReportError(ERR_USB_WRITE);
    const unsigned int count = store->GetCount();
    if (count == 0) return; // nothing to send, and no error
    unsigned int first = 0;
    unsigned int last = 0;
    // Success guarantees that first and last are at least 1, so taking 1 off each for the store's
    // indexes can't wrap below zero.
    if (!SelectStoreRange(raw->GetParam(0), count, first, last))
        return ReportError(ERR_OUT_OF_RANGE);
    // Written raw to the source's port; no reply object.
    store->SendRange(first - 1, last - 1, raw->GetPort());
}

// Answers both the query and the set form with the same error and leaves the store alone.
void CBufferStart::ExecuteCommand(CRawCommand*)
{
    ReportError(ERR_SYNTAX);
}

void CBufferStop::ExecuteCommand(CRawCommand*)
{
    ReportError(ERR_SYNTAX);
}
