// The platform errors of files: the operation's message, then 16652 naming the file, then
// 16751 with the system's text for the error number.
#pragma once

#include <string>

#include "lib/core/qvexception.h"

class qvFileIdImpl;

[[noreturn]] void ThrowFileError(qvExFull error, const qvString& userName, int err);
// An error met while writing the hidden temporary file of a save, raised again with the
// temporary's name replaced by the target's in every text (the caller never saw the other);
// an error that names no file gets 16652 naming the target.
[[noreturn]] void ThrowNamingTarget(const qvExFull& error, const qvString& tempName, const qvString& target);
// The Linux path of the id's user name.
std::string MappedName(const qvFileIdImpl& id);
