// The screen description, read from memory: any document either loads or is refused
// with the loader's exception.
#include "fuzz/FuzzTarget.h"

#include "datamap/QuorException.h"
#include "ui/shell/XMLReader.h"

namespace
{
int FuzzScreenDescription(const std::uint8_t* data, std::size_t size)
{
    fuzz::Environment();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int channels = 1; channels <= 2; ++channels)
    {
        try
        {
            CXMLReader reader;
            reader.LoadText(text, channels);
        }
        catch (const CQuorException&)
        {
        }
    }
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("screen_description", FuzzScreenDescription)
