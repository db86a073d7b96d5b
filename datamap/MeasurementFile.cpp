#include "datamap/MeasurementFile.h"

#include "datamap/DataManager.h"
#include "platform/fs/FileSystem.h"
#include "platform/kernel/Kernel.h"
#include "platform/text/CodePage.h"

#include <cstdio>
#include <mutex>

namespace
{
constexpr const wchar_t* kDriveMissing = L"USB Flash Drive Missing";
constexpr const wchar_t* kCannotWrite = L"Unable to write to file";
constexpr const wchar_t* kDownloading = L"Downloading measurements to USB Flash drive...";

// Both channels' save threads write files: one save at a time, so that two saves never
// take the same number and neither keeps the other's progress text as the one to put
// back. Never destroyed: save threads outlive main.
std::mutex& SaveLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::string Line(const CString& text)
{
    return cp1252::FromWide(text.str()) + "\r\n";
}
} // namespace

CMeasurementFile::CMeasurementFile(CDataStore& store) : m_store(store) {}

void CMeasurementFile::SaveStore(CDataStore& store)
{
    CMeasurementFile(store).Save();
}

CString CMeasurementFile::GetFileName(int number)
{
    return CString::Formatted(L"\\Hard Disk\\VA6174%03d.dat", number);
}

int CMeasurementFile::FindFreeNumber()
{
    for (int n = 0; n < kMaxFiles; ++n)
        if (GetFileAttributes(GetFileName(n)) == INVALID_FILE_ATTRIBUTES) return n;
    return -1;
}

std::vector<std::string> CMeasurementFile::HeaderLines(const CDataStore& store)
{
    std::vector<std::string> lines;
    lines.reserve(CDataStore::kHeaderLines + 2);
    for (int i = 0; i < CDataStore::kHeaderLines; ++i)
        lines.push_back(Line(store.GetHeaderLine(i)));
    lines.push_back(Line(CString(L"Units: ") + CDataManager::GetUnitFileName(store.GetUnits())));
    lines.push_back(kEndOfHeader);
    return lines;
}

int CMeasurementFile::FormatSample(char (&out)[kSampleLineSize], float sample)
{
    const int n = std::snprintf(out, sizeof out, "%E\r\n", static_cast<double>(sample));
    return n < 0 ? 0 : (n < static_cast<int>(sizeof out) ? n : static_cast<int>(sizeof out) - 1);
}

void CMeasurementFile::ShowStatus(const CString& text)
{
    m_store.GetOwner()->SetHintText(text);
}

void CMeasurementFile::ShowFailure(const wchar_t* text)
{
    ShowStatus(text);
    Sleep(kMessageMs);
}

void CMeasurementFile::RestoreStatus()
{
    ShowStatus(m_store.GetSavedHint());
}

void CMeasurementFile::Save()
{
    std::lock_guard one(SaveLock());
    CDataManager* dm = m_store.GetOwner();
    m_store.SetSavedHint(dm->GetHintText());
    if (dm->GetThumbDrive() == 0)
    {
        ShowFailure(kDriveMissing);
        RestoreStatus();
        return;
    }

    const int number = FindFreeNumber();
    if (number < 0)
    {
        RestoreStatus();
        return;
    }
    platform::fs::File file;
    if (!file.Open(GetFileName(number), platform::fs::Access::Write))
    {
        ShowFailure(kCannotWrite);
        RestoreStatus();
        return;
    }

    ShowStatus(kDownloading);
    bool ok = WriteContents(file);
    ok = file.Flush() && ok;
    ok = file.Close() && ok;
    // A file cut short (a full or pulled drive) is reported as a failed create is.
    if (!ok) ShowFailure(kCannotWrite);
    RestoreStatus();
}

bool CMeasurementFile::WriteContents(platform::fs::File& file)
{
    std::string buffer;
    buffer.reserve(kBufferSize);
    for (const std::string& line : HeaderLines(m_store))
        buffer += line;
    if (!file.Write(buffer)) return false;
    buffer.clear();

    // The count is read at every step: recording may go on while the file is written.
    char line[kSampleLineSize];
    for (unsigned int i = 0; i < m_store.GetCount(); ++i)
    {
        const int n = FormatSample(line, m_store.GetAt(i));
        if (buffer.size() + static_cast<std::size_t>(n) >= kBufferSize)
        {
            if (!file.Write(buffer)) return false;
            buffer.clear();
        }
        buffer.append(line, static_cast<std::size_t>(n));
    }
    return file.Write(buffer) && file.Write(std::string_view(kEndOfData));
}
