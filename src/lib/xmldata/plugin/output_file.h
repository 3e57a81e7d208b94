// The output of the run to a file: the translation goes to a temporary file made in the
// output's own directory, which is flushed to disk and renamed over the output only when
// the translation is complete. Readers see the old file or the new one, never a part; a
// run that fails leaves the old file as it was and no temporary file behind.
#pragma once

#include <functional>

#include "lib/core/qvstring.h"
#include "lib/platform/stream_file.h"

using qvXMLTranslateTo = std::function<void(qvStreamFile& out)>;

// A read-only output raises 16647 naming it, before anything is written; a file that
// cannot be made or written raises 16585 or 16648 with the system's reason. Errors of
// translate pass on after the temporary file is gone.
void qvXMLWriteOutputFile(const qvString& name, const qvXMLTranslateTo& translate);

// The translation written to the process's standard output, as a binary stream.
void qvXMLWriteStandardOutput(const qvXMLTranslateTo& translate);
