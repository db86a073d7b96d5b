#pragma once
// Searches within a command line's short texts: a plain loop, cheaper than the
// library's vector search at a few characters.
#include <cstddef>
#include <string_view>

inline size_t FindInLine(std::wstring_view text, wchar_t c, size_t from = 0)
{
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == c) return i;
    return std::wstring_view::npos;
}
