// The numbers of the data services library: the message ids it raises or whose texts it
// uses as words, and the type ids of its node and file classes.
#pragma once

#include <cstdint>

namespace qvDataMsg {
constexpr uint16_t kUnknownCodePage = 16465;    // %s: no code page of that name or number
constexpr uint16_t kAppObjUnbound = 16464;     // an application object bound to no node archived
constexpr uint16_t kFileReadFailed = 16649;     // the utility library's "could not be read"
constexpr uint16_t kKind5Separator = 16563;     // joins a kind-5 comment to the value
constexpr uint16_t kBadFileType = 20481;        // a record or section written in a type it has no form in
constexpr uint16_t kNoFile = 20482;             // Save with no file open
constexpr uint16_t kNotInDataSet = 20483;       // a record outside a data set written as type 1, 4 or 5
constexpr uint16_t kValueTooLong = 20484;       // export warning: record, field, occurrence
constexpr uint16_t kArchiveTooDeep = 20485;     // archive nodes nested deeper than a data file holds
constexpr uint16_t kNotDataNode = 20486;        // an archive names a type that is no data node
constexpr uint16_t kBadArchiveCount = 20488;    // a count larger than its record can hold
constexpr uint16_t kTooDeep = 20489;           // records and sections nested deeper than %d
constexpr uint16_t kBlobOutsideCompound = 20490; // a blob node written outside a compound document
constexpr uint16_t kMaxOleSizePref = 20491;     // setting MaxOleSize: the largest in-line OLE object
constexpr uint16_t kNoteNumberTooLarge = 20492; // a note's position or size past 32 bits
constexpr uint16_t kXmlTooDeep = 20493;         // XML elements nested deeper than %d, at %s
constexpr uint16_t kStrayFlags = 20494;         // a flag line (word, tokens) that follows no field
constexpr uint16_t kSaveOverReadOnly = 20496;   // a save that would replace a read-only file
constexpr uint16_t kXmlBadCode = 20495;         // an encoded XML value that is no Base64 of units
constexpr uint16_t kXmlUnknownEncoding = 20498; // %s: an encoding the XML declaration names that is not read
constexpr uint16_t kXmlDoctype = 20499;        // %s: a document type declaration, which is not read
constexpr uint16_t kUnwritable = 20500;        // %s, %s: characters the code page written cannot hold
constexpr uint16_t kUnheldCommand = 20501;     // %s, %d: a command line of the data the file type written cannot hold
constexpr uint16_t kValueEndsField = 20497;     // %s: a value holding the field character or a form feed
constexpr uint16_t kFlagMandatory = 20515;
constexpr uint16_t kFlagMandOverride = 20516;
constexpr uint16_t kFlagNoModify = 20517;
constexpr uint16_t kFlagProtect = 20518;
constexpr uint16_t kFlagInvisible = 20519;
constexpr uint16_t kFlagLock = 20520;
constexpr uint16_t kFlagCalcOverride = 20521;
constexpr uint16_t kFlagCalcOverridden = 20522;
constexpr uint16_t kFlagMandOverridden = 20523;
constexpr uint16_t kFlagValidOverridden = 20524;
constexpr uint16_t kFlagUnprotect = 20525;
constexpr uint16_t kFlagsWord = 20526;
constexpr uint16_t kOleLinkedWord = 20527;
constexpr uint16_t kOleEmbeddedWord = 20528;
constexpr uint16_t kCommentWord = 20529;
constexpr uint16_t kKind5Token = 20530;
constexpr uint16_t kKind5Marker = 20531;
constexpr uint16_t kFlagVisible = 20532;
constexpr uint16_t kFlagKind1 = 20533;
constexpr uint16_t kFlagNoDefCalc = 20534;
constexpr uint16_t kFlagKind2 = 20535;
constexpr uint16_t kFlagKind3 = 20536;
constexpr uint16_t kFlagKind5 = 20537;
constexpr uint16_t kFlagKind6 = 20538;
constexpr uint16_t kFlagKind4 = 20539;
constexpr uint16_t kFlagFontChanges = 20540;
constexpr uint16_t kOleDataWord = 20541;       // the in-line OLE data command
constexpr uint16_t kOleDataMismatch = 20542;   // OLE data lines missing, or not of their size
constexpr uint16_t kSecondFormWord = 20543;    // keyword of the second note and OLE form
constexpr uint16_t kConvertSymbolSetPref = 20546;
constexpr uint16_t kDefaultReformat = 20552;
constexpr uint16_t kNotForeignBlock = 20551;   // a binary block of a type that is no foreign node
constexpr uint16_t kXmlNesting = 20553;        // XML data not well nested
constexpr uint16_t kLockNotLoaded = 20573;
constexpr uint16_t kUnlockNotLocked = 20574;
constexpr uint16_t kXmlDataStringValue = 20592; // the value attribute of the embedded data element
constexpr uint16_t kXmlDataStringElement = 20593;
constexpr uint16_t kXmlVersionText = 20595;
constexpr uint16_t kXmlEncodingAttr = 20597;
constexpr uint16_t kXmlStandaloneAttr = 20598;
constexpr uint16_t kXmlGeneratorAttr = 20599;
constexpr uint16_t kXmlOtherFormType = 20601;
constexpr uint16_t kXmlDataNSAttr = 20603;
constexpr uint16_t kXmlDataNS = 20604;
constexpr uint16_t kXmlPackagePrefix = 20605;
constexpr uint16_t kXmlPackageNS = 20606;
constexpr uint16_t kXmlPackageNSAttr = 20607;
constexpr uint16_t kMarkupMarker = 20608;
constexpr uint16_t kXmlDeclName = 20609;
constexpr uint16_t kXmlGeneratorName = 20610;
constexpr uint16_t kXmlMarkupAttr = 20611;
constexpr uint16_t kDataGroupStart = 20612;
constexpr uint16_t kDataGroupEnd = 20613;
constexpr uint16_t kXmlMarkupElement = 20614;
constexpr uint16_t kDefaultSubform = 20615;
}  // namespace qvDataMsg

namespace qvDataType {
constexpr uint16_t kFile = 0x5001;
constexpr uint16_t kSet = 0x5003;
constexpr uint16_t kTrans = 0x5004;
constexpr uint16_t kSect = 0x5005;
constexpr uint16_t kUnknownCmd = 0x5006;
constexpr uint16_t kForm = 0x5008;
constexpr uint16_t kBlobCmd = 0x5009;
constexpr uint16_t kField = 0x500a;
constexpr uint16_t kVorlNote = 0x500b;
constexpr uint16_t kPrefix = 0x500c;
constexpr uint16_t kForeignNode = 0x500d;
constexpr uint16_t kOle = 0x500e;
constexpr uint16_t kForeignAppObj = 0x500e;
constexpr uint16_t kSymbolSet = 0x500f;
constexpr uint16_t kJobCard = 0x5010;
constexpr uint16_t kGlobal = 0x5011;
constexpr uint16_t kReformat = 0x5012;
constexpr uint16_t kComment = 0x5013;
constexpr uint16_t kNode = 0x5014;
constexpr uint16_t kFax = 0x5015;
constexpr uint16_t kPage = 0x5016;
}  // namespace qvDataType
