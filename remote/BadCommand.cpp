/*
 * The error is reported before a query gets its blank reply.
 */
#include "remote/BadCommand.h"

#include "remote/ErrorReply.h"

void CBadCommand::ExecuteCommand(CRawCommand* raw)
{
    ReportError(ERR_SYNTAX);
    if (raw->IsQuery()) Reply(raw, CString(L" "));
}
