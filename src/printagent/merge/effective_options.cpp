// The effective options: the active layer rebuilt from the five source layers, at job
// start and whenever a compiled form is loaded.
#include <cstdlib>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/options.h"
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
  if (j.active.buflen > 0 && static_cast<std::size_t>(j.active.buflen) > j.recordbuf.size())
    j.recordbuf.resize(static_cast<std::size_t>(j.active.buflen), '\0');
  if (!IsUnsetText(j.maindatafile) || !IsUnsetText(j.mainpreamblefile)) j.active.quiet = 0;
  j.xoffset = j.active.xoffset;
  j.yoffset = j.active.yoffset;
  return 0;
}
