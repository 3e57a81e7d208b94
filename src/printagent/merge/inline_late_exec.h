// Late execution of data values: a field value that begins with an in-line control
// command (in-line commands on) queues that command for the deferred-command runner and
// keeps only the text behind it, after the pending field has been output. So a data line
// "\fieldNAME.rest" moves to field NAME and gives "rest" to it.
#pragma once

#include <string>

#include "printagent/drivers/driver_services.h"

// 0 when a command was queued (rest receives what followed it, possibly the empty text;
// it may be value itself); -99 when nothing was done, rest as it was; the error of the
// substitution or of the pending field's output. The value is read, not copied, where
// in-line commands are off or it is empty, as most data records are.
int LateExecDataValue(const std::string& value, std::string& rest);
