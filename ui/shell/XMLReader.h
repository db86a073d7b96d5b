#pragma once
// Reads the screen description once into colour schemes and view records.
#include "platform/text/CString.h"
#include "ui/shell/XMLRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::xml
{
class Node;
}

class CXMLReader
{
public:
    CXMLReader();
    ~CXMLReader();
    CXMLReader(const CXMLReader&) = delete;
    CXMLReader& operator=(const CXMLReader&) = delete;

    // Reads the whole file; throws CQuorException on every failure.
    void LoadXML(CString path);
    // As LoadXML, with the channel mask given (tests, and LoadXML itself).
    void LoadXML(CString path, int analogChan);
    void LoadText(const std::string& text, int analogChan, const CString& path = L"");

    const std::vector<std::unique_ptr<CXMLView>>& GetViews() const { return m_views; }
    const CColorSchemes& GetSchemes() const { return m_schemes; }

    // The first 8 bytes of the name in the system code page, character 0 lowest.
    static std::uint64_t MakeNameKey(const CString& name);
    static int BStrToControlType(const CString& text);
    static int BStrToColorIndex(const CString& text);
    static unsigned int BStrToMsgCode(const CString& text);
    // Signed decimal as the device's _wtol reads it: no digits give 0.
    static int ToNumber(const CString& text);

private:
    void ParseColors(const platform::xml::Node& node);
    void ParseTree(const platform::xml::Node& node, int analogChan);
    void ApplyLeaf(std::uint64_t key, const CString& name, const platform::xml::Node& node);
    static CString GetAttribute(const platform::xml::Node& node, const wchar_t* name);

    std::vector<std::unique_ptr<CXMLView>> m_views;
    COLORREF m_colors[kSchemeColors] = {};
    CColorSchemes m_schemes;
    CXMLView* m_view = nullptr;
    CXMLControl* m_control = nullptr;
    CXMLMenu* m_menu = nullptr;
    CKeyCommand* m_keyCommand = nullptr;
    CXMLSoftKey* m_softKey = nullptr;
    CXMLPopup* m_popup = nullptr;
    CString m_schemeName;
};
