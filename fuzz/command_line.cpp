// Command lines from hosts: the input's bytes through a port's line assembly (echo,
// backspace, the line bound), the parser and the executive, and every reply and error
// echo through the ports' queues, as a reader thread hands them on after a read. The
// bytes go to COM2; each 0x1F byte hands what follows to the next port (COM1, then
// COM5, then COM2 again), so that errors are echoed to COM1 from its own lines and
// from the others'. What a line starts in the background (a stream, a calibration
// step) is finished before the next input, so that no thread of one input runs on
// through the others.
#include "fuzz/FuzzTarget.h"

#include "datamap/DataManager.h"
#include "instrument/AnalogBoard.h"
#include "remote/CommIO.h"
#include "remote/CommandExecutive.h"
#include "remote/RawCommand.h"
#include "remote/commands/DetectorCommands.h"

#include <cstdlib>

namespace
{
CStreamPower* StreamCommand(CCommandExecutive* e)
{
    CRawCommand raw;
    raw.Parse(CString(L"PM:STREAM?"));
    raw.SetPort(COMM_PORT_LOCAL);
    auto* stream = dynamic_cast<CStreamPower*>(e->FindCommand(&raw));
    if (!stream) std::abort();
    return stream;
}

void FinishBackgroundWork(CStreamPower* stream)
{
    CDataManager* dm = CDataManager::GetInstance();
    if (dm->GetStreamingEnabled())
    {
        dm->SetStreamingEnabled(0);
        if (HANDLE thread = stream->GetStreamThread()) WaitForSingleObject(thread, INFINITE);
    }
    for (BYTE channel = 0; channel < 2; ++channel)
        CAnalogBoard::GetInstance(channel)->WaitUntilIdle();
}

constexpr std::uint8_t kNextPort = 0x1F;
constexpr int kPortOrder[] = {COMM_PORT_COM2, COMM_PORT_COM1, COMM_PORT_BLUETOOTH};

int FuzzCommandLine(const std::uint8_t* data, std::size_t size)
{
    CCommandExecutive* e = fuzz::Executive();
    static CStreamPower* const stream = StreamCommand(e);
    std::size_t start = 0;
    int next = 0;
    for (std::size_t i = 0; i <= size; ++i)
    {
        if (i < size && data[i] != kNextPort) continue;
        CCommIO* port = fuzz::Port(kPortOrder[next]);
        port->HandleBytes(data + start, static_cast<DWORD>(i - start));
        // The host ends what it sent with a carriage return: no half line is left for
        // the next input.
        static const BYTE cr = '\r';
        if (i == start || data[i - 1] != cr) port->HandleBytes(&cr, 1);
        fuzz::SendReplies();
        next = (next + 1) % 3;
        start = i + 1;
    }
    FinishBackgroundWork(stream);
    if (!fuzz::SendReplies()) std::abort();
    fuzz::DrainErrors();
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("command_line", FuzzCommandLine)
