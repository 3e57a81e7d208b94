// The message ids the forms exchange raises and the ids of its fixed words (subject
// prefixes, file extensions, routing record keys, tracking field names). Every text is in
// messages/formsexchange.cat; writer and reader of a format look up the same id.
#pragma once

#include <cstdint>

namespace qvFxMsg {
inline constexpr uint16_t kTplHistoryIndex = 24576;   // template history index out of range; a return that cannot go back
inline constexpr uint16_t kSearchKeyIndex = 24577;    // search key index out of range
inline constexpr uint16_t kNoDataFile = 24578;        // no data file set
inline constexpr uint16_t kDataFileMissing = 24579;   // the data file does not exist
inline constexpr uint16_t kRecordStep = 24580;        // a routing record step or entry count beyond the limit
inline constexpr uint16_t kPostWithoutDoc = 24581;    // sending, posting or returning without a mail message
inline constexpr uint16_t kRecordLine = 24582;        // a routing record line longer than the limit
inline constexpr uint16_t kNoPackedFile = 24583;      // a mail message carries no packed message file
inline constexpr uint16_t kNoTemplate = 24584;        // the template is to be included but none is set
inline constexpr uint16_t kTemplateMissing = 24585;   // the template file does not exist
inline constexpr uint16_t kNoText = 24586;            // a text id has no text
inline constexpr uint16_t kSearchFolder = 24877;      // preference: search the inbox for a loaded packed file
}  // namespace qvFxMsg

namespace qvFxText {
// Tracking data file field names.
inline constexpr uint16_t kTrkTo = 24596;
inline constexpr uint16_t kTrkUser = 24599;
inline constexpr uint16_t kTrkSubject = 24600;
inline constexpr uint16_t kTrkSearchKey1 = 24603;     // 24603 to 24606
inline constexpr uint16_t kTrkStatus = 24607;
inline constexpr uint16_t kTrkFormTo = 24608;
inline constexpr uint16_t kTrkDate = 24609;
inline constexpr uint16_t kTrkTime = 24610;
inline constexpr uint16_t kTrkOrigName = 24611;
inline constexpr uint16_t kTrkOrigDate = 24612;
inline constexpr uint16_t kTrkOrigTime = 24613;
inline constexpr uint16_t kTrkReturned = 24614;
inline constexpr uint16_t kTrkStep = 24615;
inline constexpr uint16_t kTrkMsgType = 24616;
// Subjects and extensions.
inline constexpr uint16_t kPrefixA = 24626;
inline constexpr uint16_t kPrefixAClose = 24627;
inline constexpr uint16_t kExtQvm = 24628;
inline constexpr uint16_t kExtRcv = 24629;
inline constexpr uint16_t kExtTrk = 24630;
inline constexpr uint16_t kExtFpk = 24631;
inline constexpr uint16_t kPrefixB = 24632;
inline constexpr uint16_t kPrefixB2 = 24633;
inline constexpr uint16_t kMarkerT = 24636;
inline constexpr uint16_t kMarkerR = 24637;
// Tracking data file words: command prefix, what follows a command word, the field word,
// the two opening commands and their values.
inline constexpr uint16_t kTrkPrefix = 24646;
inline constexpr uint16_t kTrkAfterWord = 24647;
inline constexpr uint16_t kTrkField = 24648;
inline constexpr uint16_t kTrkHead1 = 24649;
inline constexpr uint16_t kTrkHead2 = 24650;
inline constexpr uint16_t kTrkHead1Value = 24651;
inline constexpr uint16_t kTrkHead2Value = 24652;
// Routing record.
inline constexpr uint16_t kRcvSeparators = 24656;
inline constexpr uint16_t kRcvSeparator = 24657;
inline constexpr uint16_t kCircTo = 24658;
inline constexpr uint16_t kCircCc = 24659;
inline constexpr uint16_t kCircBcc = 24660;
inline constexpr uint16_t kRcvTemplate = 24661;
inline constexpr uint16_t kRcvOrigDate = 24662;
inline constexpr uint16_t kRcvOrigTime = 24663;
inline constexpr uint16_t kRcvOriginator = 24664;
inline constexpr uint16_t kRcvReturned = 24665;
inline constexpr uint16_t kRcvReturnedYes = 24666;
inline constexpr uint16_t kRcvReturnedNo = 24667;
inline constexpr uint16_t kRcvStep = 24668;
inline constexpr uint16_t kRcvSender = 24669;
inline constexpr uint16_t kRcvTrack = 24670;
// Tracking status texts for status 0, 1 and 2.
inline constexpr uint16_t kStatus0 = 24676;
}  // namespace qvFxText

// The largest step a routing record or circulation list may name, and the longest line.
inline constexpr uint32_t kFxMaxStep = 9999;
inline constexpr uint32_t kFxMaxLine = 65536;
