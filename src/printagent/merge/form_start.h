// Form start: making a compiled form current. The sequence (StartForm):
//
//   end the previous printer document -> load the form -> check the multi-part rules ->
//   send the document prologue -> storage set-up -> fonts -> page overlays as printer
//   macros -> data field count and the group variables -> pending trays and duplex ->
//   begin the first page
//
// The form ends when the next one starts (the printer document is ended first) or with
// the job. Also here: the form's preamble (a document variable read as data), the PDF
// form markers and the name lists of the forms whose fonts are in the printer.
#pragma once

#include <string>
#include <vector>

#include "printagent/merge/options.h"

// Starts form name ("mdf" is added when it has no extension); pageName, when given, names
// the first page; subform is set while a subform is being placed (no page is begun, and
// fonts of forms already started are not sent again). 0, 6 (the first page was not
// begun) or a negative status.
int StartForm(const char* name, const char* pageName, int subform);
// 0 when a form is open; else starts the job's form (mdfname); -9 when none is named
// (message -9 only when report is set).
int EnsureFormStarted(const char* pageName, int report);
// Pushes the form's "QVPREAMBLE" (else "QVPREAMBLE_1") document variable as a data input
// named "QVPREAMBLE"; 0 when the form has neither.
int RunFormPreamble();
// Loads every page's fields and counts those whose name does not start with "$".
int CountDataFields();
// With AUTFLD above 0: the GROUP variables G_<page> and <field>!FldUsed,
// <field>!FldNotAvail that select a page and a field by in-line commands. 0 or -4.
int MakeFieldGroupVars();
// Sets the GROUP variable when its value differs (message -426 while eventtrace < 40).
int SetGroupVarIfChanged(const std::string& name, const std::string& value);
// Decodes the layer's pending input tray, output tray and duplex settings and clears
// their marks. 0 or the first decoder error.
int ApplyPendingTrayAndDuplex(MergeOptions& layer);
// Output language 98: the "![FORM]" marker and the resources of a new form, or for a subform the
// "![SUBF]" marker in the enclosing form's resources. 0, -18 or -99.
int StartPdfFormMarker(int subform);
// A name list: names compared without regard to case.
void NameListAdd(std::vector<std::string>& list, const std::string& name);
bool NameListFind(const std::vector<std::string>& list, const std::string& name);
// Empties the list, deleting each named file first when asked.
void FreeNameList(std::vector<std::string>& list, bool deleteFiles);
