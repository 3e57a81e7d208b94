// The platform errors of files: the operation's message, then 16652 naming the file, then
// 16751 with the system's text for the error number.
#pragma once

#include <string>

#include "lib/core/qvexception.h"

class qvFileIdImpl;

[[noreturn]] void ThrowFileError(qvExFull error, const qvString& userName, int err);
// The Linux path of the id's user name.
std::string MappedName(const qvFileIdImpl& id);
