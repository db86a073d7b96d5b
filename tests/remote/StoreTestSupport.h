#pragma once
// Shared by the data-store and filter/statistics command tests: registering a class
// under its keyword forms, running a line from a source, fitting a head on a channel.
#include "RemoteTestSupport.h"

#include "board/HeadImage.h"
#include "datamap/DataManager.h"
#include "instrument/DetectorData.h"
#include "remote/ErrorQueue.h"
#include "remote/ErrorReply.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace store_test
{
using Replies = std::vector<std::wstring>;
using Errors = std::vector<int>;

// The replies a line from a source leaves on COM2, and the errors it queued.
inline std::pair<Replies, Errors> Line(const wchar_t* line, int source = COMM_PORT_COM2)
{
    return remote_test::RunLine(line, source, COMM_PORT_COM2);
}

// A head of a family (1 to 5) on a channel as the detector scan leaves it, or none (0).
inline CDetectorData* Fit(int ch, int family)
{
    CDataManager* dm = CDataManager::GetInstance();
    dm->SetDetPresent(ch, family ? 1 : 0);
    dm->SetDetectorType(ch, family);
    dm->SetDetectorData(ch, nullptr);
    if (!family) return nullptr;
    CDetectorData* det =
        CDetectorData::CreateRecord(static_cast<BYTE>(ch), static_cast<BYTE>(family - 1));
    auto image = board::BuildHeadImage(board::DefaultHead(family));
    if (!det->DecodeImage(image.data(), static_cast<UINT>(image.size()))) return nullptr;
    dm->SetDetectorData(ch, det);
    det->TestAndClearDirty();
    return det;
}
} // namespace store_test
