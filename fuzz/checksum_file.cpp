// The program's checksum file on the flash disk, read back as the checksum query does.
#include "fuzz/FuzzTarget.h"

#include "remote/CommandExecutive.h"

#include <cstdlib>

namespace
{
int FuzzChecksumFile(const std::uint8_t* data, std::size_t size)
{
    CCommandExecutive* e = fuzz::Executive();
    fuzz::PutFile(L"\\Flash\\Checksum.txt", data, size);
    e->Submit(CString(L"APPCS?"), COMM_PORT_COM1);
    if (!fuzz::SendReplies()) std::abort();
    fuzz::DrainErrors();
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("checksum_file", FuzzChecksumFile)
