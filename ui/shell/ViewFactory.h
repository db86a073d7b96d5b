#pragma once
// The view factory's tables: which record types make which child class. A row whose maker
// is null lists a valid type whose class is not built yet; the factory refuses it.
#include "platform/gui/GuiTypes.h"

class CPMView;
class CXMLControl;
class CXMLSoftKey;
class CXMLMenu;
class CXMLPopup;
class PMControl;

// Makes the child of one record in the view: its object, its window and its creation
// steps; the factory fills the interface fields and keeps the child.
using ControlMaker = PMControl* (*)(CPMView& view, const CXMLControl& record, const CRect& rect);
using SoftKeyMaker = PMControl* (*)(CPMView& view, const CXMLSoftKey& record);
using MenuMaker = PMControl* (*)(CPMView& view, const CXMLMenu& record, const CRect& rect);
using PopupMaker = PMControl* (*)(CPMView& view, const CXMLPopup& record, const CRect& rect);

struct ControlClassRow
{
    int type;
    const char* className;
    ControlMaker make;
};
struct SoftKeyClassRow
{
    int type;
    const char* className;
    SoftKeyMaker make;
};
struct MenuClassRow
{
    int type; // -1: every type not listed
    const char* className;
    MenuMaker make;
};
struct PopupClassRow
{
    int type;
    const char* className;
    PopupMaker make;
};

namespace view_factory
{
// The row of a type; null when the table does not list it.
const ControlClassRow* FindControl(int type);
const SoftKeyClassRow* FindSoftKey(int type);
const MenuClassRow* FindMenu(int type); // never null: the plain menu stands for the rest
const PopupClassRow* FindPopup(int type);
// Every valid control type code, in table order.
int ControlTypeCount();
int ControlTypeAt(int index);

// Tests: replace the maker of a listed type; each returns the one it had.
ControlMaker OverrideControlMaker(int type, ControlMaker maker);
SoftKeyMaker OverrideSoftKeyMaker(int type, SoftKeyMaker maker);
MenuMaker OverrideMenuMaker(int type, MenuMaker maker); // -1: the plain menu
PopupMaker OverridePopupMaker(int type, PopupMaker maker);
} // namespace view_factory
