// Platform errors of files with the file's name and the system's text.
#include "lib/platform/file_errors.h"

#include <cstring>

#include "lib/core/qvformat.h"

namespace {

constexpr uint16_t kFileName = 16652;
constexpr uint16_t kSystemText = 16751;

}  // namespace

void ThrowFileError(qvExFull error, const qvString& userName, int err) {
  error.Insert(qvExFull(qvFormat(kFileName) << userName), 1);
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);
  if (err && text && *text) error.Insert(qvExFull(qvFormat(kSystemText) << text), 1);
  throw error;
}
