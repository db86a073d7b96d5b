#include "fuzz/FuzzTarget.h"

#include "board/Board.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Debug.h"
#include "remote/BadCommand.h"
#include "remote/CommDevice.h"
#include "remote/CommIO.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"
#include "remote/PortSink.h"
#include "remote/Reply.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fuzz
{
namespace
{
std::vector<Target>& Table()
{
    static std::vector<Target> table;
    return table;
}

std::filesystem::path MakeFolder()
{
    platform::clock::SetSimulated(true);
    // The readers' debug lines would cost more than the readers.
    platform::debug::SetSink([](const std::wstring&) {});
    std::string tmpl = (std::filesystem::temp_directory_path() / "ze-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    const std::filesystem::path root = tmpl;
    std::filesystem::create_directories(root / "Flash");
    std::filesystem::create_directories(root / "Hard Disk");
    platform::fs::SetDataRoot(root);
    // Never detached: the readers may reach the hardware until the process ends.
    auto* board = new board::Board();
    board->Attach();
    std::atexit([] { std::filesystem::remove_all(Environment()); });
    return root;
}

// A host that reads everything at once: nothing to read, every write taken whole.
class CMemoryDevice : public CCommDevice
{
public:
    BOOL Open() override { return TRUE; }
    BOOL IsOpen() const override { return TRUE; }
    BOOL Read(BYTE*, DWORD, DWORD* read) override
    {
        *read = 0;
        return TRUE;
    }
    BOOL Write(const BYTE*, DWORD size, DWORD* written) override
    {
        m_written.fetch_add(size, std::memory_order_relaxed);
        *written = size;
        return TRUE;
    }
    void ClearError() override {}

private:
    std::atomic<std::uint64_t> m_written{0};
};

CPortSink* MakePort(int source)
{
    // Never destroyed: a command's thread may still write to its port while the process ends.
    return source == COMM_PORT_LOCAL ? nullptr : new CCommIO(source, new CMemoryDevice, FALSE);
}

constexpr const wchar_t* kExcluded[] = {
    L"MEM:WRITE",
    L"MFG:FLASH:ERASE_DISK",
    L"MFG:FLASH:SPLASH",
    L"MFG:FLASH:OS",
    L"MFG:FLASH:BOOT",
    L"PM:CAL:WR_ALL_AM_EE",
    L"PM:CAL:SAVE",
    L"PM:CAL:DEFAULT",
    // Copies the whole flash to the drive: seconds per call, and nothing it reads is input.
    L"OP:BU",
};
} // namespace

CCommandExecutive* Executive()
{
    static CCommandExecutive* executive = []
    {
        Environment();
        CCommandExecutive::SetPortFactory(&MakePort);
        CCommandExecutive* e = CCommandExecutive::GetInstance();
        for (const wchar_t* path : kExcluded)
            e->AddCommand(CString(path), new CBadCommand);
        return e;
    }();
    return executive;
}

CCommIO* Port(int source)
{
    CCommIO* port = Executive()->GetPort(source);
    if (!port) std::abort();
    return port;
}

bool SendReplies()
{
    bool empty = true;
    for (int source : {COMM_PORT_COM1, COMM_PORT_COM2, COMM_PORT_BLUETOOTH})
    {
        CCommIO* port = Port(source);
        port->SendReplies();
        empty = empty && port->QueuedReplies() == 0 && port->QueuedBytes() == 0;
    }
    return empty;
}

void DrainErrors()
{
    CErrorQueue* q = CErrorQueue::GetInstance();
    while (q->GetCount() > 0)
        CErrorReply::Release(q->Pop(TRUE));
}

bool Register(const char* name, Entry entry)
{
    Table().push_back({name, entry});
    return true;
}

const std::vector<Target>& Targets()
{
    return Table();
}

const std::filesystem::path& Environment()
{
    // Never destroyed: the clean-up at exit runs after the statics have gone.
    static const std::filesystem::path* const root = new std::filesystem::path(MakeFolder());
    return *root;
}

void PutFile(const wchar_t* devicePath, const std::uint8_t* data, std::size_t size)
{
    Environment();
    const auto host = platform::fs::Resolve(devicePath);
    if (!host) std::abort();
    PutHostFile(*host, data, size);
}

void PutHostFile(const std::filesystem::path& host, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
} // namespace fuzz
