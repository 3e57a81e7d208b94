// The messaging agent's message ids (texts in qvemsend/messages/emsend.msg).
#pragma once

#include <cstdint>

inline constexpr uint16_t kEsMsgUnresolved = 801;      // an address does not resolve (list name, address)
inline constexpr uint16_t kEsMsgPositional = 802;      // trace: heading of the positional arguments
inline constexpr uint16_t kEsMsgPositionalArg = 803;   // trace: one positional argument
inline constexpr uint16_t kEsMsgOptions = 804;         // trace: heading of the option arguments
inline constexpr uint16_t kEsMsgOptionArg = 805;       // trace: one option argument
inline constexpr uint16_t kEsMsgKind = 806;            // trace: the message kind
inline constexpr uint16_t kEsMsgDeleting = 807;        // trace: a file is deleted
inline constexpr uint16_t kEsMsgAttachments = 808;     // trace: heading of the attachment list
inline constexpr uint16_t kEsMsgAttachment = 809;      // trace: one attachment
inline constexpr uint16_t kEsMsgTemplate = 810;        // trace: the template argument
inline constexpr uint16_t kEsMsgDataFile = 811;        // trace: the data file argument
inline constexpr uint16_t kEsMsgPrepare = 812;         // trace: heading of the data preparation
inline constexpr uint16_t kEsMsgSkipLines = 813;       // trace: lines to skip
inline constexpr uint16_t kEsMsgSkipChars = 814;       // trace: characters to skip
inline constexpr uint16_t kEsMsgPreamble = 815;        // trace: the preamble file
inline constexpr uint16_t kEsMsgPrepared = 816;        // trace: the prepared file
inline constexpr uint16_t kEsMsgTextFile = 817;        // trace: the file with the message text
inline constexpr uint16_t kEsMsgSummary = 818;         // trace: heading of the message summary
inline constexpr uint16_t kEsMsgTo = 819;
inline constexpr uint16_t kEsMsgCc = 820;
inline constexpr uint16_t kEsMsgBcc = 821;
inline constexpr uint16_t kEsMsgFrom = 822;
inline constexpr uint16_t kEsMsgSubject = 823;
inline constexpr uint16_t kEsMsgHigh = 824;
inline constexpr uint16_t kEsMsgLow = 825;
inline constexpr uint16_t kEsMsgKeepCopy = 826;
inline constexpr uint16_t kEsMsgReceipt = 827;
inline constexpr uint16_t kEsMsgConflictDataPref = 828;  // two values in the data file: 114
inline constexpr uint16_t kEsMsgConflictPassword = 829;  // 2
inline constexpr uint16_t kEsMsgConflictSystem = 830;    // 0
inline constexpr uint16_t kEsMsgConflictType = 831;      // 107
inline constexpr uint16_t kEsMsgConflictUser = 832;      // 1
inline constexpr uint16_t kEsMsgDataStore = 833;         // the data-file store's name in traces
inline constexpr uint16_t kEsMsgEnd = 834;               // trace: end of the run
inline constexpr uint16_t kEsMsgNoFile = 835;            // a file does not exist
inline constexpr uint16_t kEsMsgSymbolSet = 836;         // an unknown symbol set
inline constexpr uint16_t kEsMsgConflictOther = 837;     // two values in the data file: 115 or 116
