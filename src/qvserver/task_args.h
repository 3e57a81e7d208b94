// Building a task's argument vector from the parameter texts of the database, so that no
// value from outside (a job card, a data file, a task's returned field) can change which
// program runs or add arguments of its own.
//
// The database's texts are split into arguments first; each argument is then substituted
// on its own, so an inserted value stays inside the argument it was put in. Only an
// argument that is exactly "@OtherJobTokens" or "@PrintDirectorParms" stands for a list:
// it becomes that list's arguments. Inserted values are never scanned again, and
// "@getprofile(...)" is read only in the database's own texts.
#pragma once

#include <string>
#include <vector>

struct TaskArgs {
  std::vector<std::string> args;
  std::string error;  // why the vector cannot be used; empty when it can
};

// Substitutes one text; fromOutside turns off @getprofile. firstInserted tells whether
// the result begins with inserted text.
std::string SubstituteParams(const std::string& text, bool allowGetProfile, bool* firstInserted = nullptr);
// The arguments of a text (the runtime's tokenizer), each substituted.
TaskArgs SubstituteArgs(const std::string& raw, bool allowGetProfile);
// The task parameters with the lists expanded.
TaskArgs BuildTaskArgs(const std::string& rawTaskParms, const std::vector<std::string>& otherJobTokens,
                       const std::vector<std::string>& printDirectorParms);
// The command line for the task runner: program and arguments quoted so that the runner's
// tokenizer gives back exactly this vector; empty with error set when it cannot.
std::string JoinCommandLine(const std::vector<std::string>& argv, std::string& error);
// An argument that must not come from outside: an indirect argument file ("@name") or a
// start-up option naming a file (-aii INI, -all log, -arx response).
bool IsForbiddenOutsideArg(const std::string& arg);
