// A console with a JMD of the test's rows as the current instance's database, and the
// helpers to open the editor's windows and read their lists.
#pragma once

#include <cstdio>
#include <memory>

#include "qvserver/qvcntrl/jmd_list.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/tests/console_fixture.h"
#include "runtime/strutil.h"

class JmdTest : public ConsoleTest {
 protected:
  // The JMD the fixture's instance names.
  void WriteJmd(const std::string& rows) { Write("jmd.ini", "# Vorlane Job Management Database (JMD) file\n" + rows); }
  static std::string Step(const std::string& job, const std::string& task, const std::string& printer = "*") {
    return "!f " + job + " " + printer + " " + job + ".mdf * 1 T " + task + " * * C *\n";
  }
  static std::string Numbered(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return buffer;
  }
  // The list window of the kind, opened from its menu command and focused.
  kit::Window OpenList(int command, EditorKind kind) {
    h->Command(task, command);
    const kit::Window w = EditorWindowGet(kind);
    EXPECT_NE(w, kit::kNoWindow);
    h->Focus(w);
    return w;
  }
  // The job window of the job named on line of the jobs list.
  kit::Window OpenJob(kit::Window jobs, int line) {
    h->Select(jobs, kListBox, line, true);
    const kit::Window w = EditorWindowGet(EditorKind::kJobSteps);
    EXPECT_NE(w, kit::kNoWindow);
    h->Focus(w);
    return w;
  }
  // The first blank-separated word of each line (the key, or a step's task id); "" for the
  // blank line.
  static std::vector<std::string> Keys(kit::Window w) {
    std::vector<std::string> out;
    for (std::string line : kit::ListLines(w, kListBox)) {
      StrTrim(line);
      out.push_back(line.substr(0, line.find(' ')));
    }
    return out;
  }
  static std::string Run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    char buffer[4096];
    for (std::size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p.get())) > 0;) out.append(buffer, n);
    return out;
  }
  // An independent reading of a saved JMD: "job task" of each step line, in file order.
  static std::string StepsOf(const std::string& file) {
    return Run("awk '$1 == \"!f\" { print $2, $8 }' " + file);
  }
  void Save() { h->Command(task, kCmdSave); }

  kit::Window task = kit::kNoWindow;
};
