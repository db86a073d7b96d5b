#pragma once
// One remote port: a reader thread that assembles lines (echo, backspace editing)
// and submits them to the executive, a reply queue, and a 4096-byte output buffer.
// The front-panel object (source 2) has no device and no thread: text written to
// it goes to the screen's hint line.
#include "platform/kernel/Kernel.h"
#include "remote/CommDevice.h"
#include "remote/PortSink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CReply;

class CCommIO : public CPortSink
{
public:
    // The port of a command source on the given device (null for the front panel),
    // which it takes. The reader thread is started only when asked: tests drive the
    // reader with Poll.
    CCommIO(int type, CCommDevice* device, BOOL startThread);
    ~CCommIO() override;

    // Never waits for the reader: past the queue's bound the oldest error echoes are
    // dropped (a reply to the port's own query never is).
    void QueueReply(CReply* reply) override;
    void Write(const char* text, BOOL flush) override;
    // Writes every queued reply; runs on the reader thread.
    void SendReplies();
    void SetEcho(BOOL on) { m_echo.store(on); }
    BOOL GetEcho() const { return m_echo.load(); }
    int GetType() const { return m_type; }
    CCommDevice* GetDevice() const { return m_device.get(); }
    // Replies waiting to be written, and their text in bytes.
    size_t QueuedReplies();
    size_t QueuedBytes();

    // One pass of the reader once the device is open: read, handle the bytes, write
    // the replies. FALSE when the device has gone and the thread should end.
    BOOL Poll();
    // Line assembly for received bytes.
    void HandleBytes(const BYTE* data, DWORD size);

    static DWORD ReceiveThreadProc(LPVOID param);
    // The Serial Port Profile record of "COM5:" (Bluetooth port only).
    void RegisterSdpRecord();

    static constexpr int kRfcommChannel = 10;

    static constexpr int kLineMax = 255;
    static constexpr int kOutputMax = 4095;
    static constexpr DWORD kReadBufferSize = 8192;
    // Lines of one read run under one hold of the executive's queue lock at most.
    static constexpr int kLinesPerHold = 32;
    static constexpr DWORD kOpenRetryMs = 500;
    static constexpr DWORD kReadRetryMs = 50;
    // The bound of the reply queue: a host that does not read, on a port that others'
    // errors are echoed to, holds this much at most.
    static constexpr size_t kQueueMaxReplies = 256;
    static constexpr size_t kQueueMaxBytes = 256 * 1024;

private:
    void Forget(CReply* reply); // queue lock held: the counts without it
    void WriteLocked(const char* text, size_t length, BOOL flush);
    void FlushLocked();
    void WriteDirect(const BYTE* data, DWORD size);
    void TouchInterruptMask();
    void Pause(DWORD milliseconds);
    void RegisterBluetoothDevice();

    std::unique_ptr<CCommDevice> m_device;
    HANDLE m_thread = nullptr;
    std::atomic<BOOL> m_echo{FALSE};
    std::mutex m_queueMutex;
    // First in, first out from m_repliesHead on; storage is kept between replies.
    std::vector<CReply*> m_replies;
    size_t m_repliesHead = 0;
    size_t m_queuedBytes = 0;
    size_t m_queuedEchoes = 0;
    std::string m_replyText; // the reply being written, in Windows-1252; write lock held
    std::recursive_mutex m_writeMutex;
    char m_output[kOutputMax + 1] = {};
    size_t m_outputLength = 0;
    int m_type;

    // Reader state
    std::string m_line;
    std::wstring m_wideLine; // m_line as submitted; storage kept between lines
    bool m_lineOverflow = false;
    std::unique_ptr<BYTE[]> m_readBuffer;
    HANDLE m_pauseEvent = nullptr; // never set: pauses run in real time
};
