#pragma once
// Installs a new program and screen description from the USB drive ("\Hard Disk") on the
// flash disk. One worker thread per object runs the update once and reports through
// HINTTEXT and MEASPRIORITY only. The files are staged and checked before anything
// installed is replaced; a failure leaves the installed program, screen description and
// checksum file as they were.
#include "platform/kernel/Kernel.h"
#include "platform/text/CString.h"

class CFwrDownload
{
public:
    // Starts the worker thread; throws CQuorException when it cannot be started.
    CFwrDownload();
    virtual ~CFwrDownload();
    CFwrDownload(const CFwrDownload&) = delete;
    CFwrDownload& operator=(const CFwrDownload&) = delete;

    // What the DOWNLOAD key command with parameter 1 calls: a new download object,
    // owned by nobody and never deleted (its thread ends on its own).
    static CFwrDownload* Start();

    // The worker thread, signalled when it has ended.
    HANDLE GetThread() const { return m_hThread; }

    // The update pair for a model string ("QUORVEX 6174-C"): program and screen
    // description on the drive; FALSE when the drive holds no pair for it.
    static BOOL ChoosePair(const CString& model, CString* program, CString* screen);

private:
    static DWORD ThreadProc(LPVOID param);

    HANDLE m_hThread = nullptr;
};
