// The numbers of the messages of the database editor and of the server commands (texts in
// messages/jmd.msg).
#pragma once

#include "qvserver/qvcntrl/view_messages.h"  // the key-missing message, shared

// Server commands.
inline constexpr int kMsgInstanceIniMissing = 144;
inline constexpr int kMsgChdirFailed = 145;
inline constexpr int kMsgNoTemplate = 146;
inline constexpr int kMsgTempNotCreated = 147;
inline constexpr int kMsgControlNotCreated = 149;
inline constexpr int kMsgReloadPrinterSent = 150;
inline constexpr int kMsgPrinterDbNotOpened = 151;
inline constexpr int kMsgNoPrinters = 152;
inline constexpr int kMsgPrinterRowUnread = 153;
inline constexpr int kMsgReloadJobsSent = 154;
inline constexpr int kMsgShutdownPending = 155;
inline constexpr int kMsgShutdownSent = 156;
inline constexpr int kMsgPauseSent = 157;
inline constexpr int kMsgNoFreeControlFile = 158;
inline constexpr int kMsgResumeSent = 161;
inline constexpr int kMsgDirKeyUnusable = 189;
inline constexpr int kMsgServerStartFailed = 190;
inline constexpr int kMsgEmailStartFailed = 201;
inline constexpr int kMsgEmailStopSent = 231;
inline constexpr int kMsgServerNotRunning = 234;
inline constexpr int kMsgServerRunning = 235;
inline constexpr int kMsgEmailRunning = 236;
inline constexpr int kMsgEmailNotRunning = 237;
inline constexpr int kMsgServerNotPaused = 238;
inline constexpr int kMsgServerPaused = 239;
inline constexpr int kMsgNoFormName = 256;
inline constexpr int kMsgLauncherNotOpened = 298;
inline constexpr int kMsgPipeWaitFailed = 299;
inline constexpr int kMsgWakeNotOpened = 300;
inline constexpr int kMsgWakeUnreachable = 308;
inline constexpr int kMsgDataDirMissing = 302;

// The database editor.
inline constexpr int kMsgMmIdEmpty = 107;
inline constexpr int kMsgMmIdExists = 109;
inline constexpr int kMsgPrinterEmpty = 111;
inline constexpr int kMsgPrinterExists = 112;
inline constexpr int kMsgTaskEmpty = 115;
inline constexpr int kMsgTaskExists = 116;
inline constexpr int kMsgJobNameEmpty = 118;
inline constexpr int kMsgJobNameExists = 119;
inline constexpr int kMsgButtonDelete = 139;
inline constexpr int kMsgJmdNotLoaded = 179;
inline constexpr int kMsgJobTableNotOpened = 180;
inline constexpr int kMsgJobRowsNotStored = 181;
inline constexpr int kMsgClipboardNotOpened = 182;
inline constexpr int kMsgJmdNotSaved = 185;
inline constexpr int kMsgListTitleFirst = 262;  // 262..281: titles, captions and headings of the lists
inline constexpr int kMsgJobLabel = 275;
inline constexpr int kMsgJobHeading1 = 276;
inline constexpr int kMsgJobHeading2 = 277;
inline constexpr int kMsgStepTitleEdit = 282;
inline constexpr int kMsgStepTitleNew = 283;
inline constexpr int kMsgTaskTitleNew = 284;
inline constexpr int kMsgMmTitleNew = 285;
inline constexpr int kMsgTaskTitleEdit = 286;
inline constexpr int kMsgPrinterTitleEdit = 287;
inline constexpr int kMsgMmTitleEdit = 288;
inline constexpr int kMsgPrinterTitleNew = 289;
inline constexpr int kMsgDeleteRows = 290;
inline constexpr int kMsgPrinterInUse = 305;
inline constexpr int kMsgDocumentationFailed = 306;  // %s the guide's file, %s why  // %s the printers, %s the jobs whose steps name them
inline constexpr int kMsgLineNotReplaced = 292;
inline constexpr int kMsgJobTitleNew = 293;
inline constexpr int kMsgJobTitleEdit = 294;
inline constexpr int kMsgJobNameBlank = 295;
inline constexpr int kMsgReservedDevice = 301;
