// The print agent's main and job driver. One job per process:
//
//   ProgramMain -> RunJob -> InitJobState            the job state, defaults
//                         -> ReadIniOptions          INI file into the command layer
//                         -> ParseOptionArgs         command line into the command layer
//                         -> BuildEffectiveOptions   the active layer
//                         -> SymSetInit, input set
//                         -> one way of output: PassThroughJob | MergeData |
//                            PrintFirstFormPage | PrintFormWithoutData
//                         -> kept macro call, page count message
//                         -> end of job (always): EndDocument, CloseOutputDestination,
//                            FinishPDFOutput, temporary files, variable scopes, trace
//                            file, FreeJobState
//               -> response file, exit status
#pragma once

#include <string>

// The program's work: runs the job, writes the response file and gives the job's status
// (the common main turns it into the exit code).
int QvMergeMain(int argc, char** argv);
// 0 on success, else a negative message number or status.
int RunJob(int argc, char** argv);
void ShowBanner();
int PrintFormWithoutData();
int PrintFirstFormPage();
int WriteKeptMacroCall();
// The job's last output file is about to be linked (drivers::SetBeforeLastLink): the job's
// answer is given now, when it has gone well so far, so that a task killed from here on
// has printed.
void AnswerBeforeLastLink(const std::string& target, unsigned long long device, unsigned long long inode);
// The message callback of the symbol-set module.
void MergeSymSetMessage(int code, int level, const char* text1, const char* text2);
