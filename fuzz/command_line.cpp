// Command lines from a host: each line of the input through the parser and the
// executive, as a port hands it on.
#include "fuzz/FuzzTarget.h"

#include "platform/text/CodePage.h"
#include "remote/CommandExecutive.h"

#include <string_view>

namespace
{
int FuzzCommandLine(const std::uint8_t* data, std::size_t size)
{
    CCommandExecutive* e = fuzz::Executive();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty())
    {
        const std::size_t end = text.find_first_of("\r\n");
        e->Submit(CString(cp1252::ToWide(text.substr(0, end))), COMM_PORT_COM2);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    fuzz::DrainErrors();
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("command_line", FuzzCommandLine)
