#pragma once
// The data map's keys: one row per key with its maps, value type and initial value.
// The data manager builds its three maps from this table and nothing else.
#include "datamap/ElementObject.h"

#include <span>

enum : unsigned
{
    kMapA = 1,
    kMapB = 2,
    kMapC = 4,
    kMapAB = kMapA | kMapB,
};

struct SDataKey
{
    const wchar_t* key;
    unsigned maps; // kMapA, kMapB, kMapC bits
    EElementType type;
    double initialA;     // initial value in map A, or in map C
    double initialB;     // initial value in map B
    const wchar_t* text; // initial value of a string element
};

std::span<const SDataKey> DataKeyTable();
