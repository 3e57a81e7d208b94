/*
 * Supplies the computed and the special-character variables of GLOBAL. DefineSystemVars registers
 * the computed names with empty values, and SysVarValue works out the real value from the job
 * state and the form steps whenever it is called. The value is built in a local string that
 * reaches the caller only on success, so a -99 leaves the caller's string as it was.
 */
#include "printagent/merge/system_vars.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/variables.h"
#include "runtime/pathutil.h"
#include "runtime/symset.h"

namespace {

constexpr int kDateLayouts = 28;
constexpr int kTimeLayouts = 8;
constexpr std::size_t kMaxFFile = 128;

struct Special {
  const char* name;
  const char* value;
};
constexpr Special kSpecials[] = {{"tb", "\t"}, {"sm", ";"}, {"lf", "\n"}, {"cr", "\r"}, {"qu", "\""}, {"at", "@"}};

// The in-line prefix character is doubled so that the value prints as text.
void DoubleInlinePrefix(std::string& value) {
  // With "^" as the prefix, "a^b" becomes "a^^b". Whole characters are copied, so a byte inside a
  // multi-byte character that happens to equal the prefix is not doubled.
  const MergeOptions& a = Job().active;
  if (a.ITCReformat != 1 || a.ITCPrefixChar == 0) return;
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    std::size_t len = a.fieldsymbolset >= 0 ? SymSetNextChar(std::string_view(value).substr(i), a.fieldsymbolset) : 1;
    if (len == 0) len = 1;
    out.append(value, i, len);
    if (len == 1 && value[i] == a.ITCPrefixChar) out.push_back(a.ITCPrefixChar);
    i += len;
  }
  value = std::move(out);
}

std::string Dec(long n) { return std::to_string(n); }

}  // namespace

int DefineSystemVars() {
  // The date gets a name for layout 0 and the time does not: 2 + 28 + 7 + 12 computed names and 6
  // special characters make 55 variables.
  std::vector<std::string> names = {"$DATE", "$TIME"};
  for (int n = 0; n < kDateLayouts; ++n) names.push_back("$DATE" + std::to_string(n));
  for (int n = 1; n < kTimeLayouts; ++n) names.push_back("$TIME" + std::to_string(n));
  for (const char* n : {"$PAGE", "$FILE", "$FFILE", "$FIELDX", "$FIELDY", "$CURRENTX", "$CURRENTY", "$DUPLEXSURFACE",
                        "$PRINTABLELEFTX", "$PRINTABLETOPY", "$PRINTABLERIGHTX", "$PRINTABLEBOTTOMY"})
    names.emplace_back(n);
  std::vector<NamedValue> vars;
  vars.reserve(names.size() + std::size(kSpecials));
  for (const std::string& n : names) vars.push_back({n, ""});
  for (const Special& s : kSpecials) vars.push_back({s.name, s.value});
  return SetGlobalVars(vars);
}

int SysVarValue(const std::string& name, std::string& value) {
  JobState& j = Job();
  FormStepTable& steps = FormSteps();
  std::string v;
  const std::string head = name.substr(0, 5);
  if (head == "$DATE" || head == "$TIME") {
    const bool date = head == "$DATE";
    const std::string rest = name.substr(5);
    int layout = date ? j.active.date : j.active.time;
    if (!rest.empty()) {
      char* end = nullptr;
      layout = static_cast<int>(std::strtol(rest.c_str(), &end, 10));
      // The number must reach to the end of the name: "$DATE3" gives layout 3, while "$DATEX"
      // stops at the "X" and is refused.
      if (*end != '\0') return -99;
    }
    // The active layout passes the same range check as a numbered one: 0 to 27 for dates, 0 to 7
    // for times.
    if (layout < 0 || layout >= (date ? kDateLayouts : kTimeLayouts)) return -99;
    if ((date ? steps.FormatDateByNumber(layout, v) : steps.FormatTimeByNumber(layout, v)) != 0) return -99;
  } else if (name == "$PAGE") {
    v = Dec(j.printedpagenum);
  } else if (name == "$FILE") {
    v = IsUnsetText(j.maindatafile) ? "" : PathGetBaseName(*j.maindatafile);
  } else if (name == "$FFILE") {
    v = IsUnsetText(j.maindatapath) ? "" : j.maindatapath->substr(0, kMaxFFile);
  } else if (name == "$FIELDX" || name == "$FIELDY") {
    const CurrentFieldInfo f = steps.CurrentField();
    if (!f.exists) {
      v = "0";
    } else {
      long l = 0, t = 0, r = 0, b = 0;
      if (steps.GetPrintableArea(l, t, r, b) != 0) return -99;
      // The left or top edge of the printable area is added to the field's own coordinate: l = 50
      // and f.x = 200 give "250".
      v = Dec(name == "$FIELDX" ? l + f.x : t + f.y);
    }
  } else if (name == "$CURRENTX" || name == "$CURRENTY") {
    long l = 0, t = 0, r = 0, b = 0, x = 0, y = 0;
    if (steps.GetPrintableArea(l, t, r, b) != 0 || steps.GetCurrentPositionDots(x, y) != 0) return -99;
    v = Dec(name == "$CURRENTX" ? l + x : t + y);
  } else if (name == "$DUPLEXSURFACE") {
    // An odd count is a front side: 1 gives DUPLEXFRONT, 2 gives DUPLEXBACK.
    v = j.duplexmode < 1 ? "SIMPLEX" : (j.numdpxpagesprinted % 2 == 1 ? "DUPLEXFRONT" : "DUPLEXBACK");
  } else if (name == "$PRINTABLELEFTX" || name == "$PRINTABLETOPY" || name == "$PRINTABLERIGHTX" ||
             name == "$PRINTABLEBOTTOMY") {
    long l = 0, t = 0, r = 0, b = 0;
    if (steps.GetPrintableArea(l, t, r, b) != 0) return -99;
    v = Dec(name == "$PRINTABLELEFTX" ? l : name == "$PRINTABLETOPY" ? t : name == "$PRINTABLERIGHTX" ? r : b);
  } else {
    return -99;
  }
  // Done last, so that a prefix character in a file name or a formatted date is doubled as well.
  DoubleInlinePrefix(v);
  value = std::move(v);
  return 0;
}
