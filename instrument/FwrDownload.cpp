#include "instrument/FwrDownload.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/FlashInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = platform::fs;

constexpr wchar_t kProgram[] = L"\\Flash\\ZE6173App.exe";
constexpr wchar_t kPrevious[] = L"\\Flash\\ZE6173App.prv";
constexpr wchar_t kScreen[] = L"\\Flash\\XMLFile1.xml";
constexpr wchar_t kChecksum[] = L"\\Flash\\Checksum.txt";

constexpr int kIdlePriority = 254;
constexpr int kDefaultPriority = 75;
constexpr int kSettingsBins = 5;
constexpr int kDetectorSlots = 5;
constexpr std::size_t kChunk = 1024;

struct SPair
{
    const wchar_t* suffix; // null: the generic pair
    const wchar_t* program;
    const wchar_t* screen;
};
constexpr SPair kPairs[] = {
    {L"174-C", L"\\Hard Disk\\VA6174App.exe", L"\\Hard Disk\\XMLFile4.xml"},
    {L"174-T", L"\\Hard Disk\\VA6174TApp.exe", L"\\Hard Disk\\XMLFile6.xml"},
    {nullptr, L"\\Hard Disk\\ZE6173App.exe", L"\\Hard Disk\\XMLFile1.xml"},
};

// Size and byte sum of a file's content; bytes count as signed 8-bit values and the
// sum wraps at 32 bits.
struct SContent
{
    std::uint64_t size = 0;
    std::uint32_t sum = 0;

    void Add(const char* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            sum += static_cast<std::uint32_t>(
                static_cast<std::int32_t>(static_cast<signed char>(p[i])));
        size += n;
    }
    bool operator==(const SContent&) const = default;
};

bool ReadContent(const wchar_t* path, SContent* out)
{
    fs::File in(path, fs::Access::Read);
    if (!in.IsOpen()) return false;
    *out = {};
    char buf[kChunk];
    for (;;)
    {
        std::size_t got = 0;
        if (!in.Read(buf, sizeof buf, &got)) return false;
        out->Add(buf, got);
        if (got < sizeof buf) return true; // Read fills the chunk unless at the end
    }
}

// Copies source into a replacement of target that is not yet committed; written is
// what went into it. The copy must match the source read a second time, so a drive
// that drops out or reads unevenly is caught before anything is replaced.
bool Stage(const wchar_t* source, const wchar_t* target, fs::AtomicFile& staged, SContent* written)
{
    fs::File in(source, fs::Access::Read);
    if (!in.IsOpen() || !staged.Open(target)) return false;
    *written = {};
    char buf[kChunk];
    for (;;)
    {
        std::size_t got = 0;
        if (!in.Read(buf, sizeof buf, &got)) return false;
        if (got > 0 && !staged.Write(buf, got)) return false;
        written->Add(buf, got);
        if (got < sizeof buf) break;
    }
    SContent again;
    const auto size = fs::FileSize(source);
    return ReadContent(source, &again) && again == *written && size && *size == written->size;
}

// An installed file as it was before the update, to be put back on a failure.
class CSavedFile
{
public:
    explicit CSavedFile(const wchar_t* path) : m_path(path) {}

    // Reads the file when it exists; FALSE when it exists but cannot be read.
    bool Save()
    {
        m_attributes = GetFileAttributesW(m_path);
        if (m_attributes == INVALID_FILE_ATTRIBUTES) return true;
        m_content = fs::ReadFile(m_path);
        return m_content.has_value();
    }
    // A read-only file would refuse its replacement; the update clears it anyway.
    void AllowReplace() const
    {
        if (m_attributes != INVALID_FILE_ATTRIBUTES && (m_attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(m_path, m_attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    void Restore() const
    {
        if (!m_content)
        {
            fs::DeleteFile(m_path);
            return;
        }
        if (fs::ReplaceFileAtomically(m_path, *m_content))
            SetFileAttributesW(m_path, m_attributes ? m_attributes : FILE_ATTRIBUTE_NORMAL);
    }
    // Puts back only the attributes (nothing was replaced).
    void RestoreAttributes() const
    {
        if (m_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(m_path, m_attributes);
    }

private:
    const wchar_t* m_path;
    DWORD m_attributes = INVALID_FILE_ATTRIBUTES;
    std::optional<std::string> m_content;
};

// Copies the pair to the flash disk, keeps the old program as the previous one and
// writes the checksum file. FALSE with the program, screen description and checksum
// file as they were.
bool Install(const wchar_t* programSource, const wchar_t* screenSource)
{
    CSavedFile oldProgram(kProgram), oldPrevious(kPrevious), oldScreen(kScreen),
        oldChecksum(kChecksum);
    if (!oldProgram.Save() || !oldPrevious.Save() || !oldScreen.Save() || !oldChecksum.Save())
        return false;
    oldProgram.AllowReplace();
    oldScreen.AllowReplace();

    fs::AtomicFile program, screen;
    SContent programWritten, screenWritten;
    if (!Stage(programSource, kProgram, program, &programWritten) ||
        !Stage(screenSource, kScreen, screen, &screenWritten))
    {
        oldProgram.RestoreAttributes();
        oldScreen.RestoreAttributes();
        return false; // the staged copies go with their objects
    }

    fs::DeleteFile(kPrevious);
    const bool kept = fs::MoveFile(kProgram, kPrevious);
    auto restoreProgram = [&]
    {
        if (kept)
        {
            fs::DeleteFile(kProgram);
            if (!fs::MoveFile(kPrevious, kProgram)) oldProgram.Restore();
        }
        else
            oldProgram.Restore();
        oldPrevious.Restore();
    };

    if (!program.Commit())
    {
        restoreProgram();
        oldScreen.RestoreAttributes();
        return false;
    }
    // What the flash disk now holds must be what was staged.
    SContent installed, installedScreen;
    if (!screen.Commit() || !ReadContent(kScreen, &installedScreen) ||
        !(installedScreen == screenWritten) || !ReadContent(kProgram, &installed) ||
        !(installed == programWritten))
    {
        restoreProgram();
        oldScreen.Restore();
        return false;
    }

    CString text;
    text.Format(L"%u", installed.sum);
    if (!fs::ReplaceFileAtomically(kChecksum, cp1252::FromWide(text.GetString())))
    {
        restoreProgram();
        oldScreen.Restore();
        oldChecksum.Restore();
        return false;
    }
    SetFileAttributesW(kScreen, FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesW(kProgram, FILE_ATTRIBUTE_ARCHIVE);
    return true;
}

// Two confirmations in a row run one update after the other, never interleaved.
std::mutex g_updateLock;
} // namespace

CFwrDownload::CFwrDownload()
{
    m_hThread = CreateThread(nullptr, 0, &CFwrDownload::ThreadProc, this, 0, nullptr);
    if (!m_hThread)
        throw CQuorException(L"CFwrDownload", L"CFwrDownload()",
                             L"Failed to create FwrDownload thread");
}

CFwrDownload::~CFwrDownload()
{
    if (m_hThread) CloseHandle(m_hThread);
}

CFwrDownload* CFwrDownload::Start()
{
    // Download objects live for the process, like the device's; keep them reachable.
    static std::mutex lock;
    static std::vector<CFwrDownload*>* started = new std::vector<CFwrDownload*>;
    auto* d = new CFwrDownload();
    std::lock_guard<std::mutex> guard(lock);
    started->push_back(d);
    return d;
}

BOOL CFwrDownload::ChoosePair(const CString& model, CString* program, CString* screen)
{
    const CString suffix = model.GetLength() > 9 ? model.Mid(9) : CString();
    for (const SPair& pair : kPairs)
    {
        if (pair.suffix && suffix != CString(pair.suffix)) continue;
        if (FileExists(pair.program) && FileExists(pair.screen))
        {
            *program = pair.program;
            *screen = pair.screen;
            return TRUE;
        }
    }
    return FALSE;
}

DWORD CFwrDownload::ThreadProc(LPVOID)
{
    std::lock_guard<std::mutex> guard(g_updateLock);
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetMeasPriority(kIdlePriority);
    dm->SetHintText(L"Downloading... Please Wait.");
    Sleep(100);

    // Settings and head data written for the old program; bin 0 (identity) stays.
    for (int bin = 1; bin <= kSettingsBins; ++bin)
        platform::fs::DeleteFile(CFlashInterface::BinPath(static_cast<BYTE>(bin)));
    const int channels = dm->GetAnalogChan();
    for (int ch = 0; ch < channels && ch < 2; ++ch)
        for (int slot = 0; slot < kDetectorSlots; ++slot)
        {
            CString path;
            path.Format(L"\\Flash\\DetData%d-%d.txt", ch, slot);
            if (FileExists(path)) platform::fs::DeleteFile(path);
        }

    CString program, screen;
    const bool ok =
        ChoosePair(dm->GetInstrumentModel(), &program, &screen) && Install(program, screen);
    dm->SetHintText(ok ? L"Install successful. Unplug Flash drive and Reboot"
                       : L"An Error has occurred while downloading.");
    dm->SetMeasPriority(kDefaultPriority);
    return ok ? 0 : 1;
}
