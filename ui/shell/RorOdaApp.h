#pragma once
// The application object: the program's start-up on the user-interface thread.
#include "platform/gui/Gui.h"

class CRorOdaApp : public CWinApp
{
public:
    CRorOdaApp();
    // Launch acknowledgement, registry identity, the frame and its first view, then
    // housekeeping, which brings the instrument up on its own thread. FALSE when the
    // frame could not be created (its error was shown): the application ends.
    BOOL InitInstance() override;

protected:
    // The last step of start-up (a seam for tests of the order).
    virtual void StartHousekeeping();
};

// The launch sequence's acknowledgement: the number the launcher gave on the command line.
void SignalStarted(DWORD sequence);
// The last number acknowledged, -1 before any (tests).
long LastSignalledStart();
