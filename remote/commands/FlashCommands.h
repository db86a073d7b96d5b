#pragma once
// Flash, backup and file-service commands: the settings texts copied to the USB drive,
// the flash disk listing, the program checksum, the flash file-system eraser, the boot
// splash, the full flash backup, the operating-system and boot-loader confirmations and
// the flash chip identifier. Also the writers of those images.
#include "remote/commands/CommandChecks.h"

ZE_DECLARE_COMMAND(Save2ExtFlash)
ZE_DECLARE_COMMAND(AppChecksumCmd)
ZE_DECLARE_COMMAND(DirCmd)
ZE_DECLARE_COMMAND(EraseInternalFlashDisk)
ZE_DECLARE_COMMAND(DownloadBootSplah)
ZE_DECLARE_COMMAND(BackUp)
ZE_DECLARE_COMMAND(COSDownload)
ZE_DECLARE_COMMAND(CBootDownload)
ZE_DECLARE_COMMAND(FlashID)

namespace flashimage
{
// Physical layout of the NOR flash.
constexpr DWORD kBootStart = 0x00000000;
constexpr DWORD kOsStart = 0x00040000;
constexpr DWORD kFileSystemStart = 0x01000000;
constexpr DWORD kFileSystemSize = 0x00A00000;
constexpr DWORD kSplashStart = 0x01F50000;
constexpr DWORD kSplashMax = 0x00040000;
constexpr DWORD kFlashSize = 0x02000000;
constexpr DWORD kSection = 0x00040000;
// What each image's region holds: the boot loader ends where the operating system
// starts, which ends where the flash file system starts.
constexpr DWORD kBootMax = kOsStart - kBootStart;
constexpr DWORD kOsMax = kFileSystemStart - kOsStart;

// Erases the flash file-system area and the files of "\Flash"; TRUE when all went.
BOOL EraseFileSystem();
// "\Hard Disk\SPLASHBOOT.BMP" to the splash region.
BOOL WriteSplash();
// The whole flash to "\Hard Disk\FULL_IMAGE_OF_<serial>.nb0".
void BackUpFlash();
// The writer threads of the DOWNLOAD key command (parameters 2 and 3): TRUE on success.
UINT OSDownloadThread(LPVOID param);
UINT BootDownloadThread(LPVOID param);
} // namespace flashimage
