#pragma once
// The keyword registration list: every command class with its keyword forms.
// A class that is not built yet has no factory; its keywords answer through the
// bad command.
#include <cstddef>

class CCommand;

struct CommandClassEntry
{
    const wchar_t* className;
    CCommand* (*create)();
    const wchar_t* forms[2]; // second form null when there is one
};

template <class T> CCommand* MakeCommand()
{
    return new T;
}

const CommandClassEntry* GetKeywordTable(std::size_t& count);
