#include "remote/commands/FlashCommands.h"

#include "datamap/DataManager.h"
#include "datamap/QuorException.h"
#include "instrument/FPGAInterface.h"
#include "instrument/PhysToVirt.h"
#include "instrument/RawFlashInterface.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/CodePage.h"
#include "remote/CommandExecutive.h"
#include "remote/ErrorReply.h"
#include "ui/shell/ViewMessages.h"

#include <vector>

namespace
{
CDataManager* DM()
{
    return CDataManager::GetInstance();
}

constexpr const wchar_t* kInstallOk = L"Install successful. Unplug Flash drive and Reboot";
constexpr const wchar_t* kInstallError = L"An Error has occurred while downloading.";

void Debug(const CString& text)
{
    OutputDebugString(text);
}

// Passing false asks for the uncached mapping: flash commands and status reads have to reach the
// chip and not a cached copy.
DWORD Va(DWORD phys)
{
    return PhysToVirt(phys, false);
}

// The plain files of a folder pattern ("\Flash\*.txt"), by name.
std::vector<std::wstring> FlashFiles(const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    for (const platform::fs::FindEntry& e : platform::fs::FindFiles(pattern))
        if (FileExists(CString(L"\\Flash\\" + e.name))) names.push_back(e.name);
    return names;
}

// Everything below a "\Flash" folder, deepest first; FALSE when something stayed.
BOOL DeleteTree(const std::wstring& folder)
{
    // A failure is remembered but does not end the walk, so one file that is in use still lets the
    // rest go.
    BOOL ok = TRUE;
    for (const platform::fs::FindEntry& e : platform::fs::FindFiles((folder + L"\\*.*").c_str()))
    {
        const std::wstring path = folder + L"\\" + e.name;
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // RemoveDirectory needs an empty folder, so the content goes first. If the inner call
            // left something behind, the removal is not even tried.
            if (!DeleteTree(path) || !platform::fs::RemoveDirectory(path.c_str())) ok = FALSE;
            continue;
        }
        // DeleteFile refuses a file marked read-only, hence the reset of the attributes
        // beforehand.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!platform::fs::DeleteFile(path.c_str())) ok = FALSE;
    }
    return ok;
}

// The whole file when it fits its flash region (checked before anything is read).
BOOL ReadWhole(platform::fs::File& file, std::vector<BYTE>& data, std::uint64_t max)
{
    const std::uint64_t size = file.Size();
    if (size > max)
    {
        Debug(CString::Formatted(L"image of 0x%llX bytes refused: its region holds 0x%llX\n",
                                 static_cast<unsigned long long>(size),
                                 static_cast<unsigned long long>(max)));
        return FALSE;
    }
    data.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    return file.Read(data.data(), data.size(), &got) && got == data.size();
}

// A writer's thread body: nothing it throws ends the program; it fails as a bad image.
UINT Guarded(UINT (*writer)())
{
    try
    {
        return writer();
    }
    catch (const std::exception& e)
    {
        Debug(CString(L"image writer stopped: ") + CString(cp1252::ToWide(e.what())) + L"\n");
    }
    catch (const CQuorException& e)
    {
        Debug(e.GetErrorMessage());
    }
    DM()->SetHintText(kInstallError);
    return FALSE;
}
} // namespace

namespace flashimage
{
// Erases in steps of kSection: 0x00A00000 / 0x00040000 makes 40 calls. done moves on after a good
// erase alone, so a failure ends the loop with the percentage standing at the last section that
// went. The files are deleted even then, and the result is TRUE when both parts succeeded.
BOOL EraseFileSystem()
{
    static CRawFlashInterface flash;
    CDataManager* dm = DM();
    const CString erasing(L"Erasing the FILE SYSTEM erea... Please Wait.");
    dm->SetHintText(erasing);
    BOOL ok = flash.Identify(Va(kFileSystemStart), kFileSystemSize);
    for (DWORD done = 0; ok && done < kFileSystemSize;)
    {
        ok = flash.Erase(Va(kFileSystemStart + done), kSection);
        if (ok) done += kSection;
        // Integer division gives whole percents: 262144 * 100 / 10485760 is 2 after the first
        // section, and 50 after the twentieth.
        dm->SetDownloadPercent(
            static_cast<float>(static_cast<std::uint64_t>(done) * 100 / kFileSystemSize));
        dm->SetHintText(erasing);
    }
    // Here the flash disk lives in the data folder: its files go with the area.
    if (!DeleteTree(L"\\Flash")) ok = FALSE;
    dm->SetHintText(ok ? L"Erasing successful. Please Reboot"
                       : L"An Error has occurred Please Reboot.");
    // Blocks the caller for ten seconds. EraseInternalFlashDisk puts up its own text as soon as
    // this returns, so without the wait the outcome would hardly be seen.
    Sleep(10000);
    return ok;
}

BOOL WriteSplash()
{
    static CRawFlashInterface flash;
    const wchar_t* path = L"\\Hard Disk\\SPLASHBOOT.BMP";
    if (!FileExists(CString(path)))
    {
        Debug(L"File not found\n");
        return FALSE;
    }
    platform::fs::File file(path, platform::fs::Access::Read);
    if (!file.IsOpen()) return FALSE;
    CDataManager* dm = DM();
    dm->SetHintText(L"Downloading SPLASHBOOT... Please Wait.");
    Sleep(1000);
    const std::uint64_t size = file.Size();
    if (size == 0 || size > kSplashMax)
    {
        Debug(CString::Formatted(L"(nCount > 0x40000) || (nCount==0) %X\n", size));
        return FALSE;
    }
    Debug(CString::Formatted(L"SPLASHBOOT fileSize=%d\n", size));
    std::vector<BYTE> data;
    BOOL ok = ReadWhole(file, data, kSplashMax);
    if (ok)
    {
        Debug(L"Start writing the SPLASHBOOT... Please Wait\n");
        ok = flash.Identify(Va(kSplashStart), kSplashMax) &&
             flash.Program(Va(kSplashStart), data.data(), static_cast<DWORD>(data.size()));
    }
    Debug(ok ? L"Writing the SPLASHBOOT... PASSED\n" : L"Writing the SPLASHBOOT... FAILED\n");
    dm->SetHintText(ok ? kInstallOk : kInstallError);
    Sleep(2000);
    return ok;
}

// Copies the flash from physical address 0 upwards, one section at a time, so 256 KB of memory are
// enough for the 32 MB. It runs to its end in the calling thread and puts the earlier hint back on
// success and on failure.
void BackUpFlash()
{
    static CRawFlashInterface flash;
    CDataManager* dm = DM();
    const CString serial = dm->GetInstrumentSerialNumber();
    const CString kept = dm->GetHintText();
    dm->SetHintText(L"Saving FULL_IMAGE");
    Sleep(500);
    // The serial number is host text: it names the file only, never a folder.
    platform::fs::File file;
    if (serial.Find(L'\\') < 0 && serial.Find(L'/') < 0)
        file.Open(CString::Formatted(L"\\Hard Disk\\FULL_IMAGE_OF_%s.nb0", serial),
                  platform::fs::Access::Write);
    // Two cases end here: a serial number with a slash or backslash, for which Open was not
    // called, and a drive that did not take the file.
    if (!file.IsOpen())
    {
        dm->SetHintText(L"Unable to write to file");
        Sleep(1000);
        dm->SetHintText(kept);
        Sleep(1000);
        return;
    }
    std::vector<BYTE> section(kSection);
    BOOL ok = TRUE;
    for (int i = 0; i < static_cast<int>(kFlashSize / kSection); ++i)
    {
        dm->SetHintText(L"Reading Next Section Please Wait...");
        if (!flash.Read(section.data(), Va(i * kSection), kSection))
            ok = FALSE;
        else
        {
            // 0.78125 is 100 / 128, the share of one section: section 64 shows 50 %, and the last
            // one, 127, shows 99 %.
            dm->SetHintText(CString::Formatted(L"Writing %d %%", static_cast<int>(i * 0.78125)));
            // A file that cannot take the section is a failed backup, not a finished one.
            ok = file.Write(section.data(), section.size());
        }
        if (!ok)
        {
            dm->SetHintText(L"Writing Failed!");
            Sleep(1000);
            break;
        }
        Sleep(10);
    }
    // A failed run has shown its message already. The file is closed and the beep sounds in either
    // case.
    if (ok) dm->SetHintText(L"End writing");
    file.Close();
    CFPGAInterface::GetInstance()->Beep(500);
    Sleep(1000);
    dm->SetHintText(kept);
}

namespace
{
UINT WriteOs()
{
    static CRawFlashInterface flash;
    CDataManager* dm = DM();
    dm->SetHintText(L"Downloading OS... Please Wait.");
    platform::fs::File file(L"\\Hard Disk\\nk.nb0", platform::fs::Access::Read);
    if (!file.IsOpen())
    {
        dm->SetHintText(kInstallError);
        return FALSE;
    }
    const std::uint64_t size = file.Size();
    // An image that does not fit its region is refused before the old one is erased.
    BOOL ok = size <= kOsMax && flash.Identify(Va(kOsStart), 0);
    if (ok)
    {
        std::vector<BYTE> chunk(kSection);
        std::uint64_t written = 0;
        for (;;)
        {
            std::size_t got = 0;
            if (!file.Read(chunk.data(), chunk.size(), &got))
            {
                ok = FALSE;
                break;
            }
            if (got > 0)
            {
                // Past the end of the flash the destination does not fit: the program fails.
                const DWORD dest = static_cast<DWORD>(kOsStart + written);
                if (!flash.Program(Va(dest), chunk.data(), static_cast<DWORD>(got)))
                {
                    ok = FALSE;
                    break;
                }
                written += got;
                dm->SetDownloadPercent(static_cast<float>(written * 100 / size));
            }
            if (got < chunk.size()) break;
        }
    }
    file.Close();
    dm->SetHintText(ok ? kInstallOk : kInstallError);
    return ok;
}

UINT WriteBoot()
{
    static CRawFlashInterface flash;
    CDataManager* dm = DM();
    dm->SetHintText(L"Downloading BOOT... Please Wait.");
    platform::fs::File file(L"\\Hard Disk\\DBOOT.nb0", platform::fs::Access::Read);
    std::vector<BYTE> data;
    if (!file.IsOpen() || !ReadWhole(file, data, kBootMax))
    {
        dm->SetHintText(kInstallError);
        return FALSE;
    }
    file.Close();
    dm->SetDownloadPercent(50);
    Sleep(5000);
    BOOL ok = flash.Identify(Va(kBootStart), 0);
    dm->SetDownloadPercent(100);
    if (ok) ok = flash.Program(Va(kBootStart), data.data(), static_cast<DWORD>(data.size()));
    dm->SetHintText(ok ? kInstallOk : kInstallError);
    return ok;
}
} // namespace

UINT OSDownloadThread(LPVOID)
{
    return Guarded(&WriteOs);
}

UINT BootDownloadThread(LPVOID)
{
    return Guarded(&WriteBoot);
}
} // namespace flashimage

void Save2ExtFlash::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    int copied = 0;
    // The false lets CopyFile replace a file of the same name on the drive. A copy that fails is
    // left out of the count.
    for (const std::wstring& name : FlashFiles(L"\\Flash\\*.txt"))
        if (platform::fs::CopyFile((L"\\Flash\\" + name).c_str(), (L"\\HARD DISK\\" + name).c_str(),
                                   false))
            ++copied;
    CDataManager* dm = DM();
    const CString kept = dm->GetHintText();
    dm->SetHintText(
        CString::Formatted(L"%d files has been copied to external flash drive.", copied));
    Sleep(1000);
    dm->SetHintText(kept);
}

void AppChecksumCmd::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    const wchar_t* path = L"\\Flash\\Checksum.txt";
    // "0" is the answer when the file is missing or cannot be read. The read is limited to 79
    // bytes.
    CString text(L"0");
    if (FileExists(CString(path)))
        if (auto bytes = platform::fs::ReadFile(path, 79)) text = CString(cp1252::ToWide(*bytes));
    Debug(CString::Formatted(L"AppCS=%s\n", text));
    Reply(raw, text);
}

void DirCmd::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CString text;
    for (const std::wstring& name : FlashFiles(L"\\Flash\\*.*"))
        text += CString(L">\\Flash\\" + name + L"\n");
    if (text.GetLength() == 0) text = L"No File Has Been Found.\n";
    Reply(raw, text);
}

void EraseInternalFlashDisk::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    flashimage::EraseFileSystem();
    CDataManager* dm = DM();
    // Read after the erase, not before it, so that the text put back below is the outcome
    // EraseFileSystem left.
    const CString last = dm->GetHintText();
    dm->SetHintText(
        CString::Formatted(L"%d files has been deleted from internal file system.", 999));
    Sleep(1000);
    dm->SetHintText(last);
}

void DownloadBootSplah::ExecuteCommand(CRawCommand* raw)
{
    if (raw->IsQuery()) return ReportError(ERR_SYNTAX);
    CDataManager* dm = DM();
    // Saved before the call because WriteSplash puts its own texts on the hint line.
    const CString kept = dm->GetHintText();
    const BOOL ok = flashimage::WriteSplash();
    dm->SetHintText(ok ? L"Boot Spalsh has been copied." : L"Boot Spalsh has not been copied.");
    Sleep(3000);
    dm->SetHintText(kept);
}

// Query and set form both start the backup, and no reply is sent.
void BackUp::ExecuteCommand(CRawCommand*)
{
    flashimage::BackUpFlash();
}

namespace
{
// The confirmation screen of an image on the drive; posted, as the queue lock is held.
void AskForImage(const wchar_t* path, const wchar_t* question, int view)
{
    // Without the image no view opens, and hint and percentage stay as they are.
    if (!FileExists(CString(path))) return;
    // Takes away the figure of an earlier download before the view comes up.
    DM()->SetDownloadPercent(0);
    DM()->SetHintText(question);
    PostSwitchView(view);
}
} // namespace

// Asks for consent alone; OSDownloadThread later opens the same file by itself.
void COSDownload::ExecuteCommand(CRawCommand*)
{
    AskForImage(L"\\Hard Disk\\nk.nb0", L"Download OS Firmware?", 114);
}

void CBootDownload::ExecuteCommand(CRawCommand*)
{
    AskForImage(L"\\Hard Disk\\DBOOT.nb0", L"Download BOOT Firmware?", 118);
}

void FlashID::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery())
    {
        ILInfo(CString(L"FlashID->Not a query"));
        return ReportError(ERR_SYNTAX);
    }
    static CRawFlashInterface* flash = new CRawFlashInterface;
    const DWORD va = Va(0);
    // Identify gets a statement of its own so that it runs before GetChipID. Inside one argument
    // list C++ does not fix which of the two calls comes first.
    const BOOL known = flash->Identify(va, 0);
    const CString text =
        CString::Formatted(L"FlashCode=0x%X Addr=0x%X %d", flash->GetChipID(), va, known ? 1 : 0);
    ILInfo(text);
    Debug(CString::Formatted(L"%s LastError=%u\n", text, GetLastError()));
    Reply(raw, text);
}
