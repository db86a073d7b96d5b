// The store dump: the measurement file's lines sent raw to a remote port.
#include "datamap/DataStore.h"
#include "datamap/MeasurementFile.h"
#include "remote/CommandExecutive.h"

// The last sample is sent after the loop, so one goes out even when first is not below last: 2 to
// 4 sends 2, 3, then 4. The store's lock is not held, so recording can continue during the dump.
void CDataStore::SendRange(unsigned int first, unsigned int last, int port) const
{
    CCommandExecutive* exec = CCommandExecutive::GetInstance();
    for (const std::string& line : CMeasurementFile::HeaderLines(*this))
        exec->SendRaw(line.c_str(), port, FALSE);
    char line[CMeasurementFile::kSampleLineSize];
    for (unsigned int i = first; i < last; ++i)
    {
        CMeasurementFile::FormatSample(line, GetAt(i));
        exec->SendRaw(line, port, FALSE);
    }
    CMeasurementFile::FormatSample(line, GetAt(last));
    exec->SendRaw(line, port, FALSE);
    exec->SendRaw(CMeasurementFile::kEndOfData, port, TRUE);
}
