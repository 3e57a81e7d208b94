// The steps of a job: the job-step rows of its name in row order. Their order is changed
// by moving row contents, never by renumbering rows, since the index keeps equal names in
// row order.
#include <cstdio>

#include "jobdb/gdb_query.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_rows.h"

JMDJobStep JmdStepInit(const std::string& jobName) {
  JMDJobStep s{};
  s.Deleted = 'F';
  std::snprintf(s.FormName, sizeof s.FormName, "%s", jobName.c_str());
  return s;
}

std::vector<std::int32_t> JmdJobStepRows(const std::string& jobName) {
  std::vector<std::int32_t> rows;
  GDBQuery* q = JMDQueryKind(static_cast<int>(EditorKind::kJobSteps), jobName);
  if (!q) return rows;
  for (std::int32_t n = JMDStepNext(q, jobName); n != 0; n = JMDStepNext(q, jobName)) rows.push_back(n);
  GDBQueryStop(q);
  return rows;
}

std::int32_t JmdInsertSteps(const std::string& jobName, std::int32_t before, int count) {
  JMDTables* jmd = JMDEditorTables();
  if (!jmd || count <= 0) return 0;
  GDBTable* steps = jmd->table[kJMDJobSteps];
  const JMDJobStep blank = JmdStepInit(jobName);
  std::int32_t first = 0;
  for (int i = 0; i < count; ++i) {
    const std::int32_t n = GDBRowAdd(steps, &blank, kGDBAppend);
    if (n == 0) return 0;
    if (i == 0) first = n;
  }
  if (before == 0) return first;
  const std::vector<std::int32_t> rows = JmdJobStepRows(jobName);
  std::size_t at = 0;
  while (at < rows.size() && rows[at] != before) ++at;
  if (at == rows.size()) return 0;
  JMDJobStep row{};
  for (std::size_t i = rows.size() - 1; i >= at + static_cast<std::size_t>(count); --i) {
    if (!GDBRowGet(steps, rows[i - static_cast<std::size_t>(count)], &row) || !GDBRowUpdate(steps, rows[i], &row)) return 0;
  }
  for (std::size_t i = at; i < at + static_cast<std::size_t>(count); ++i)
    if (!GDBRowUpdate(steps, rows[i], &blank)) return 0;
  return before;
}
