#pragma once
// One entry function per reader of outside input. The libFuzzer build turns each
// target file into its own fuzzer; the regression test links every target file and
// feeds the kept inputs to the same entries through Targets().
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CCommandExecutive;
class CCommIO;

namespace fuzz
{
using Entry = int (*)(const std::uint8_t* data, std::size_t size);

struct Target
{
    const char* name; // also the folder of its corpus and findings
    Entry entry;
};

bool Register(const char* name, Entry entry);
const std::vector<Target>& Targets();

// Once per process: the simulated clock, a throw-away data folder (Flash and Hard Disk
// inside, seeded from nothing) made the data root, and a simulated board plugged in.
const std::filesystem::path& Environment();

// Replaces a file of the data folder (a device path such as "\\Flash\\x") with the bytes.
void PutFile(const wchar_t* devicePath, const std::uint8_t* data, std::size_t size);
void PutHostFile(const std::filesystem::path& host, const std::uint8_t* data, std::size_t size);

// The executive of the environment, its ports on devices in memory that drop what is
// written (no reader threads: a target hands bytes to a port itself). The commands that
// erase the flash disk, program flash or an EEPROM, write memory or copy the whole flash
// answer as unknown ones.
CCommandExecutive* Executive();
// The port of a source (COM1, COM2, Bluetooth) of that executive.
CCommIO* Port(int source);
// Writes every port's queued replies, as the reader threads do after each read. True
// when every queue is empty afterwards and counts no bytes (with nothing running in the
// background that could queue more, false is a fault).
bool SendReplies();
// Empties the error queue, so that every input starts with room in it.
void DrainErrors();
} // namespace fuzz

#ifdef ZE_LIBFUZZER
#define ZE_FUZZ_TARGET(name, entry)                                                                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        return entry(data, size);                                                                  \
    }
#else
#define ZE_FUZZ_TARGET(name, entry)                                                                \
    namespace                                                                                      \
    {                                                                                              \
    const bool registered_##entry = fuzz::Register(name, &entry);                                  \
    }
#endif
