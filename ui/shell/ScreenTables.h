#pragma once
// The screen description's name tables: colour tags, control type names, command tags.
#include <cstdint>

struct ColorTag
{
    const wchar_t* tag; // matched on its first 8 characters
    int index;
};
struct TypeName
{
    const wchar_t* name; // matched in full, upper case
    int code;
};
struct CommandTag
{
    const wchar_t* tag;
    unsigned int code;
};

extern const ColorTag kColorTags[17];
extern const TypeName kTypeNames[104];
extern const CommandTag kCommandTags[26];
