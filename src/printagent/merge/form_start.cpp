/*
 * Makes a named form the job's current one and writes what the output needs before its first page.
 * StartForm drives the work: LoadMdf fills the pages, fonts and active options in Job(), and the
 * later steps for fonts, overlays, field counts and group variables read them from there, so none
 * can move ahead of the load. In the set-up steps a negative status is passed up at once, and
 * output already written stays written. The startedForms list carries over between calls: a
 * top-level form empties it, while a subform consults it to see whether its fonts went out
 * already.
 */
#include "printagent/merge/form_start.h"

#include <cctype>
#include <string>

#include "port/file.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/form_loader.h"
#include "printagent/merge/form_sections.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/page_flow.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/substitute_vars.h"
#include "printagent/merge/variables.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

constexpr uint32_t kFlagPJLLanguage = 0x2000;  // flash handled by the prologue; PJL language switch
constexpr uint32_t kFlagEndSetup = 0x400;
constexpr uint32_t kFlagPSStoredForms = 0x4000;

// Zero and negative values both count as off.
bool On(int option) { return option > 0; }

// Languages that keep page overlays as printer macros (PostScript only with stored forms).
bool SupportsOverlayMacros(int language, uint32_t flags) {
  // These three are refused whatever the flags say; the flags matter only for PostScript.
  if (language == 6 || language == 20 || language == 91) return false;
  return language != kLangPostScript || (flags & kFlagPSStoredForms) != 0;
}

// The field's name in the pool ("" for none), not copied.
const char* FieldNameText(const FormField& f) {
  // Never null, so callers may test the first character without a check.
  const char* n = f.nameId > 0 ? StrPoolGet(f.nameId) : nullptr;
  return n != nullptr ? n : "";
}

std::string FieldName(const FormField& f) { return FieldNameText(f); }

// Downloads the fonts the form marks (flag bit 0), or all of them with downloadfonts;
// a form whose fonts this job sent already (listed) only marks them as present.
int SendFonts(bool listed, bool scalable) {
  JobState& j = Job();
  const std::vector<FontDef>& fonts = scalable ? j.scalableFonts : j.regularFonts;
  const bool all = On(j.active.downloadfonts);
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    // The choice also applies to a listed form: with downloadfonts 0, a font with flags 3 is sent
    // or marked, and one with flags 2 is neither.
    if (!all && (fonts[i].flags & 1) == 0) continue;
    const int font = static_cast<int>(i);
    if (listed) {
      MarkFontDownloaded(font, scalable);
      continue;
    }
    // Stops at the first failing font. StartFonts then returns before it lists the form, so the
    // form does not count as sent.
    const int r = scalable ? DownloadScalableFont(font) : DownloadFont(font);
    if (r < 0) return r;
  }
  return 0;
}

// The list is keyed on the file name as StartForm completed it, path included, so the same form
// reached by two different paths counts as two forms.
int StartFonts(const std::string& form, int subform) {
  JobState& j = Job();
  bool listed = false;
  if (subform) listed = NameListFind(j.startedForms, form);
  else FreeNameList(j.startedForms, false);
  const bool jit = j.JustInTimeFonts != 0;
  // Opened only when fonts will really be written; PSEndGlobalDict below closes it under the same
  // condition.
  if (jit && !listed) PSBeginGlobalDict(1);
  if (int r = SendFonts(listed, false); r < 0) return r;
  if (jit) {
    // Scalable fonts follow when a text first needs them.
    if (!listed) {
      PSEndGlobalDict(1);
      NameListAdd(j.startedForms, form);
    }
    return 0;
  }
  if (!j.scalableFonts.empty())
    if (int r = SendFonts(listed, true); r < 0) return r;
  // Listed only after both kinds of font went through, since a listed form has its fonts marked as
  // present without sending them.
  if (!listed) NameListAdd(j.startedForms, form);
  return 0;
}

// Gives consecutive macro numbers to the pages: macronum 10 with three pages yields 10, 11 and 12.
// A negative macronum, or a language without overlay macros, leaves the pages at -1.
int PrepareOverlays() {
  JobState& j = Job();
  const MergeOptions& a = j.active;
  int macro = a.macronum;
  for (std::size_t p = 0; p < j.formpages.size(); ++p) {
    FormPage& page = j.formpages[p];
    if (j.OutputLanguage == kLangTEC && a.macrotype != 'R') {
      page.macro = -1;
      break;
    }
    if (macro >= 0 && SupportsOverlayMacros(j.OutputLanguage, j.deviceFlags)) {
      if (int r = PrepareFormMacro(macro, static_cast<int>(p), a.downloadmacros <= 0, a.macrotype,
                                   a.keepmacroflag, true);
          r < 0)
        return r;
      ++macro;  // the overlay step recorded (or deferred) the page's macro number
    } else {
      page.macro = -1;
    }
  }
  return 0;
}

int WriteText(const std::string& text) { return WriteOutput(text.data(), text.size()) < 0 ? -99 : 0; }

}  // namespace

int StartForm(const char* name, const char* pageName, int subform) {
  JobState& j = Job();
  std::string file = name != nullptr ? name : "";
  if (PathGetExtension(file).empty()) PathAddExtension(file, "mdf");

  // The previous form ends with its printer document.
  const int previousPages = static_cast<int>(j.formpages.size());
  // Page count, open state and multi are read before EndDocument and LoadMdf because loading
  // replaces them, and the checks below compare old with new. A light-loaded form does not count
  // as open, so it has no document to end and sets no multi rules.
  const bool wasOpen = j.formstream && !j.loadedForm.lightLoaded;
  const int previousMulti = j.active.multi;
  // Taken before EndDocument, so that LoadMdf gets the handle that was current when the call
  // began.
  OutputHandle output = j.outputstream;
  if (wasOpen)
    if (int r = EndDocument(); r < 0) return r;
  // These indices point into the previous form's pages and fields, which would be meaningless once
  // the new form is loaded.
  j.curpage = -1;
  j.curfield = -1;
  j.outputSuppressed = 0;
  FieldData() = FieldDataTarget{};

  if (int r = LoadMdf(file.c_str(), output); r != 0) return r;
  LoadedForm& lf = j.loadedForm;
  MergeOptions& a = j.active;
  // The look-up result is turned into a zero-based index: 3 gives 2, while 0 or a negative result
  // gives the first page. Without a page name the value left by the load stands.
  if (pageName != nullptr && *pageName != '\0') lf.firstPage = std::max(FindFormPageByName(pageName) - 1, 0);
  if (j.OutputLanguage == kLangPDF) {
    a.macrotype = 'T';
    a.downloadmacros = 1;
  }
  FormSteps().PopITCFonts();

  if (wasOpen) {
    // A form that replaces an open one must have the same multi setting, and with multi on also
    // the same number of pages, so three pages cannot be followed by four. The new form is already
    // loaded when this fails.
    if (a.multi != previousMulti) {
      MsgReportStr(-24, file.c_str());
      return -24;
    }
    if (previousMulti != 0 && previousPages != static_cast<int>(j.formpages.size())) {
      MsgReportStr(-23, file.c_str());
      return -23;
    }
  }

  if (int r = StartDocument(); r < 0) return r;
  if (On(a.flashmemformat) && (j.deviceFlags & kFlagPJLLanguage) == 0)
    if (int r = PCLSendModeF(); r < 0) return r;
  if (On(a.fixeddiskformat))
    if (int r = InitPrinterVolume(); r < 0) return r;
  // Has to precede StartFonts: with downloadfonts set, every font is sent and not just the flagged
  // ones.
  if (j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlagPSStoredForms) == 0) {
    a.downloadmacros = 1;
    a.downloadfonts = 1;
  }
  if (j.OutputLanguage == kLangPDF)
    if (int r = StartPdfFormMarker(subform); r < 0) return r;

  if (int r = StartFonts(file, subform); r < 0) return r;
  if (j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlagEndSetup) != 0) {
    // The end of the document's setup: the form's EndSetup text, or the standard comment
    // when the form has none (the reference left as written would be PostScript that
    // stops the printer with /undefined).
    std::string defined;
    // This only finds out whether the variable exists. The text written comes from SubstituteVars,
    // which expands the reference below.
    if (GetVar(kScopeDocVar, "EndSetup", defined) != 0) {
      if (int r = WriteText("%%EndSetup\r\n"); r < 0) return r;
    } else {
      TextHolder setup = std::string("@DOCVAR:EndSetup.\r\n");
      if (int r = SubstituteVars(setup); r != 0) return r;
      if (int r = WriteText(setup.value_or("")); r < 0) return r;
    }
  }
  if (int r = PrepareOverlays(); r < 0) return r;
  // The escape sequence is the universal exit to PJL, which then selects PCL. It follows
  // PrepareOverlays, so the overlay step's output comes before the switch.
  if (j.OutputLanguage == kLangPCL && (j.deviceFlags & kFlagPJLLanguage) != 0 && a.macrotype == 'R')
    if (int r = WriteText("\x1b%-12345X@PJL ENTER LANGUAGE = PCL\r\n"); r < 0) return r;
  // The PostScript save comes after fonts and overlays, so that a later restore to this point
  // keeps them.
  if (j.OutputLanguage == kLangPostScript && (j.deviceFlags & kFlagPSStoredForms) != 0 && On(a.downloadmacros) &&
      !On(a.quiet) && (a.macrotype == 'P' || a.macrotype == 'F' || a.macrotype == 'M'))
    if (int r = WriteText("save\r\n"); r < 0) return r;

  // Must run before MakeFieldGroupVars: counting also loads the pages' fields, and that function
  // walks them without loading any.
  j.dataFieldCount = CountDataFields();
  if (int r = MakeFieldGroupVars(); r < 0) return r;
  // A quiet start or a subform ends here; pending tray and duplex settings keep their marks.
  if (On(a.quiet) || subform) return 0;

  for (MergeOptions* layer : {&j.def, &j.mdf, &j.command, &j.job, &j.form, &j.active})
    if (int r = ApplyPendingTrayAndDuplex(*layer); r < 0) return r;

  int first = 0;
  if (On(a.multi)) {
    // With multi on, the form part is the page to begin, and it is kept as the page to repeat.
    j.repeatpage = j.formpart;
    first = j.formpart;
  } else {
    first = lf.firstPage;
    // Used up here, so a requested first page applies to one start only.
    lf.firstPage = 0;
  }
  const int r = BeginPage(first, 0);
  // Any other status, negative ones included, leads to a second try from page 0, and the status of
  // that try is the one returned.
  if (r == 0 || r == 6) return r;
  return BeginPage(0, 0);
}

int EnsureFormStarted(const char* pageName, int report) {
  JobState& j = Job();
  if (j.formstream && !j.loadedForm.lightLoaded) return 0;
  if (IsUnsetText(j.mdfname)) {
    if (report) MsgReport(-9);
    return -9;
  }
  // A copy, so the pointer passed on stays valid even if loading the form changes mdfname.
  const std::string name = *j.mdfname;
  return StartForm(name.c_str(), pageName, 0);
}

int RunFormPreamble() {
  std::string value;
  FormStepTable& steps = FormSteps();
  // Any non-zero look-up status counts as having no preamble, so a failed look-up does not stop
  // the job.
  if (steps.GetDocVar("QVPREAMBLE", value) != 0 && steps.GetDocVar("QVPREAMBLE_1", value) != 0) return 0;
  return PushTextInput("QVPREAMBLE", value, Job().active.fieldsymbolset);
}

int CountDataFields() {
  int count = 0;
  for (FormPage& page : Job().formpages) {
    // A page whose fields cannot be loaded is left out of the count without failing the form
    // start.
    if (!page.fieldsLoaded && page.fieldSection > 0 && LoadPageFields(page) != 0) continue;
    // A field without a name has empty text here and is counted, whereas MakeFieldGroupVars passes
    // over it.
    for (const FormField& f : page.fields)
      if (FieldNameText(f)[0] != '$') ++count;
  }
  return count;
}

int SetGroupVarIfChanged(const std::string& name, const std::string& value) {
  std::string current;
  // An equal value returns before the trace message, so repeated form starts do not report
  // unchanged variables.
  if (GetStoredVar(kScopeGroup, name, current) == 0 && current == value) return 0;
  if (SetVar(kScopeGroup, name, value.c_str()) != 0) {
    MsgReport(-4);
    return -4;
  }
  if (Job().active.eventtrace < 40) MsgReportStr2(-426, name.c_str(), value.c_str());
  return 0;
}

int MakeFieldGroupVars() {
  JobState& j = Job();
  const int limit = j.active.autfld;
  if (limit <= 0) return 0;
  const std::string c(1, j.active.ITCPrefixChar);
  const std::string e(1, j.active.EventNamePrefixChar);
  for (const FormPage& page : j.formpages) {
    if (page.originUnset != 0) continue;
    if (int r = SetGroupVarIfChanged("G_" + page.name, c + "page" + page.name + "."); r < 0) return r;
    int made = 0;
    for (const FormField& f : page.fields) {
      if (made > limit) break;
      const std::string n = FieldName(f);
      if (n.empty() || n[0] == '$') continue;
      const std::string select = c + "groupG_" + page.name + c + "field" + n + ".";
      if (int r = SetGroupVarIfChanged(n + e + "FldUsed", select); r < 0) return r;
      if (int r = SetGroupVarIfChanged(n + e + "FldNotAvail", select); r < 0) return r;
      ++made;
    }
  }
  return 0;
}

int ApplyPendingTrayAndDuplex(MergeOptions& layer) {
  // Holds references into the layer, so clearing a mark through the loop's copy still changes the
  // layer.
  struct Pending {
    OptText& text;
    char& mark;
    int (*decode)(MergeOptions&, const char*);
  };
  for (Pending p : {Pending{layer.zSTrayIn, layer.zSTrayInKind, DecodeInputTray},
                    Pending{layer.zSTrayOut, layer.zSTrayOutKind, DecodeOutputTray},
                    Pending{layer.zSDuplexOption, layer.zSDuplexOptionKind, DecodeDuplex}}) {
    if (p.mark == 0) continue;
    // Cleared before decoding, so a setting that fails is not decoded again at the next start.
    p.mark = 0;
    // Copied first because the decoder receives the whole layer and could change the text it is
    // reading.
    const std::string setting = p.text.value_or("");
    if (int r = p.decode(layer, setting.c_str()); r < 0) return r;
  }
  return 0;
}

int StartPdfFormMarker(int subform) {
  JobState& j = Job();
  if (j.OutputLanguage != kLangPDF) return 0;
  std::string form = j.mdfname.value_or("");
  PathStripDir(form);
  PathRemoveExtension(form);
  // Path and extension are already gone, so "forms/My Letter.mdf" becomes "my_letter". The
  // unsigned cast keeps tolower defined for bytes above 127.
  for (char& ch : form) ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (subform) {
    // The marker goes into the enclosing form's file, where the subform is placed.
    SetPdfFormFileSwitch(true);
    // The status is held until the switch is back off, so a failed write does not leave later
    // output going to the form file.
    const int r = WriteText("![SUBF] " + form + "\n");
    SetPdfFormFileSwitch(false);
    return r;
  }
  // The form's resources are kept by the driver until the PDF is written; the record
  // names them by their key.
  std::string key;
  if (int r = OpenPdfFormFile(key); r < 0) return r;
  // Off before the marker is written, so that the record goes to the main output and not into the
  // form file just opened.
  SetPdfFormFileSwitch(false);
  FreeNameList(j.startedForms, false);
  return WriteText("![FORM] " + form + " " + key + "\n");
}

// Does not look for duplicates; StartFonts searches the list first.
void NameListAdd(std::vector<std::string>& list, const std::string& name) { list.push_back(name); }

bool NameListFind(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (StrEqualNoCase(n, name)) return true;
  return false;
}

void FreeNameList(std::vector<std::string>& list, bool deleteFiles) {
  // Results of the deletions are ignored, and the list is emptied in any case.
  if (deleteFiles)
    for (const std::string& n : list) port::RemoveFile(n);
  list.clear();
}
