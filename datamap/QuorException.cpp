/*
 * Builds the exception's text from its three parts and tests file paths by their attributes.
 */
#include "datamap/QuorException.h"

#include "platform/fs/FileSystem.h"

#include <utility>

CQuorException::CQuorException(CString className, CString functionName, CString message)
    : m_message(std::move(message)), m_className(std::move(className)),
      m_functionName(std::move(functionName))
{
}

CString CQuorException::GetErrorMessage() const
{
    // A failed element mutex reads "CElementObject::Constructor threw CreateMutex Failed!".
    return m_className + L"::" + m_functionName + L" threw " + m_message;
}

bool FileExists(CString path)
{
    const DWORD attributes = GetFileAttributesW(path.GetString());
    constexpr DWORD kFileBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the mask, so it is ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kFileBits) != 0;
}
