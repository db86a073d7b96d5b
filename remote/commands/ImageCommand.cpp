#include "remote/commands/ImageCommand.h"

#include "datamap/DataManager.h"
#include "remote/ErrorReply.h"
#include "remote/commands/ScreenCapture.h"

#include <vector>

void CImage::ExecuteCommand(CRawCommand* raw)
{
    if (!raw->IsQuery()) return ReportError(ERR_ARGUMENT_COUNT);
    // A failed capture leaves the buffer empty: the host still gets "Size=0" and the end
    // mark rather than waiting for data that never comes.
    std::vector<BYTE> image;
    CaptureScreen(image);
    CDataManager::GetInstance()->SetHintText(CString(L"Sending BMP. Please Wait."));
    SendHexDump(raw->GetPort(), image.data(), image.data() + image.size());
}
