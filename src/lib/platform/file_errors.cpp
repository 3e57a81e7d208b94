// Platform errors of files with the file's name and the system's text.
#include "lib/platform/file_errors.h"

#include <cstring>

#include "lib/core/qvformat.h"

namespace {

// One function adds the file name and system text to an error; the other rebuilds an error item by
// item under another file name, using kFileName to notice whether an item already names a file.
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

void ThrowNamingTarget(const qvExFull& error, const qvString& tempName, const qvString& target) {
  qvExFull named;
  int namesFile = 0;
  for (uint32_t i = 0; i < error.Count(); ++i) {
    const qvExErrItem& item = error[i];
    namesFile |= item.ResId() == kFileName;
    if (!item.Resolved() || tempName.IsEmpty()) {
      named.Insert(item.Resolved() ? qvExFull(item.ResId(), item.Text()) : qvExFull(item.ResId()), 1);
      continue;
    }
    qvString text = item.Text();
    // The search resumes after the inserted text, so a target containing tempName isn't matched
    // again: replacing a.tmp with dir/a.tmp in "open a.tmp" hits at 5 and resumes at 14.
    for (uint32_t at = 0; text.FindCase(tempName, at, at); at += target.Length()) text.Replace(target, at, tempName.Length());
    named.Insert(qvExFull(item.ResId(), text), 1);
  }
  if (!namesFile) named.Insert(qvExFull(qvFormat(kFileName) << target), 1);
  named.WasReported(error.WasReported());
  throw named;
}
