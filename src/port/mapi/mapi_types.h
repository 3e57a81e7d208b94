// The MAPI data the stand-in trades in: results, property tags and values, rows and row
// sets, address lists, restrictions, GUIDs and the buffers they live in. These are this
// system's own declarations, shaped by what the MAPI transport calls.
#pragma once

#include <cstdint>

namespace port::mapi {

using HRESULT = int32_t;
using ULONG = uint32_t;

// The failure codes have the top bit set and do not fit a signed 32-bit literal, so they are cast
// and come out negative: 0x8004010F becomes -2147221233.
constexpr HRESULT Hr(uint32_t v) { return static_cast<HRESULT>(v); }
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = Hr(0x80004002), MAPI_E_CALL_FAILED = Hr(0x80004005),
                         MAPI_E_BAD_CHARWIDTH = Hr(0x80040103), MAPI_E_OBJECT_DELETED = Hr(0x8004010A),
                         MAPI_E_BUSY = Hr(0x8004010B), MAPI_E_NOT_FOUND = Hr(0x8004010F),
                         MAPI_E_LOGON_FAILED = Hr(0x80040111), MAPI_E_USER_CANCEL = Hr(0x80040113),
                         MAPI_E_COMPUTED = Hr(0x8004011A), MAPI_E_FAILONEPROVIDER = Hr(0x8004011D),
                         MAPI_E_UNKNOWN_ENTRYID = Hr(0x80040201), MAPI_E_INVALID_TYPE = Hr(0x80040302),
                         MAPI_E_UNEXPECTED_TYPE = Hr(0x80040304), MAPI_E_TIMEOUT = Hr(0x80040401),
                         MAPI_E_NO_RECIPIENTS = Hr(0x80040607), MAPI_E_AMBIGUOUS_RECIP = Hr(0x80040700),
                         MAPI_E_NO_ACCESS = Hr(0x80070005), MAPI_E_NOT_ENOUGH_MEMORY = Hr(0x8007000E),
                         MAPI_E_INVALID_PARAMETER = Hr(0x80070057);

// Property types and tags (id in the high 16 bits, type in the low 16).
inline constexpr ULONG PT_UNSPECIFIED = 0x0000, PT_I2 = 0x0002, PT_LONG = 0x0003, PT_DOUBLE = 0x0005,
                       PT_CURRENCY = 0x0006, PT_ERROR = 0x000A, PT_BOOLEAN = 0x000B, PT_STRING8 = 0x001E,
                       PT_SYSTIME = 0x0040, PT_CLSID = 0x0048, PT_BINARY = 0x0102, MV_FLAG = 0x1000,
                       PT_MV_I2 = 0x1002, PT_MV_LONG = 0x1003, PT_MV_DOUBLE = 0x1005, PT_MV_CURRENCY = 0x1006,
                       PT_MV_STRING8 = 0x101E;
// For PR_SUBJECT, 0x0037001E, this gives 0x001E, which is PT_STRING8.
constexpr ULONG PropType(ULONG tag) { return tag & 0xFFFF; }
// For PR_SUBJECT this gives 0x0037, the same for any type the property is asked in.
constexpr ULONG PropId(ULONG tag) { return tag >> 16; }
// The inverse of the two above: PT_STRING8 and 0x0037 give 0x0037001E. The type must fit in 16
// bits, or it would spill into the id.
constexpr ULONG PropTag(ULONG type, ULONG id) { return (id << 16) | type; }

// The type is part of each number, so comparing whole tags also compares types. PR_ENTRYID ends in
// 0102, which is PT_BINARY; PR_EMS_AB_PROXY_ADDRESSES ends in 101E, which is PT_STRING8 with
// MV_FLAG, a list of strings.
inline constexpr ULONG PR_IMPORTANCE = 0x00170003, PR_MESSAGE_CLASS = 0x001A001E,
                       PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED = 0x0023000B, PR_READ_RECEIPT_REQUESTED = 0x0029000B,
                       PR_SUBJECT = 0x0037001E, PR_CLIENT_SUBMIT_TIME = 0x00390040,
                       PR_SENT_REPRESENTING_NAME = 0x0042001E, PR_RECIPIENT_TYPE = 0x0C150003,
                       PR_SENDER_NAME = 0x0C1A001E, PR_SENDER_EMAIL_ADDRESS = 0x0C1F001E,
                       PR_DELETE_AFTER_SUBMIT = 0x0E01000B, PR_DISPLAY_BCC = 0x0E02001E, PR_DISPLAY_CC = 0x0E03001E,
                       PR_DISPLAY_TO = 0x0E04001E, PR_MESSAGE_FLAGS = 0x0E070003, PR_SENTMAIL_ENTRYID = 0x0E0A0102,
                       PR_ATTACH_NUM = 0x0E210003, PR_ENTRYID = 0x0FFF0102, PR_BODY = 0x1000001E,
                       PR_DISPLAY_NAME = 0x3001001E, PR_ADDRTYPE = 0x3002001E, PR_EMAIL_ADDRESS = 0x3003001E,
                       PR_FORM_CLSID = 0x33020048, PR_DEFAULT_STORE = 0x3400000B,
                       PR_IPM_SUBTREE_ENTRYID = 0x35E00102, PR_IPM_OUTBOX_ENTRYID = 0x35E20102,
                       PR_IPM_SENTMAIL_ENTRYID = 0x35E40102, PR_AB_PROVIDER_ID = 0x36150102,
                       PR_ATTACH_DATA_BIN = 0x37010102, PR_ATTACH_FILENAME = 0x3704001E,
                       PR_ATTACH_METHOD = 0x37050003, PR_RENDERING_POSITION = 0x370B0003,
                       PR_SEND_RICH_INFO = 0x3A40000B, PR_EMS_AB_PROXY_ADDRESSES = 0x800F101E,
                       PR_EMS_AB_CONTAINERID = 0xFFFD0003;

// Flags and constants.
inline constexpr ULONG MAPI_LOGON_UI = 0x1, MAPI_EXPLICIT_PROFILE = 0x10, MAPI_NEW_SESSION = 0x2,
                       MAPI_EXTENDED = 0x20, MAPI_NO_MAIL = 0x8000, MAPI_NT_SERVICE = 0x00010000,
                       MAPI_DIALOG = 0x8, MAPI_DEFERRED_ERRORS = 0x8, MAPI_BEST_ACCESS = 0x10, MAPI_CREATE = 0x2,
                       MAPI_MODIFY = 0x1, MDB_WRITE = 0x4, LOGOFF_NO_WAIT = 0x1, TBL_NOADVANCE = 0x1,
                       TBL_BATCH = 0x2, KEEP_OPEN_READWRITE = 0x2, MODRECIP_ADD = 0x2, CLEAR_READ_FLAG = 0x4,
                       MSGFLAG_READ = 0x1, ATTACH_BY_VALUE = 1, ATTACH_EMBEDDED_MSG = 5, DEL_MESSAGES = 0x1,
                       DEL_FOLDERS = 0x4, CONVENIENT_DEPTH = 0x1, EMS_AB_ADDRESS_LOOKUP = 0x1,
                       MAPIFORM_EXACTMATCH = 0x20, DIALOG_MODAL = 0x1, MNID_STRING = 1;
// Message::ModifyRecipients accepts exactly this range, so a new recipient type would need its
// check widened.
inline constexpr ULONG MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3;
// What an opened object is; OpenStoreEntry reports MAPI_FOLDER or MAPI_MESSAGE.
inline constexpr ULONG MAPI_STORE = 1, MAPI_ADDRBOOK = 2, MAPI_FOLDER = 3, MAPI_ABCONT = 4, MAPI_MESSAGE = 5,
                       MAPI_MAILUSER = 6;
inline constexpr ULONG MAPI_UNRESOLVED = 0, MAPI_AMBIGUOUS = 1, MAPI_RESOLVED = 2;
// The low half holds one match mode and the high half holds modifiers, so they combine with OR: a
// prefix match ignoring case is 0x00010002.
inline constexpr ULONG FL_FULLSTRING = 0, FL_SUBSTRING = 1, FL_PREFIX = 2, FL_IGNORECASE = 0x00010000;
inline constexpr ULONG RES_AND = 0, RES_OR = 1, RES_CONTENT = 3, RES_PROPERTY = 4, RELOP_EQ = 4;
inline constexpr int32_t BOOKMARK_BEGINNING = 0;
inline constexpr ULONG MAPI_INIT_VERSION = 0;

struct GUID {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const GUID& o) const;
};
using IID = GUID;
using CLSID = GUID;
extern const IID IID_IMAPIPropData, IID_IStream, IID_IMessage, PS_PUBLIC_STRINGS;

// Counted bytes with no terminator; they may contain zeros, so string functions do not fit.
struct SBinary {
  ULONG cb = 0;
  uint8_t* lpb = nullptr;
};
struct SShortArray {
  ULONG cValues;
  int16_t* lpi;
};
struct SLongArray {
  ULONG cValues;
  int32_t* lpl;
};
struct SCurrencyArray {
  ULONG cValues;
  int64_t* lpcur;
};
struct SLPSTRArray {
  ULONG cValues;
  char** lppszA;
};
struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
using ENTRYLIST = SBinaryArray;

// Only the member matching the type in the property's tag holds a value. Check PropType first:
// reading lpszA from a PT_LONG value would treat a number as an address.
union PropValueUnion {
  int16_t i;
  int32_t l;
  uint16_t b;
  // An amount of 12.50 is held as 125000.
  int64_t cur;  // 1/10000 units
  double dbl;
  // The start of 1970 is 116444736000000000 on this scale, which is the offset for converting Unix
  // times.
  int64_t ft;   // 100 ns since 1601
  char* lpszA;
  SBinary bin;
  GUID* lpguid;
  HRESULT err;
  SShortArray MVi;
  SLongArray MVl;
  SCurrencyArray MVcur;
  SLPSTRArray MVszA;
  SBinaryArray MVbin;
};

struct SPropValue {
  ULONG ulPropTag = 0;
  ULONG dwAlignPad = 0;
  // The braces are required: SBinary has default member values, which leaves the union without a
  // usable default constructor, while braces initialize it as an aggregate.
  PropValueUnion Value{};
};

// A list of tags; the stand-in's own form: count and a pointer to the tags.
struct SPropTagArray {
  // The tags are only pointed to, so the array behind them must outlive this struct.
  ULONG cValues = 0;
  const ULONG* aulPropTag = nullptr;
};

// One table row; the values need not cover each column asked for, so look them up by tag and not
// by position.
struct SRow {
  ULONG ulAdrEntryPad = 0;
  ULONG cValues = 0;
  SPropValue* lpProps = nullptr;  // its own buffer
};
// Rows in one buffer; each row's values in a buffer of their own (FreeProws frees all).
struct SRowSet {
  ULONG cRows = 0;
  SRow* aRow = nullptr;
};

// Has the same fields in the same order and types as SRow, under other names.
struct ADRENTRY {
  ULONG ulReserved1 = 0;
  ULONG cValues = 0;
  SPropValue* rgPropVals = nullptr;  // its own buffer
};
// Each entry's values are a buffer of their own, so freeing only the list would leak them;
// FreePadrlist is the matching call.
struct ADRLIST {
  ULONG cEntries = 0;
  ADRENTRY* aEntries = nullptr;
};
struct FlagList {
  ULONG cFlags = 0;
  ULONG* ulFlag = nullptr;
};

// Declared ahead because SAndRestriction points back to it, which is what lets restrictions nest
// into a tree.
struct SRestriction;
struct SAndRestriction {
  ULONG cRes;
  SRestriction* lpRes;
};
struct SContentRestriction {
  // One of the FL_ match modes, with FL_IGNORECASE added if wanted.
  ULONG ulFuzzyLevel;
  ULONG ulPropTag;
  SPropValue* lpProp;
};
struct SPropertyRestriction {
  ULONG relop;
  // The property to test; the value to compare with is in lpProp, which carries a tag of its own.
  ULONG ulPropTag;
  SPropValue* lpProp;
};
// One node of a filter tree. rt says which union member is in use: RES_AND and RES_OR read resAnd
// with its cRes children, RES_CONTENT reads resContent and RES_PROPERTY reads resProperty.
struct SRestriction {
  ULONG rt = 0;
  union {
    SAndRestriction resAnd;  // also RES_OR
    SContentRestriction resContent;
    SPropertyRestriction resProperty;
  } res{};
};

// Names a property by a GUID and a string within it. The name is UTF-16 in char16_t, since wchar_t
// is four bytes on Linux.
struct MAPINAMEID {
  const GUID* lpguid = nullptr;
  ULONG ulKind = MNID_STRING;
  const char16_t* lpwstrName = nullptr;
};

struct MAPIINIT_0 {
  ULONG ulVersion = 0;
  ULONG ulFlags = 0;
};

struct ADRPARM {
  ULONG ulFlags = 0;
  const char* lpszCaption = nullptr;
  const char* lpszNewEntryTitle = nullptr;
  const char* lpszDestWellsTitle = nullptr;
  // The number of entries in both lppszDestTitles and lpulDestComps.
  ULONG cDestFields = 0;
  ULONG nDestFieldFocus = 0;
  const char* const* lppszDestTitles = nullptr;
  const ULONG* lpulDestComps = nullptr;
};

struct STATSTG {
  uint64_t cbSize = 0;
};

// Buffers: a buffer owns the buffers made for it with MAPIAllocateMore; freeing it frees
// them all.
HRESULT MAPIAllocateBuffer(ULONG size, void** out);
// The new block lives as long as parent and must not be passed to MAPIFreeBuffer itself.
HRESULT MAPIAllocateMore(ULONG size, void* parent, void** out);
ULONG MAPIFreeBuffer(void* buffer);
// Needed instead of MAPIFreeBuffer on the set, which would not reach the separate buffers of the
// rows.
void FreeProws(SRowSet* rows);
void FreePadrlist(ADRLIST* list);
// A copy of count values, and everything they point to, in one new buffer.
HRESULT ScDupPropset(int count, const SPropValue* values, void** out);
// A copy of one value whose pointed-to data is allocated more onto parent.
HRESULT PropCopyMore(SPropValue* dest, const SPropValue* source, void* parent);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; nothing on a malformed text.
bool CLSIDFromText(const char* text, CLSID* out);
// The text is released with CoTaskMemFree, not with MAPIFreeBuffer.
std::int32_t StringFromCLSID(const CLSID& id, char** out);  // out from the task allocator
void CoTaskMemFree(void* p);

}  // namespace port::mapi
