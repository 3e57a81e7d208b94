// The effective options: the active layer rebuilt from the five source layers, at job
// start and whenever a compiled form is loaded.
#include <cstdlib>
#include <new>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/options.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

// The output location when no option names one: PRTDEV, then QVMERGE, then the INI's
// [Printer] Output.
OptText DefaultOutputLocation() {
  for (const char* name : {"PRTDEV", "QVMERGE"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return std::string(v);
  }
  std::string ini = ProfileGetString("Printer", "Output", "", 100);
  if (ini.empty() || StrEqualNoCase(ini, "(DEFAULT)")) return std::nullopt;
  return ini;
}

}  // namespace

int FreeOptionLayers() {
  JobState& j = Job();
  for (MergeOptions* layer : {&j.command, &j.form, &j.job, &j.mdf, &j.def, &j.active}) FreeOptions(*layer);
  return 0;
}

int BuildEffectiveOptions() {
  JobState& j = Job();
  ResetOptions(j.active);
  for (const MergeOptions* layer : {&j.form, &j.job, &j.command, &j.mdf, &j.def})
    MergeOptionLayer(j.active, *layer);
  if (IsUnsetText(j.active.outloc)) j.active.outloc = DefaultOutputLocation();
  // The record buffer gets room for a record of buflen bytes; its text is left alone,
  // since the form may be starting in the middle of the record it holds (a ^field that
  // opens the form is read again once the form is open).
  if (j.active.buflen > 0 && static_cast<std::size_t>(j.active.buflen) > j.recordbuf.capacity()) {
    try {
      j.recordbuf.reserve(static_cast<std::size_t>(j.active.buflen));
    } catch (const std::bad_alloc&) {
      MsgReport(-4);
      return -4;
    }
  }
  if (!IsUnsetText(j.maindatafile) || !IsUnsetText(j.mainpreamblefile)) j.active.quiet = 0;
  j.xoffset = j.active.xoffset;
  j.yoffset = j.active.yoffset;
  return 0;
}
