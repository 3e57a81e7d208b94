// The message ids of the mail framework and its plug-in loader (texts in
// messages/emt.msg, the [Messages] section of each mail program's INI file).
#pragma once

#include <cstdint>

inline constexpr uint16_t kEmtMsgDetail = 600;            // one detail line of a report (the text)
inline constexpr uint16_t kEmtMsgNoSystem = 601;          // the mail-system setting is empty
inline constexpr uint16_t kEmtMsgLoadFailed = 602;        // the mail library cannot be loaded
inline constexpr uint16_t kEmtMsgNoEntry = 603;           // the library has no QvGetPnpObj
inline constexpr uint16_t kEmtMsgLibraryName = 604;       // the library's name
inline constexpr uint16_t kEmtMsgSystemError = 605;       // the system's text for the error
inline constexpr uint16_t kEmtMsgUnknownSystem = 606;     // a mail-system name not in the table
inline constexpr uint16_t kEmtMsgLoading = 607;           // trace: the library about to be loaded
inline constexpr uint16_t kEmtMsgLookup = 611;            // trace: a preference looked up (section, key)
inline constexpr uint16_t kEmtMsgArguments = 612;         // trace: heading of the argument dump
inline constexpr uint16_t kEmtMsgArgument = 613;          // trace: one argument
inline constexpr uint16_t kEmtMsgPasswordReadable = 614;  // warning: the INI holding the password is readable by others
inline constexpr uint16_t kEmtMsgPasswordArgument = 616;  // warning: the password was given on the command line
inline constexpr uint16_t kEmtMsgPasswordFile = 615;      // the password file is refused (not owner-only, unreadable)
inline constexpr uint16_t kEmtMsgRefused = 616;           // a file outside the trusted directories (the runtime's -616)
inline constexpr uint16_t kEmtMsgNoMailEnv = 617;         // the library made no mail environment

// The status of a report whose first item is id: the runtime's refusal keeps its sign.
inline int QvEmtStatusOf(uint16_t id) { return id == kEmtMsgRefused ? -616 : id; }
