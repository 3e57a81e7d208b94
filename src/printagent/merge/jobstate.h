// The job state: the one process-wide record of the running job, read and written by
// every part of the print agent. The agent runs one job per process on one thread, so
// nothing here takes a lock.
//
// Lifecycle: InitJobState clears the record at the start of RunJob and gives the fields
// their starting values; FreeJobState releases everything at the end and clears the
// record again, keeping only numpagesprinted and OutputFileName, which the program's
// response file reports afterwards.
//
// Groups whose layout belongs to another module of the agent are held as that module's
// own small record here (the form loader's header values, the device state, ...); each
// starts at zero with each job.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "port/file.h"
#include "printagent/drivers/driver_services.h"
#include "printagent/merge/form_dir_entry.h"
#include "printagent/merge/form_records.h"
#include "printagent/merge/options.h"
#include "printagent/merge/plain_text_sets.h"

// Values copied from the compiled form's header and device command templates (form loader).
struct FormHeaderValues {
  std::array<int32_t, 24> words{};
  std::string keptmacrocall;  // template of the command that calls a kept macro
};

// One entry of the image list (graphic references).
struct ImageListEntry {
  OptText name;
  std::array<int32_t, 3> words{};
};

// One tray number pair of the tray mapping option.
struct TrayPair {
  int from = 0;
  int to = 0;
};
inline constexpr std::size_t kMaxTrayPairs = 20;

// The XML data input settings.
struct XmlOptions {
  int Flatten = 0;
  int IncrementalLoad = 0;
  int UseFormCommand = 0;
  int UseDataGroup = 0;
  int UseEndGroup = 0;
  OptText StartGroupPrefix;
  OptText EndGroupPrefix;
  OptText Attributes;
  OptText Order;
  OptText StartNode;
  OptText Record;
  OptText Exclude;
  OptText XSL;
  OptText CodePage;
};

// Temporary local files of the job (fetched URLs, forms converted from templates): the
// name each was asked by, the local file, and whether the files outlive the job.
struct LocalCopies {
  bool keep = false;
  std::vector<std::string> names;
  std::vector<std::string> files;
};

// SecurityLevel bits.
inline constexpr int kSecurityNoShell = 1;          // ^shell refused
inline constexpr int kSecurityNoDataFiles = 4;      // ^file and URL support refused
inline constexpr int kSecurityNoTraceSwitch = 16;   // trace-file switch refused on job cards
inline constexpr int kSecurityNoOutputSwitch = 32;  // output switches refused on job cards
inline constexpr int kSecurityNoEnvScope = 256;     // @ENV: variables refused
// The most restrictive level: every bit the agent tests. An administrator lowers it with
// [Vorlane] SecurityLevel.
inline constexpr int kDefaultSecurityLevel = kSecurityNoShell | kSecurityNoDataFiles |
                                             kSecurityNoTraceSwitch | kSecurityNoOutputSwitch |
                                             kSecurityNoEnvScope;

// The form directory (zFormFilePath) as given and as resolved for the check that keeps
// forms inside it; resolved once a job.
struct FormDirectory {
  std::string given;
  // Kept as a path, as the check of each form's path takes it: empty when not
  // resolvable, nothing is inside then.
  std::filesystem::path path;
  bool plain = false;  // path is written as realpath writes one (IsPlainResolvedDir)
  bool resolved = false;
  FormDirHandle handle;   // path held open, when plain (form_dir_entry.h)
  std::string entryPath;  // the form path last found as a plain entry of handle
  FormFileVersion entryVersion;  // what that entry's fstatat showed, when a regular file
};

struct JobState {
  OutputHandle outputstream = kOutputClosed;  // opened by OpenOutputDestination
  port::File formstream;                      // the open compiled form; none while no form
  FormHeaderValues formheader;
  std::vector<FormPage> formpages;
  std::vector<FontDef> regularFonts;
  std::vector<FontInfo> regularFontInfo;
  std::array<uint8_t, 3> today{};  // years since 1900, month 0-11, day of month
  std::array<uint8_t, 3> now{};    // hour, minute, second
  std::array<int32_t, 3> furtherFormValues{};
  int scrambleMode = 0;
  int curpage = 0;
  int curfield = 0;
  std::array<int32_t, 3> fieldPosition{};  // position and line state of the current field
  int fieldlines = 0;                      // data lines given to the field (9999 after a graphic)
  int currentFont = 0;
  int printedpagenum = 0;  // the $PAGE value; -1 at job start
  int repeatpage = 0;      // form page printed again, -1 none
  int OutputLanguage = 0;
  uint32_t deviceFlags = 0;
  int xdpi = 0;
  int ydpi = 0;
  int io_memory = 0;     // bit 0 form in memory, bit 1 data in memory
  OptText deferredText;  // deferred in-line commands
  int Winspool = 0;
  OptText mdfname;  // the compiled form to use
  int formSelectionState = 0;
  OptText maindatafile;  // or "-STDIN-"
  OptText mainpreamblefile;
  OptText maindatapath;  // resolved path of the main data file
  int formpart = 0;
  MergeOptions command;
  MergeOptions form;
  MergeOptions job;
  MergeOptions mdf;
  MergeOptions def;
  MergeOptions active;
  port::File copyspool;  // spool of the job's records for multi-part replay
  int nobanner = 0;
  std::string recordbuf;  // the record being read; room for buflen bytes is reserved
  OptText endjobcommand;  // written before the kept macro call at job end
  OptText macroStateText;
  int32_t macroStateWord = 0;
  int dataFieldCount = 0;  // data lines are refused while 0
  OptText copySpoolName;
  int skiptopage = 0;  // first form page to print (SkipToPage - 1)
  int defining = 0;
  int defineresolve = 0;
  int definescope = 0;
  int graphMode = 0;
  int xoffset = 0;  // effective page offsets in micro-inches
  int yoffset = 0;
  OptText QueueOptions;
  std::array<OptText, 2> targetTexts;  // first two parts of the target switch; not consulted
  OptText OutputFileName;              // reported in the response file
  int RetryMax = 0;
  int RetryDelay = 0;
  int devicePageState = 0;
  int skipdatalines = 0;  // data lines passed over until the next command
  std::array<int32_t, 30> fontTables{};
  OptText IcfName;
  char** argv = nullptr;
  int argc = 0;
  int skiplines = 0;
  int skipchars = 0;
  std::array<int32_t, 3> timestamp{};
  OptText startjob;
  int bExecPreambleAtStart = 0;
  int numpagesprinted = 0;
  int bUseAssociateTable = 0;
  int bPrintDataOnly = 0;
  int SecurityLevel = 0;
  int passthrough = 0;
  std::vector<ImageListEntry> imageList;
  std::array<int32_t, 9> formValues{};
  std::array<int32_t, 3> faxBlockState{};
  std::array<int32_t, 3> faxState{};
  std::vector<TrayPair> trayMapping;  // at most kMaxTrayPairs
  int outputSuppressed = 0;           // WriteOutput writes nothing while set
  int bEnableHatJob = 0;              // ^job cards are obeyed
  int binaryOutput = 0;
  int pageEndState = 0;
  int numdpxpagesprinted = 0;
  int duplexmode = 0;
  int textFieldState = 0;
  int patchFlag = 0;
  int MaximumPagesToPrint = 0;
  std::array<int32_t, 5> deviceState{};
  LocalCopies fetchedFiles;
  LocalCopies convertedForms;
  std::vector<FontDef> scalableFonts;
  std::vector<FontInfo> scalableFontInfo;
  std::array<int32_t, 8> formDestinationState{};
  int JustInTimeMacros = 0;
  int JustInTimeFonts = 0;
  int UnicodeWindowsPrinting = 0;
  int AutoFontSymbolSet = 0;
  int Group53Compatability = 0;
  int SuppressGroupSubDetail = 0;
  std::array<int32_t, 2> fontState{};
  XmlOptions xml;
  std::array<int32_t, 2> currencyState{};
  int UTF8TextConvert = 0;
  PlainTextSets plainTextSets;  // the symbol-set pairs that take printable ASCII as it is
  int pageSequenceState = 0;  // -1 at job start
  int IniSymSet = 0;          // symbol set of option texts read from the INI file
  int AllowFieldGlobalData = 0;
  int AllowFieldGlobalFlagData = 0;
  int AllowFieldGlobalEvents = 0;
  std::vector<std::string> startedForms;  // forms started in this job
  // The printer language of the job's first form that prints (form_language.h), and that
  // form's file; -1 before it.
  int jobLanguage = -1;
  std::string jobLanguageForm;
  int inputsymset = 0;                    // to restore after an input with its own set; -1 none
  bool symbolSetLine = false;             // a ^symbolset line of the data chose the input set
  int formSelection = 0;
  LoadedForm loadedForm;  // the rest of the loaded compiled form (form_records.h)
  FormDirectory formDirectory;
};

// The process's job state. Asked for at every character of the text path, so the
// accessors are inline over the one object jobstate.cpp defines.
extern JobState g_jobState;
inline JobState& Job() { return g_jobState; }
// The form page the job is on; null while it is on none (curpage outside the form).
inline FormPage* CurrentFormPage() {
  JobState& j = g_jobState;
  if (j.curpage < 0 || static_cast<std::size_t>(j.curpage) >= j.formpages.size()) return nullptr;
  return &j.formpages[static_cast<std::size_t>(j.curpage)];
}

// Clears the record and gives it its starting values, fills the default option layer,
// records the date and time and creates the per-job structures. 0 or the first failing
// step's status.
int InitJobState();
// Creates the per-job in-line text structures; 0 or the first failure.
int CreateJobStructures();
// Releases the job's texts, layers and per-job structures and clears the record but for
// numpagesprinted and OutputFileName. 0, or -4 when a release fails.
int FreeJobState();
// A number that changes whenever the symbol sets may have changed under what the print
// agent remembers of their answers: with every new or cleared job state, and with each
// initialisation of the symbol sets for a job (NewSymbolSetEpoch).
// Inline: the texts of every record and field ask it for their kept symbol-set answers.
extern uint64_t g_symbolSetEpoch;
inline uint64_t SymbolSetEpoch() { return g_symbolSetEpoch; }
void NewSymbolSetEpoch();
