// The numbers of the messages the monitor, viewer and configuration windows show (texts in
// messages/views.msg).
#pragma once

inline constexpr int kMsgIniNotOpened = 144;       // the INI file
inline constexpr int kMsgListNotCreated = 163;     // the list's name
inline constexpr int kMsgKeyMissing = 167;         // section, file, key
inline constexpr int kMsgNoDirectory = 168;        // the directory
inline constexpr int kMsgNoRejects = 169;          // the directory
inline constexpr int kMsgQueueLabel = 170;
inline constexpr int kMsgStatusNotOpened = 173;    // the status file
inline constexpr int kMsgNothingQueued = 174;
inline constexpr int kMsgSectionEmpty = 175;       // section, file
inline constexpr int kMsgNoTextView = 176;
inline constexpr int kMsgNoErrorDirectory = 184;   // the directory
inline constexpr int kMsgDirectoryUnreachable = 311;  // the directory, the reason
inline constexpr int kMsgEditorFailed = 187;       // the command
inline constexpr int kMsgStatusEmpty = 196;
inline constexpr int kMsgRejectedFileLabel = 197;
inline constexpr int kMsgLogFileLabel = 198;
inline constexpr int kMsgConfigureTitle = 204;
inline constexpr int kMsgConfigureButton = 205;
inline constexpr int kMsgConfigNotOpened = 207;
inline constexpr int kMsgConsoleEntry = 211;
inline constexpr int kMsgLogTitle = 252;
inline constexpr int kMsgViewerTitle = 253;
inline constexpr int kMsgCurrencyLeft = 254;
inline constexpr int kMsgCurrencyRight = 255;
inline constexpr int kMsgServerRejectsTitle = 257;  // the instance's title
inline constexpr int kMsgEmailRejectsTitle = 258;   // the instance's title
inline constexpr int kMsgEmailQueueTitle = 259;     // the instance's title
inline constexpr int kMsgRejectLabel = 260;
inline constexpr int kMsgLogFilePrompt = 261;
inline constexpr int kMsgNoPath = 304;
inline constexpr int kMsgServerStopped = 307;  // the status file's last line
