// qvString: counted UCS-2 text in a shared, counted text block, with a null state distinct
// from the empty string. Copying shares the block; changing a string whose block is shared
// first gives it a block of its own. Equality and ordering ignore case (an empty string
// sorts after every other); Equals and CompareCase do not.
//
// Blocks come from a cache of free blocks in 29 power-of-two size classes (8, 16, ... 2^31
// units), the short ones from the thread's small blocks, see string_block.cpp.
#pragma once

#include <cstdint>

class qvCharConverter;
class qvMutex;
class qvStringCacheLock;
class qvStreamFile;

// The header of a string's text block (string_block.h has the whole layout): the text
// follows it. Here so that reading a string's text and sharing a plain block are inline.
struct qvStringBlock {
  int32_t count;       // > 0 plain sharers, < 0 minus the sharers of a thread-safe block
  uint32_t hasCached;  // 1 when an 8-bit form of the text is kept beside the cache
};

class qvString {
 public:
  // Inline: every node, handle and lookup result starts from a null string.
  qvString() : block_(nullptr), length_(0), flags_(kNullBit) {}
  // Sharing a plain block, the common case, is inline; the rest is CopyFrom.
  qvString(const qvString& s) {
    if (!(s.flags_ & kNullBit) && s.length_ != 0 && s.block_ && s.block_->count > 0) {
      length_ = s.length_;
      block_ = s.block_;
      flags_ = s.AllocSize();
      ++block_->count;
      return;
    }
    CopyFrom(s);
  }
  qvString(const qvString& s, uint32_t n);
  qvString(const char16_t* p);  // NOLINT: text converts implicitly
  qvString(const char16_t* p, uint32_t n);
  qvString(const char* s, const qvCharConverter* conv = nullptr);  // NOLINT
  qvString(const char* s, uint32_t bytes, const qvCharConverter* conv);
  // The string resource id.
  explicit qvString(uint16_t id);
  // No block (an empty or null string) leaves nothing to give back; a plain block that
  // other strings still share only loses a sharer.
  ~qvString() {
    if (!block_) return;
    if (block_->count > 1) {
      --block_->count;
      return;
    }
    ReleaseData(nullptr);
  }

  qvString& operator=(const qvString& s);
  qvString& operator=(const char16_t* p);
  qvString& operator=(const char* s);
  // The single character ch; 0 gives the empty string.
  qvString& operator=(char16_t ch);

  void Set(uint32_t count, char16_t ch);
  void Empty();
  void SetNull(int on);
  int IsNull() const { return (flags_ & kNullBit) != 0; }
  int IsEmpty() const { return length_ == 0; }
  uint32_t Length() const { return length_; }
  uint32_t AllocSize() const { return flags_ & ~kBitMask; }

  qvString& operator+=(const qvString& s);
  qvString& operator+=(char16_t ch);
  friend qvString operator+(const qvString& a, const qvString& b);

  char16_t Char(uint32_t i) const { return i < length_ ? Text()[i] : 0; }
  char16_t operator[](uint32_t i) const { return Char(i); }
  char16_t LastChar() const { return length_ ? Char(length_ - 1) : 0; }
  void Char(char16_t ch, uint32_t i);
  // Never a missing pointer.
  operator const char16_t*() const { return Text(); }
  // The 8-bit form through the default converter, made once per block and kept; valid while
  // the string is unchanged.
  operator const char*() const;
  // A new 8-bit copy (delete[] it); the default converter when conv is none.
  char* GetAllocdChar(const qvCharConverter* conv = nullptr) const;
  char* GetAllocdChar(const qvString& encoding) const;

  int SharesImpl(const qvString& s) const { return block_ && block_ == s.block_; }
  intptr_t HashCode() const { return reinterpret_cast<intptr_t>(block_); }

  int CompareNoCase(const qvString& s) const;
  int CompareCase(const char16_t* p) const;
  int CompareCollate(const qvString& s) const;
  int Equals(const qvString& s) const;
  int Equals(const char16_t* p) const;
  int MatchesResource(uint16_t id) const;

  int CharInString(char16_t ch) const;
  int CharInString(char16_t ch, uint32_t& pos, uint32_t start) const;
  int FindCase(const qvString& s, uint32_t& pos, uint32_t start = 0) const;
  int FindNoCase(const qvString& s, uint32_t& pos, uint32_t start = 0) const;
  uint32_t SkipOver(const qvString& set, uint32_t start = 0) const;
  uint32_t SkipUntil(const qvString& set, uint32_t start = 0) const;
  qvString Substring(uint32_t start, uint32_t count) const;
  qvString operator()(uint32_t start, uint32_t count) const { return Substring(start, count); }
  void Replace(const qvString& s, uint32_t start, uint32_t count);
  void Swallow(uint32_t start, uint32_t count);
  void Truncate(uint32_t n);
  void Trim();
  void TrimStart();
  void ToUpper(uint32_t start = 0, uint32_t count = UINT32_MAX);
  void ToLower(uint32_t start = 0, uint32_t count = UINT32_MAX);
  int IsDigit(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int IsLower(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int IsUpper(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int IsAlnum(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int IsAlpha(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int IsSpace(uint32_t start = 0, uint32_t count = UINT32_MAX) const;
  int Digits() const { return IsDigit(0, length_); }
  int GetToken(const qvString& delimiters, qvString& token, uint32_t& pos) const;
  int ParseToken(qvString& token);
  qvString ResolveEscapeChars() const;
  qvString toXML() const;

  int Number(double value, uint32_t decimals, int trim);
  int Number(int32_t value);
  int Number(uint32_t value);
  int Number(double* out) const;
  int Number(int32_t* out, int base = 10) const;
  int Number(uint32_t* out, int base = 10) const;

  int LoadResource(uint16_t id);
  static uint32_t Version() { return 0; }
  // The string's archive form (StringFileSave, StringFileRead); the flags are not used.
  void Serialize(qvStreamFile* f, unsigned long flags) const;
  void Deserialize(qvStreamFile* f);

  static const qvString& EmptyString();
  static const qvString& SystemDecimal();
  static const qvString& SystemSeparator();
  static const char16_t* WhiteSpace();
  static uint32_t StringLength(const char16_t* p);
  static void EmptyCache();
  // Switches on the lock of the cache of free blocks, once; until then strings may be used
  // by one thread only. Installing an environment calls it before any second thread starts.
  static void EstablishEnvironment();
  static void SetMultiThreading(int on);
  static void SetCaching(int on);

  int IsThreadSafe() const;
  int IsGlobal() const { return IsThreadSafe(); }
  // Makes the block exclusive with room for n units (n = 0 releases it); keep copies the
  // text over. The length is not changed.
  void ReAlloc(uint32_t n, int keep);

 protected:
  void InitMembers();
  void SetThreadSafe(int on);
  void SetGlobal(int on) { SetThreadSafe(on); }

 private:
  friend class qvStringCacheLock;
  static constexpr uint32_t kThreadSafeBit = 1;
  static constexpr uint32_t kNullBit = 2;
  static constexpr uint32_t kBitMask = 3;
  static constexpr char16_t kNoText[1] = {0};  // the text of a string without a block

  void Assign(const qvString& s, const qvStringCacheLock* held);
  void Copy(const char16_t* p, uint32_t n);
  void AssignBytes(const char* s, uint32_t bytes, int counted, const qvCharConverter* conv);
  void CopyToChar(char*& buffer, uint32_t& size, const qvCharConverter* conv) const;
  void ReleaseData(const qvStringCacheLock* held);
  void ReleaseCharData() const;
  void ResolveRange(uint32_t& start, uint32_t& count) const;
  void Length(uint32_t n);
  void AllocSize(uint32_t n) { flags_ = (flags_ & kBitMask) | n; }
  char16_t* Text() const { return block_ ? reinterpret_cast<char16_t*>(block_ + 1) : const_cast<char16_t*>(kNoText); }
  // The copy constructor's general path: a null or empty string, a thread-safe block.
  void CopyFrom(const qvString& s);
  template <class Test>
  int AllUnits(uint32_t start, uint32_t count, Test test) const;
  void MapCase(uint32_t start, uint32_t count, int upper);

  // The block first, then the two counts side by side: 16 bytes, not 24.
  qvStringBlock* block_;
  uint32_t length_;
  uint32_t flags_;
};

// A string that is thread-safe from construction; every library keeps its static string
// constants in these.
class qvThreadSafeString : public qvString {
 public:
  qvThreadSafeString() { SetThreadSafe(1); }
  qvThreadSafeString(const qvString& s) { SetThreadSafe(1), qvString::operator=(s); }  // NOLINT
  qvThreadSafeString(const char16_t* p) { SetThreadSafe(1), qvString::operator=(p); }  // NOLINT
  qvThreadSafeString(const char* s) { SetThreadSafe(1), qvString::operator=(s); }      // NOLINT
  explicit qvThreadSafeString(uint16_t id) { SetThreadSafe(1), LoadResource(id); }
  qvThreadSafeString(const qvThreadSafeString&) = default;
  qvThreadSafeString& operator=(const qvThreadSafeString&) = default;
  using qvString::operator=;
};

bool operator==(const qvString& a, const qvString& b);
bool operator!=(const qvString& a, const qvString& b);
bool operator<(const qvString& a, const qvString& b);
bool operator<=(const qvString& a, const qvString& b);
bool operator>(const qvString& a, const qvString& b);
bool operator>=(const qvString& a, const qvString& b);

// The archive form of a string, one record:
//
//   length | version 0 | unit count | each UCS-2 unit ...   (all variable-length numbers)
//
// Reading drops 0 units; a unit that does not fit 16 bits raises the stream's 16650.
void StringFileSave(const qvString& s, qvStreamFile* f, unsigned long flags);
void StringFileRead(qvString& s, qvStreamFile* f);
