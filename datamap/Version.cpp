#include "datamap/Version.h"

#include "datamap/DataManager.h"

CString ComposeIdentity(const CString& model, const CString& serial)
{
    return CString::Formatted(L"%s v%d.%d.%d %s %s", model, kVersionMajor, kVersionMinor,
                              kVersionBuild, CDataManager::FormatBuildDate(), serial);
}
