// The console's database editor on the headless kit: the first page and Next of a task
// list of 100,000 rows; the save of a 100,000-row JMD beside its load; a new step in the
// middle of a job of 10,000 steps (the later steps' contents move one row each).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "port/kit/headless.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/resources.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

// A console whose one instance has a JMD of the given rows, its task window made.
struct EditorConsole {
  // Writes a chain of files that leads the console to the rows: qvcntrl.ini names install.ini,
  // install.ini names main.ini, and main.ini names jobs.jmd. Each std::ofstream is a temporary
  // destroyed at the end of its statement, so all four files are flushed and closed before AppRun
  // starts the console.
  explicit EditorConsole(const std::string& rows) {
    char tmpl[] = "/tmp/qvbench-jmd-XXXXXX";
    dir = ::mkdtemp(tmpl);
    jmd = dir + "/jobs.jmd";
    std::ofstream(jmd) << "# Vorlane Job Management Database (JMD) file\n" << rows;
    std::ofstream(dir + "/main.ini") << "[Vorlane]\nWindowTitle=Bench\n[Options]\nJMDFileName=" << jmd << "\n";
    std::ofstream(dir + "/install.ini") << "[Configuration]\nmain=" << dir << "/main.ini\n";
    std::ofstream(dir + "/qvcntrl.ini") << "[Vorlane]\nInstall=" << dir << "/install.ini\n";
    ProfileFreeCache();
    ProfileSetFile(dir + "/qvcntrl.ini");
    h = &kit::InstallHeadless();
    kit::AppConfig config = ConsoleAppConfig();
    config.baseName = "qvcntrl-none";
    std::string failure;
    kit::AppRun(config, failure);
  }
  // The directory goes last, after the window, the kit, the profile cache and the log have been
  // shut down, because the INI files and the JMD they were set up with live in it.
  ~EditorConsole() {
    JmdCheckSaved();
    kit::WinDestroy(kit::TaskWindow());
    kit::KitReset();
    ProfileFreeCache();
    LogClose();
    std::filesystem::remove_all(dir);
  }
  std::string dir, jmd;
  kit::Headless* h = nullptr;
};

// Returns n task rows with distinct ids; i = 42 gives "!x T0000042 * prog42 * *". Even ten-digit
// numbers fit the 64-byte line.
std::string Tasks(int n) {
  std::string rows;
  char line[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "!x T%07d * prog%d * *\n", i, i);
    rows += line;
  }
  return rows;
}

// The database is opened before the loop, so its load is not timed; an iteration covers the menu
// command up to a list box holding a full page.
void BM_TaskListFirstPage(benchmark::State& state) {
  EditorConsole console(Tasks(100000));
  JMDEditorOpen();
  for (auto _ : state) {
    console.h->Command(kit::TaskWindow(), kCmdJmdTasks);
    const kit::Window w = EditorWindowGet(EditorKind::kTasks);
    if (kit::ListCount(w, kListBox) != kListPageLines) state.SkipWithError("no full page");
    // Destroyed off the clock, so that the next command has to build the window and its first page
    // again.
    state.PauseTiming();
    kit::WinDestroy(w);
    state.ResumeTiming();
  }
  state.counters["rows"] = 100000;
}
BENCHMARK(BM_TaskListFirstPage)->Unit(benchmark::kMillisecond);

void BM_TaskListNext(benchmark::State& state) {
  EditorConsole console(Tasks(100000));
  console.h->Command(kit::TaskWindow(), kCmdJmdTasks);
  const kit::Window w = EditorWindowGet(EditorKind::kTasks);
  for (auto _ : state) {
    // A disabled Next button means the list has reached its end. Going back to row 0 is untimed,
    // so only forward page steps are measured however many iterations run.
    if (!kit::CtlEnabled(w, kListNext)) {
      state.PauseTiming();
      JMDListShowFrom(w, 0);
      state.ResumeTiming();
    }
    JMDListPage(w, true);
  }
  state.SetItemsProcessed(state.iterations() * kListPageLines);
}
BENCHMARK(BM_TaskListNext)->Unit(benchmark::kMillisecond);

// Four consecutive rows share a job, so 100,000 rows make 25,000 jobs. Row 9, for example, is step
// 9 of JOB00002 on LASER2 with form9.mdf (9 / 4 = 2, 9 % 7 = 2).
std::string MixedRows(int n) {
  std::string rows;
  char line[128];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "!f JOB%05d LASER%d form%d.mdf * 1 T QVMERGE * * C \"step %d\"\n", i / 4, i % 7, i, i);
    rows += line;
  }
  return rows;
}

void BM_EditorLoad(benchmark::State& state) {
  EditorConsole console(MixedRows(100000));
  for (auto _ : state) {
    if (!JMDEditorOpen()) state.SkipWithError("load failed");
    // The close is untimed but needed: it ends this load so that the next JMDEditorOpen starts
    // from a closed editor.
    state.PauseTiming();
    JMDEditorClose();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_EditorLoad)->Unit(benchmark::kMillisecond);

// Nothing is edited between saves, so every iteration writes the same 100,000 rows.
void BM_EditorSave(benchmark::State& state) {
  EditorConsole console(MixedRows(100000));
  JMDEditorOpen();
  JMDEditorSave();  // the first save builds the index the writer walks
  for (auto _ : state)
    if (!JMDEditorSave()) state.SkipWithError("save failed");
  state.SetItemsProcessed(state.iterations() * 100000);
}
// Wall-clock time: the save waits for the disk (fsync).
BENCHMARK(BM_EditorSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// All 10,000 rows belong to the single job BIG, which makes an insertion in its middle move about
// 5,000 later steps.
void BM_InsertStepMidJob(benchmark::State& state) {
  std::string rows;
  for (int i = 0; i < 10000; ++i) rows += "!f BIG LASER1 form" + std::to_string(i) + ".mdf * 1 T QVMERGE * * C *\n";
  EditorConsole console(rows);
  JMDEditorOpen();
  const std::vector<std::int32_t> steps = JmdJobStepRows("BIG");
  // With 10,000 steps this is steps[5000]. It is read once, and every iteration inserts at that
  // same row number.
  const std::int32_t middle = steps[steps.size() / 2];
  for (auto _ : state)
    if (JmdInsertSteps("BIG", middle, 1) == 0) state.SkipWithError("insert failed");
  state.counters["steps_at_start"] = 10000;
}
// Each iteration leaves the job one step longer, so the count is fixed: 20 insertions end at
// 10,020 steps, keeping the job's size nearly constant over the run.
BENCHMARK(BM_InsertStepMidJob)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
