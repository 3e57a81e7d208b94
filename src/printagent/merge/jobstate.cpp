/*
 * Defines the job record and takes it from cleared to ready and back. InitJobState overwrites the
 * record before it sets start values, option layers, date and time, then variable scopes and
 * in-line text structures; a nonzero status from either of these last two is returned.
 * FreeJobState releases layers and structures first and clears the record after them.
 */
#include "printagent/merge/jobstate.h"

#include "printagent/merge/attribute_runs.h"
#include "printagent/render/dates.h"
#include "printagent/merge/field_sequences.h"
#include "printagent/merge/form_start.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/input_symset.h"
#include "printagent/merge/job_failure.h"
#include "printagent/merge/kept_fields.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/merge/variables.h"
#include "runtime/strutil.h"
#include "runtime/symset.h"

JobState g_jobState;

// Kept outside JobState, so clearing the record cannot take it back to a number already used.
uint64_t g_symbolSetEpoch = 0;

void NewSymbolSetEpoch() { ++g_symbolSetEpoch; }

int CreateJobStructures() {
  ResetInlineTextState();
  // Runs in list order and stops at the first nonzero status, leaving the later structures
  // uncreated.
  for (int (*create)() :
       {CreateTabStructures, CreateFormatStructures, CreateIndentStructures, CreateUnderlineStructures,
        CreateColourStructures, CreateSubSuperStructures, CreateFontStructures, CreateSymSetStructures})
    if (int r = create(); r != 0) return r;
  return 0;
}

int InitJobState() {
  JobState& j = g_jobState;
  j = JobState{};
  NewSymbolSetEpoch();
  ResetJobFailure();
  // Field tables are kept within one job only.
  ForgetKeptFields();
  j.printedpagenum = -1;
  j.SecurityLevel = kDefaultSecurityLevel;
  j.binaryOutput = 1;
  j.bEnableHatJob = 1;
  j.JustInTimeMacros = 1;
  j.JustInTimeFonts = 1;
  j.UnicodeWindowsPrinting = 1;
  j.AutoFontSymbolSet = 1;
  j.UTF8TextConvert = 1;
  j.IniSymSet = 2;
  j.AllowFieldGlobalFlagData = 1;
  j.AllowFieldGlobalEvents = 1;
  j.inputsymset = -1;
  j.pageSequenceState = -1;

  FreeOptionLayers();
  // These four layers are only reset; the default values go into def alone.
  for (MergeOptions* layer : {&j.command, &j.form, &j.job, &j.mdf}) ResetOptions(*layer);
  SetDefaultOptions(j.def);

  j.today = GetTodayDate();
  j.now = GetTimeNow();
  if (int r = InitVarScopes(); r != 0) return r;
  return CreateJobStructures();
}

int FreeJobState() {
  JobState& j = g_jobState;
  for (OptText* t : {&j.deferredText, &j.mdfname, &j.maindatafile, &j.mainpreamblefile, &j.maindatapath,
                     &j.copySpoolName, &j.endjobcommand, &j.macroStateText, &j.startjob})
    t->reset();
  j.recordbuf = std::string{};
  j.imageList.clear();

  FreeOptionLayers();
  FreeFieldSequences();

  FreeTabStructures();
  FreeSavedPositions();
  FreeFontStructures();
  FreeSubSuperStructures();
  FreeUnderlineStructures();
  FreeIndentStructures();
  FreeFormatStructures();
  FreeSymSetStructures();
  FreeColourStructures();

  j.fetchedFiles = LocalCopies{};
  j.convertedForms = LocalCopies{};
  j.xml = XmlOptions{};
  FreeNameList(j.startedForms, false);

  // Both values must be taken out before the assignment below, which would set the count to 0 and
  // empty the name.
  const int pages = j.numpagesprinted;
  OptText outputFileName = std::move(j.OutputFileName);
  j = JobState{};
  j.numpagesprinted = pages;
  j.OutputFileName = std::move(outputFileName);

  SymSetTerm();
  // Comes after SymSetTerm, so answers remembered under the old number no longer match.
  NewSymbolSetEpoch();
  return 0;
}
