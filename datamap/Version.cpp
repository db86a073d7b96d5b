#include "datamap/Version.h"

#include "datamap/DataManager.h"

// The one place that reads the compiler's build date and time.
const char* BuildDateText() { return __DATE__; }
const char* BuildTimeText() { return __TIME__; }

CString ComposeIdentity(const CString& model, const CString& serial)
{
    return CString::Formatted(L"%s v%d.%d.%d %s %s", model, kVersionMajor, kVersionMinor,
                              kVersionBuild, CDataManager::FormatBuildDate(), serial);
}
