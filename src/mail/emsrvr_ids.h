// The mail reader's message ids (texts in qvemsrvr/messages/emsrvr.msg).
#pragma once

#include <cstdint>

inline constexpr uint16_t kSrMsgNoPath = 801;          // the path setting is empty
inline constexpr uint16_t kSrMsgNoInbox = 802;         // the mail environment has no inbox
inline constexpr uint16_t kSrMsgNoStop = 803;          // the stop event cannot be made (system text)
inline constexpr uint16_t kSrMsgStart = 812;           // trace 1: start
inline constexpr uint16_t kSrMsgStop = 813;            // trace 1: stop
inline constexpr uint16_t kSrMsgSummary = 814;         // trace: heading of a message summary
inline constexpr uint16_t kSrMsgSubject = 815;         // trace: the subject
inline constexpr uint16_t kSrMsgSender = 816;          // trace: the sender
inline constexpr uint16_t kSrMsgAlreadyRead = 817;     // trace 50: skipped as already read
inline constexpr uint16_t kSrMsgSelected = 818;        // trace 50: selected by an attachment name
inline constexpr uint16_t kSrMsgNoMatch = 819;         // trace 50: no matching attachment
inline constexpr uint16_t kSrMsgWritten = 820;         // trace 50: heading of the files written (sender, subject)
inline constexpr uint16_t kSrMsgWrittenFile = 821;     // trace 50: attachment and target
inline constexpr uint16_t kSrMsgDeleted = 822;         // trace 25: message deleted
inline constexpr uint16_t kSrMsgSettings = 823;        // trace 50: heading of the settings
inline constexpr uint16_t kSrMsgDataFilters = 824;
inline constexpr uint16_t kSrMsgJobCard = 825;
inline constexpr uint16_t kSrMsgCycleTime = 826;
inline constexpr uint16_t kSrMsgUnreadOnly = 827;
inline constexpr uint16_t kSrMsgDeleteAfterRead = 828;
inline constexpr uint16_t kSrMsgPath = 829;
inline constexpr uint16_t kSrMsgUseNames = 830;
inline constexpr uint16_t kSrMsgTextFile = 831;
inline constexpr uint16_t kSrMsgMessageFilters = 832;
inline constexpr uint16_t kSrMsgSaveFilters = 833;
inline constexpr uint16_t kSrMsgPass = 834;            // trace 25: a pass begins
inline constexpr uint16_t kSrMsgProcessPacked = 836;
inline constexpr uint16_t kSrMsgType = 837;            // trace 50: the message type
inline constexpr uint16_t kSrMsgPacked = 838;          // trace 50: packed message file expanded
inline constexpr uint16_t kSrMsgListAgain = 839;       // trace 50: listing again
inline constexpr uint16_t kSrMsgBadName = 842;         // an attachment or member name refused
inline constexpr uint16_t kSrMsgBadType = 843;         // a message type that cannot name a section
inline constexpr uint16_t kSrMsgJournal = 844;         // the journal cannot be written (file, system text)
inline constexpr uint16_t kSrMsgDone = 845;            // trace 25: a message whose jobs were written before
inline constexpr uint16_t kSrMsgRecovered = 846;       // an unfinished message's jobs completed at start
inline constexpr uint16_t kSrMsgNoSenders = 847;       // AllowedSenders is empty
inline constexpr uint16_t kSrMsgRefused = 848;         // trace 1: a message refused (sender, why)
inline constexpr uint16_t kSrMsgJobMade = 849;         // trace 1: a message made job files (sender, subject, data files)
inline constexpr uint16_t kSrWhySender = 850;          // why: the sender is not allowed
inline constexpr uint16_t kSrWhyControl = 851;         // why: control characters in the subject
inline constexpr uint16_t kSrMsgMailboxBusy = 853;     // another reader holds the mailbox (mailbox, lock file)
inline constexpr uint16_t kSrWhyFieldChar = 852;       // why: the field character in the job card
inline constexpr uint16_t kSrMsgTempRemoved = 854;      // trace 1: temporary files of killed readers removed (TMPDIR)
inline constexpr uint16_t kSrMsgLeftOut = 855;         // trace 1: an attachment no filter takes (sender, name)
inline constexpr uint16_t kSrMsgLeftOutTnef = 856;     // trace 1: a TNEF attachment left out (sender, name)
inline constexpr uint16_t kSrMsgSavedOnly = 858;       // trace 1: a message whose files are all saved files (sender, subject, files)
inline constexpr uint16_t kSrMsgStagingAside = 857;    // trace 1: a staging directory not the reader's moved aside (it, where)
