#pragma once
// A store's measurement file on the USB drive, "\Hard Disk\VA6174nnn.dat" with the
// lowest free number, and the text layout that the file and the dump on a port share:
// the eleven header lines, the units line, "End of Header", one "%E" line per sample
// and "End of Data", every line ended by CR LF, in the system code page.
#include "datamap/DataStore.h"
#include "platform/kernel/Types.h"
#include "platform/text/CString.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::fs
{
class File;
}

class CMeasurementFile
{
public:
    static constexpr int kMaxFiles = 1000;
    // The file is written in blocks below this size.
    static constexpr std::size_t kBufferSize = 131072;
    static constexpr DWORD kMessageMs = 1000;
    static constexpr std::size_t kSampleLineSize = 32;
    static constexpr const char* kEndOfHeader = "End of Header\r\n";
    static constexpr const char* kEndOfData = "End of Data\r\n";

    explicit CMeasurementFile(CDataStore& store);
    virtual ~CMeasurementFile() = default;
    CMeasurementFile(const CMeasurementFile&) = delete;
    CMeasurementFile& operator=(const CMeasurementFile&) = delete;

    // Writes the store to a new file, showing its progress or failure on the status
    // line (HINTTEXT); the status text found at the start is back when it returns.
    void Save();

    // The store's writer, run on its save thread.
    static void SaveStore(CDataStore& store);

    // "\Hard Disk\VA6174%03d.dat".
    static CString GetFileName(int number);
    // The lowest number whose file does not exist; -1 when all 1000 are taken.
    static int FindFreeNumber();

    // The header lines, the units line and "End of Header", each with its CR LF.
    static std::vector<std::string> HeaderLines(const CDataStore& store);
    // One sample as "%E\r\n" into out; returns its length.
    static int FormatSample(char (&out)[kSampleLineSize], float sample);

protected:
    // The status line; tests watch it here.
    virtual void ShowStatus(const CString& text);

private:
    void ShowFailure(const wchar_t* text);
    void RestoreStatus();
    bool WriteContents(platform::fs::File& file);

    CDataStore& m_store;
};
