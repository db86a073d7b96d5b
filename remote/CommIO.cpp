#include "remote/CommIO.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/FPGAInterface.h"
#include "instrument/PhysToVirt.h"
#include "platform/bluetooth/Bluetooth.h"
#include "platform/mmio/Mmio.h"
#include "platform/text/CodePage.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorReply.h"
#include "remote/Reply.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr BYTE kBackspace = 8;
constexpr BYTE kCarriageReturn = 13;
constexpr DWORD kUartInterruptBit = 1u << 22;
} // namespace

CCommIO::CCommIO(int type, CCommDevice* device, BOOL startThread) : m_device(device), m_type(type)
{
    CDataManager::GetInstance();
    // Must exist before the thread starts, because the thread's open loop waits on it through
    // Pause.
    m_pauseEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (m_type == COMM_PORT_BLUETOOTH)
    {
        RegisterBluetoothDevice();
        RegisterSdpRecord();
    }
    if (m_type == COMM_PORT_COM2) CFPGAInterface::GetInstance()->SetAuxBit0(TRUE);
    if (m_type != COMM_PORT_LOCAL && m_device && startThread)
    {
        m_thread = CreateThread(nullptr, 0, &CCommIO::ReceiveThreadProc, this, 0, nullptr);
        if (!m_thread)
            throw CQuorException(CString(L"CCommIO"), CString(L"CCommIO()"),
                                 CString(L"Failed to create CommIO Thread"));
        SetThreadPriority(m_thread, THREAD_PRIORITY_ABOVE_NORMAL);
    }
    // Echo starts on for COM1 and Bluetooth, and off for COM2 and the front panel.
    m_echo = (m_type == COMM_PORT_COM1 || m_type == COMM_PORT_BLUETOOTH) ? TRUE : FALSE;
}

// Ports live for the process; this runs only for objects a test made without a thread.
CCommIO::~CCommIO()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (size_t i = m_repliesHead; i < m_replies.size(); ++i)
        CReply::Release(m_replies[i]);
    m_replies.clear();
    m_repliesHead = 0;
    m_queuedBytes = m_queuedEchoes = 0;
    if (m_pauseEvent) CloseHandle(m_pauseEvent);
}

void CCommIO::RegisterBluetoothDevice()
{
    // The Bluetooth serial driver as "COM5:", server side of RFCOMM channel 10.
    PORTEMUPortParams params;
    // The same constant goes into the service record, so a host that looks the channel up there
    // reaches the one the driver listens on.
    params.channel = kRfcommChannel;
    params.flocal = TRUE;
    RegisterDevice(L"COM", 5, L"btd.dll", &params);
}

void CCommIO::RegisterSdpRecord()
{
    using platform::bluetooth::SdpElement;
    platform::bluetooth::SdpRecord record;
    record.SetAttribute(0x0001, SdpElement::Sequence({SdpElement::Uuid16(0x1101)}));
    // The protocol stack from the bottom up: L2CAP (0x0100), then RFCOMM (0x0003) with its channel
    // number.
    record.SetAttribute(0x0004,
                        SdpElement::Sequence(
                            {SdpElement::Sequence({SdpElement::Uuid16(0x0100)}),
                             SdpElement::Sequence(
                                 {SdpElement::Uuid16(0x0003),
                                  SdpElement::Uint8(static_cast<std::uint8_t>(kRfcommChannel))})}));
    record.SetAttribute(0x0100, SdpElement::Text("SPP"));
    // SDP version 1, handle 0 (the stack assigns one); a failure is not reported.
    platform::bluetooth::SetService(platform::bluetooth::ServiceOperation::Register,
                                    record.Stream(), 1, 0, 0, 0, 0);
}

void CCommIO::QueueReply(CReply* reply)
{
    if (!reply) return;
    // A port that is not open is a line with no cable: what it would send is lost,
    // and replies do not pile up for a host that never comes.
    if (m_type == COMM_PORT_LOCAL || !m_device || !m_device->IsOpen())
    {
        CReply::Release(reply);
        return;
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_replies.push_back(reply);
    m_queuedBytes += static_cast<size_t>(reply->GetTextLength());
    if (reply->IsEcho()) ++m_queuedEchoes;
    while ((m_replies.size() - m_repliesHead > kQueueMaxReplies ||
            m_queuedBytes > kQueueMaxBytes) &&
           m_queuedEchoes > 0)
    {
        auto oldest = std::find_if(m_replies.begin() + static_cast<std::ptrdiff_t>(m_repliesHead),
                                   m_replies.end(),
                                   [](const CReply* r) { return r->IsEcho(); });
        CReply* dropped = *oldest;
        m_replies.erase(oldest);
        Forget(dropped);
        CReply::Release(dropped);
    }
}

void CCommIO::Forget(CReply* reply)
{
    m_queuedBytes -= static_cast<size_t>(reply->GetTextLength());
    if (reply->IsEcho()) --m_queuedEchoes;
}

size_t CCommIO::QueuedReplies()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_replies.size() - m_repliesHead;
}

size_t CCommIO::QueuedBytes()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queuedBytes;
}

void CCommIO::SendReplies()
{
    for (;;)
    {
        CReply* reply;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_repliesHead == m_replies.size())
            {
                m_replies.clear();
                m_repliesHead = 0;
                return;
            }
            reply = m_replies[m_repliesHead++];
            Forget(reply);
            // Replies that keep coming never empty the queue: the sent ones go now and then.
            if (m_repliesHead == kQueueMaxReplies)
            {
                m_replies.erase(m_replies.begin(),
                                m_replies.begin() + static_cast<std::ptrdiff_t>(m_repliesHead));
                m_repliesHead = 0;
            }
        }
        {
            // One reply is one unit: streamed output cannot land inside it.
            std::lock_guard<std::recursive_mutex> lock(m_writeMutex);
            cp1252::FromWide(reply->GetText().str(), m_replyText);
            if (m_outputLength > 0) WriteLocked(",", 1, FALSE);
            WriteLocked(m_replyText.data(), m_replyText.size(), FALSE);
            if (reply->GetLast()) WriteLocked("\r\n", 2, TRUE);
        }
        CReply::Release(reply);
    }
}

// Without flush the text stays in the buffer until a later flush or until the buffer is full.
void CCommIO::Write(const char* text, BOOL flush)
{
    if (!text) return;
    if (m_type == COMM_PORT_LOCAL)
    {
        CDataManager::GetInstance()->SetHintText(CString(cp1252::ToWide(text)));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_writeMutex);
    WriteLocked(text, std::strlen(text), flush);
}

// The caller holds m_writeMutex. Text longer than the free space is sent in portions: 5000 bytes
// without flush into an empty buffer send 4095 and leave 905 waiting.
void CCommIO::WriteLocked(const char* text, size_t length, BOOL flush)
{
    size_t done = 0;
    // The body runs once even for a length of zero, so an empty text with flush still sends what
    // is waiting.
    do
    {
        const size_t take =
            std::min(length - done, static_cast<size_t>(kOutputMax) - m_outputLength);
        std::memcpy(m_output + m_outputLength, text + done, take);
        m_outputLength += take;
        m_output[m_outputLength] = '\0';
        done += take;
        if (flush || m_outputLength == static_cast<size_t>(kOutputMax)) FlushLocked();
    } while (done < length);
}

// The caller holds m_writeMutex. A device may take fewer bytes than offered, so the loop goes on
// from the first unsent one.
void CCommIO::FlushLocked()
{
    size_t pos = 0;
    while (pos < m_outputLength)
    {
        // The length is worked out anew for each write: 128 waiting bytes go as 96 and then 32,
        // and 64 go as 32 and 32.
        DWORD n = static_cast<DWORD>(m_outputLength - pos);
        // A write whose length is a multiple of 64 is made 32 bytes shorter.
        if (n % 64 == 0) n -= 32;
        DWORD written = 0;
        const BOOL ok =
            m_device && m_device->Write(reinterpret_cast<const BYTE*>(m_output + pos), n, &written);
        TouchInterruptMask();
        if (m_device) m_device->ClearError();
        if (!ok || written == 0) break; // not open or gone: the rest is lost
        pos += written;
    }
    m_outputLength = 0;
    m_output[0] = '\0';
}

// Bypasses the output buffer, so these bytes overtake any text still waiting there. The lock keeps
// them out of a flush that is under way.
void CCommIO::WriteDirect(const BYTE* data, DWORD size)
{
    std::lock_guard<std::recursive_mutex> lock(m_writeMutex);
    DWORD written = 0;
    if (m_device) m_device->Write(data, size, &written);
    TouchInterruptMask();
}

void CCommIO::TouchInterruptMask()
{
    if (m_type != COMM_PORT_COM1) return;
    const DWORD va = PhysToVirt(board_addr::kInterruptController + 4, false);
    // Read, then write back with the one bit added, so the other bits of the register keep their
    // values.
    WRITE_REGISTER_ULONG(va, READ_REGISTER_ULONG(va) | kUartInterruptBit);
}

void CCommIO::HandleBytes(const BYTE* data, DWORD size)
{
    // Lines that follow one another with nothing written between them run under one hold
    // of the queue lock, a few at a time; it is let go before anything goes to the device.
    CCommandExecutive* const executive = CCommandExecutive::GetInstance();
    int heldLines = 0;
    auto letGo = [&]
    {
        if (heldLines == 0) return;
        executive->LetGoQueue();
        heldLines = 0;
    };
    for (DWORD i = 0; i < size; ++i)
    {
        const BYTE b = data[i];
        if (b == kBackspace)
        {
            if (m_line.empty()) continue;
            letGo();
            m_line.pop_back();
            // The erase is written whether echo is on or off.
            static const BYTE erase[3] = {kBackspace, ' ', kBackspace};
            for (BYTE e : erase)
                WriteDirect(&e, 1);
            continue;
        }
        if (m_echo)
        {
            letGo();
            WriteDirect(&b, 1);
        }
        if (b == kCarriageReturn)
        {
            if (heldLines == 0) executive->HoldQueue();
            ++heldLines;
            if (m_lineOverflow)
                executive->ReportPortError(ERR_INPUT_OVERFLOW);
            else
            {
                cp1252::ToWide(m_line, m_wideLine);
                executive->SubmitText(m_wideLine, m_type);
            }
            m_line.clear();
            m_lineOverflow = false;
            if (heldLines == kLinesPerHold) letGo();
            if (m_echo)
            {
                letGo();
                const BYTE lf = 10;
                WriteDirect(&lf, 1);
            }
        }
        else if (m_line.size() < static_cast<size_t>(kLineMax))
        {
            m_line.push_back(static_cast<char>(b));
        }
        else
        {
            m_lineOverflow = true;
        }
    }
    letGo();
}

BOOL CCommIO::Poll()
{
    if (!m_readBuffer) m_readBuffer.reset(new BYTE[kReadBufferSize]);
    DWORD got = 0;
    const BOOL ok = m_device->Read(m_readBuffer.get(), kReadBufferSize, &got);
    TouchInterruptMask();
    if (!ok)
    {
        // A failed read ends the thread only when the device is no longer open; nothing restarts
        // the reader after that.
        if (!m_device->IsOpen()) return FALSE;
        // Clear the error and pause briefly rather than spin on a failing read.
        m_device->ClearError();
        Pause(kReadRetryMs);
        return TRUE;
    }
    // A read that timed out gives zero bytes and does nothing here, but the pass still goes on to
    // send replies queued by other threads.
    HandleBytes(m_readBuffer.get(), got);
    SendReplies();
    return TRUE;
}

void CCommIO::Pause(DWORD milliseconds)
{
    WaitForSingleObject(m_pauseEvent, milliseconds);
}

DWORD CCommIO::ReceiveThreadProc(LPVOID param)
{
    auto* self = static_cast<CCommIO*>(param);
    // Waits until the executive that creates the ports is fully built.
    CCommandExecutive::GetInstance();
    // Tries again every 500 ms without limit, so a device that appears late is still picked up.
    while (!self->m_device->Open())
        self->Pause(kOpenRetryMs);
    while (self->Poll())
    {
    }
    return 0;
}
