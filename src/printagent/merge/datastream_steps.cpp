#include "printagent/merge/datastream_steps.h"

#include "printagent/merge/field_sequences.h"
#include "printagent/merge/form_docvars.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/form_start.h"
#include "printagent/merge/format_stack.h"
#include "printagent/merge/inline_attributes.h"
#include "printagent/merge/inline_fonts.h"
#include "printagent/merge/inline_late_exec.h"
#include "printagent/merge/inline_position.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/not_built.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/recorder.h"
#include "printagent/merge/tab_stops.h"
#include "printagent/render/dates.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_row.h"

namespace {

bool FormOpen() { return static_cast<bool>(Job().formstream); }
int PageCount() { return static_cast<int>(Job().formpages.size()); }

// Steps whose modules come with later work: each names itself.
int NoPageOptions(const char*, const char*) { return ReportNotBuilt("Page options"); }
int NoPageCommand(int, const char*, int) { return ReportNotBuilt("The page command"); }
int NoSubform(int, const char*) { return ReportNotBuilt("Subform placement"); }
int NoPageStart(int, int, int, int) { return ReportNotBuilt("The page start"); }
int NoFax(const char*) { return ReportNotBuilt("Fax commands"); }

// ^graph: the text names a graphic (file, type word, resolution), printed at the current
// position in colour 0. The readers open files only inside the trusted directories. The
// reader's result goes back (0: nothing printed; negative: the graphic could not be
// printed, which fails the job); a text that does not parse is 1, so the data line stays
// with the field.
int PrintGraph(const char* argument) {
  GraphicSpec spec;
  if (int parsed = ParseGraphicSpec(argument != nullptr ? argument : "", spec); parsed != 1)
    return parsed < 0 ? parsed : 1;
  SelectColour(0);
  return PrintGraphicFile(&spec);
}

// The job's date and time, taken once at job start, in a numbered layout; -99 for a
// layout outside the table. Layouts 24 to 26 are valid and write nothing.
int JobDateByNumber(int layout, std::string& out) {
  if (!IsValidDateFormat(layout)) return -99;
  FormatDateByNumber(Job().today, out, layout);
  return 0;
}
int JobTimeByNumber(int layout, std::string& out) {
  return FormatTimeByNumber(Job().now, out, layout) ? 0 : -99;
}

}  // namespace

namespace {

// Constant, so that the table in use is in place before any code runs and its accessor
// needs no first-use check: the merge calls through it several times a field.
constexpr FormStepTable MakeDefaultFormSteps() {
  FormStepTable t{};
  t.StartForm = StartForm;
  t.EnsureFormStarted = EnsureFormStarted;
  t.NextFormPage = NextFormPage;
  t.FormIsOpen = FormOpen;
  t.FormPageCount = PageCount;
  t.SelectField = SelectField;
  t.OverflowToNextPage = OverflowToNextPage;
  t.FieldLineFits = FieldLineFits;
  t.UpdateFieldYOffset = UpdateFieldYOffset;
  t.EnsureFormFileOpen = EnsureFormFileOpen;
  t.RunFormPreamble = RunFormPreamble;
  t.CloseFormForDocVars = CloseFormForDocVars;
  t.GetDocVar = GetDocVar;
  t.PageBindingMark = PageBindingMark;
  t.CurrentField = CurrentFieldOfPage;
  t.CurrentFieldUnnamed = CurrentFieldOfPageUnnamed;
  t.SelectFieldNumber = SelectFieldNumber;
  t.RecordDataLine = RecordDataLine;
  t.FileCommand = FileCommand;
  t.FieldSeqCommand = FieldSeqCommand;
  t.ParsePageOptions = NoPageOptions;
  t.DoPageCommand = NoPageCommand;
  t.PlaceSubform = NoSubform;
  t.EmitPageStart = NoPageStart;
  t.SetPositionFromField = SetPositionFromField;
  t.MoveToCurrentPosition = MoveToCurrentPosition;
  t.PositionCommand = PositionCommand;
  t.HatTabStop = HatTabStop;
  t.GetCurrentPositionDots = GetCurrentPositionDots;
  t.GetPrintableArea = GetPrintableArea;
  t.PrintGraph = PrintGraph;
  t.LateExecDataValue = LateExecDataValue;
  t.ResetITCFormatting = ResetITCFormatting;
  t.ResetFieldITCState = ResetFieldITCFormat;
  t.PopITCFonts = PopITCFonts;
  t.AddFaxCommand = NoFax;
  t.FormatDateByNumber = JobDateByNumber;
  t.FormatTimeByNumber = JobTimeByNumber;
  return t;
}

}  // namespace

constinit FormStepTable g_formSteps = MakeDefaultFormSteps();

FormStepTable DefaultFormSteps() { return MakeDefaultFormSteps(); }

