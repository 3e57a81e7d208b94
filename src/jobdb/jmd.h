// The job management database (JMD): a text file that says, for each job name, which steps
// to run, and describes the logical printers, the tasks and the memory managed in each
// printer. Loading builds four temporary GDB tables, one per row kind, that callers then
// query (gdb_query.h); the file itself is only read and written whole. The file format is
// described in jmd_internal.h. The job server only loads and queries; the control console
// also saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "jobdb/gdb.h"

inline constexpr char kJMDHeader[] = "# Vorlane Job Management Database (JMD) file";
static_assert(sizeof kJMDHeader - 1 == 44);

// Row kinds, in file and table order.
enum JMDKind : int { kJMDJobSteps = 0, kJMDPrinters = 1, kJMDTasks = 2, kJMDManagedMemory = 3, kJMDKinds = 4 };

// The rows as the tables hold them: byte images with every field at its fixed offset.
// Strings hold at most width - 1 characters and a NUL; the gaps are padding. Deleted is 'F'
// for every row read from the file.
struct JMDJobStep {  // !f, 12 columns, none unique
  char Deleted;
  char FormName[52];  // the job name
  char PrinterName[10];
  char MDFName[82];  // the compiled form file
  char PreambleName[82];
  std::int32_t MacroNum;
  char LoadFlag;
  char TaskId[10];
  char InFile;
  char OutFile;
  char OnErrorFlag;
  char Comment[82];
};
static_assert(sizeof(JMDJobStep) == 328 && offsetof(JMDJobStep, MacroNum) == 228 && offsetof(JMDJobStep, Comment) == 246);

struct JMDPrinter {  // !p, 6 columns; Comment is kept and written back but is no column
  char Deleted;
  char PrinterName[10];  // unique
  char PrinterId[9];
  char PhysicalDev[52];
  char PrintDirectorParms[128];  // the print agent options
  std::int32_t Priority;
  char Comment[82];
};
static_assert(sizeof(JMDPrinter) == 288 && offsetof(JMDPrinter, Priority) == 200 && offsetof(JMDPrinter, Comment) == 204);

struct JMDTask {  // !x, 6 columns
  char Deleted;
  char TaskId[10];  // unique
  char WindowsClass[32];
  char TaskName[256];  // the program
  char TaskParms[1024];  // the program's options
  char Comment[82];
};
static_assert(sizeof(JMDTask) == 1405 && offsetof(JMDTask, TaskParms) == 299 && offsetof(JMDTask, Comment) == 1323);

struct JMDManagedMemory {  // !m, 4 columns
  char Deleted;
  char PrinterId[9];  // unique
  std::int32_t Amount;  // bytes
  char Comment[82];
};
static_assert(sizeof(JMDManagedMemory) == 100 && offsetof(JMDManagedMemory, Amount) == 12 &&
              offsetof(JMDManagedMemory, Comment) == 16);

// Column numbers of the tables.
enum JMDJobStepColumn : int {
  kJSDeleted, kJSFormName, kJSPrinterName, kJSMDFName, kJSPreambleName, kJSMacroNum,
  kJSLoadFlag, kJSTaskId, kJSInFile, kJSOutFile, kJSOnErrorFlag, kJSComment,
};
enum JMDPrinterColumn : int { kPRDeleted, kPRPrinterName, kPRPrinterId, kPRPhysicalDev, kPRPrintDirectorParms, kPRPriority };
enum JMDTaskColumn : int { kTKDeleted, kTKTaskId, kTKWindowsClass, kTKTaskName, kTKTaskParms, kTKComment };
enum JMDManagedMemoryColumn : int { kMMDeleted, kMMPrinterId, kMMAmount, kMMComment };

// The column definitions of each kind's table.
const GDBColumnDef* JMDColumns(int kind);
int JMDColumnCount(int kind);

// The four tables in kind order.
struct JMDTables {
  GDBTable* table[kJMDKinds] = {};
};

// Loads the file into four new temporary tables; null when anything failed (the tables
// opened so far are closed again).
JMDTables* JMDOpen(const char* fileName);
// Closes the four tables (their files vanish) and frees the set; true.
bool JMDClose(JMDTables* tables);
// Writes every row that its kind's key column index holds, as a whole new file that
// replaces the old one only when it is complete; the old file is kept as JMDBackupName.
bool JMDSave(JMDTables* tables, const char* fileName);
// The backup name of a JMD file: its extension replaced by ".JBK" (appended when none).
std::string JMDBackupName(const std::string& fileName);

// TokenNext into a field of width bytes; a cut token is reported as message -361.
bool JMDNextToken(char* line, char* field, std::size_t width);
// Parts of the writer: the [Titles] lines of a kind's tag, one string field (" *" when
// empty, in double quotes with inner quotes doubled when it holds white space or a quote),
// one character field (" *" for 0).
void JMDWriteTitles(std::string& out, const char* tag);
void JMDWriteToken(std::string& out, const char* value, std::size_t width);
void JMDWriteChar(std::string& out, char c);
