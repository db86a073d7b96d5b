// Command lines from a host: each line of the input through the parser and the
// executive, as a port hands it on. What a line starts in the background (a stream, a
// calibration step) is finished before the next input, so that no thread of one input
// runs on through the others.
#include "fuzz/FuzzTarget.h"

#include "datamap/DataManager.h"
#include "instrument/AnalogBoard.h"
#include "platform/text/CodePage.h"
#include "remote/CommandExecutive.h"
#include "remote/RawCommand.h"
#include "remote/commands/DetectorCommands.h"

#include <cstdlib>
#include <string_view>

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

int FuzzCommandLine(const std::uint8_t* data, std::size_t size)
{
    CCommandExecutive* e = fuzz::Executive();
    static CStreamPower* const stream = StreamCommand(e);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty())
    {
        const std::size_t end = text.find_first_of("\r\n");
        e->Submit(CString(cp1252::ToWide(text.substr(0, end))), COMM_PORT_COM2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    FinishBackgroundWork(stream);
    fuzz::DrainErrors();
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("command_line", FuzzCommandLine)
