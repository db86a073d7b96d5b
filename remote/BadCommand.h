#pragma once
// Answers every keyword that names no command: error 116, and a one-blank reply
// for a query so that a host waiting for an answer still gets a line.
#include "remote/Command.h"

class CBadCommand : public CCommand
{
public:
    void ExecuteCommand(CRawCommand* raw) override;
};
