// The job management database editor: the loaded JMD of the current instance, its save,
// the two auxiliary tables (one row per job name; the clipboard of job steps), the editor
// window slots and the unsaved-changes flag.
//
// The JMD is loaded once, on first use, and stays open until JMDEditorClose. Saving goes
// through JMDSave, which keeps the old file as the ".JBK" backup and replaces the file
// whole: a server that reloads meanwhile always finds a complete JMD. The flag of unsaved
// changes is cleared only by a save that succeeded.
#pragma once

#include <cstdint>
#include <string>

#include "jobdb/jmd.h"
#include "port/kit/kit.h"

struct GDBQuery;

// The five editor window kinds, in slot order (also the list kinds).
enum class EditorKind { kJobs, kTasks, kPrinters, kManagedMemory, kJobSteps };
inline constexpr int kEditorSlotCount = 5;
// The same as list kind numbers.
inline constexpr int kJobsKind = 0, kTasksKind = 1, kPrintersKind = 2, kMemoryKind = 3, kStepsKind = 4;

bool EditorWindowFind(kit::Window w, int& slot);
void EditorWindowSet(EditorKind kind, kit::Window w);
kit::Window EditorWindowGet(EditorKind kind);
// Empties the slot that holds the window.
void JMDEditorForget(kit::Window w);
// Destroys every editor window.
void JMDEditorCloseAll();

// The loaded JMD, loaded now when it is not (messages 144, 167, 179 and null on failure).
JMDTables* JMDEditorOpen();
// The JMD when it is loaded, else null; loads nothing.
JMDTables* JMDEditorTables();
// The JMD file of the current instance, mapped; "" after message 144 or 167.
std::string JMDEditorFileName();
// Closes the JMD and both auxiliary tables.
void JMDEditorClose();
// Writes the loaded JMD back (message 185 on failure). True when there was nothing to
// write or it was written.
bool JMDEditorSave();

// The job-name table, built on first use (messages 180, 181).
GDBTable* JMDJobNameTable();
// The clipboard table of job steps, opened on first use (message 182), and its close.
GDBTable* JMDClipboardTable();
void JMDClipboardClose();
bool JMDClipboardOpen();

// A query over all rows of the kind by its key column, or the exact steps of one job.
GDBQuery* JMDQueryKind(int kind, const std::string& jobName = {});
// The steps of a job are the job-step rows whose job name equals it byte for byte (the
// index compares without case, so "ABC" and "abc" share its entries). These walk such a
// query, passing over the rows of other names.
std::int32_t JMDStepNext(GDBQuery* q, const std::string& jobName);
std::int32_t JMDStepPrev(GDBQuery* q, const std::string& jobName);
// Counts the rows of a query by stepping it to its end.
int JMDQueryCount(GDBQuery* q, int kind, const std::string& jobName = {});

// The unsaved-changes flag.
void JmdSetDirty();
bool JmdIsDirty();
// May the caller go on (exit, select another instance, reload, start)? With unsaved
// changes the user is asked (message 291: 249 saves, 250 discards, 140 cancels); a save
// that fails shows 185 and gives false with everything kept. Otherwise the JMD is closed
// with its windows.
bool JmdCheckSaved();
// File, Save.
void JmdSaveCommand();

// The key of a row of each kind's table (the first column after Deleted), as text.
std::string JMDRowKey(int kind, const void* row);
// The row size of each kind.
std::int32_t JMDRowSize(int kind);
// The table of a list kind: the job-name table for jobs.
GDBTable* JMDKindTable(int kind);
