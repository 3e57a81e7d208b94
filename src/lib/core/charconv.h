// Character converters between UCS-2 and 8-bit text in one encoding (a code page), with
// stepping through 8-bit text and classification of UCS-2 characters. The base class owns
// the encoding's name and number and the arithmetic of encoding names; qvMsCharConverter
// converts through the code-page table of port/iconv for ordinary code pages and through
// the UTF-8 and UTF-16 routines for Unicode encodings named as such.
//
// Decoding: an undecodable byte gives U+FFFD and decoding goes on. Encoding: a character
// the code page lacks becomes a space.
#pragma once

#include <cstdint>

#include "lib/core/encodings.h"
#include "lib/core/qvstring.h"

class qvCharConverter {
 public:
  qvCharConverter(const qvCharConverter& o);
  qvCharConverter& operator=(const qvCharConverter& o);
  virtual ~qvCharConverter();

  // A new converter of the same class for the named encoding (owned by the caller).
  virtual qvCharConverter* Clone(const char16_t* name) const = 0;
  virtual char* PrevChar(char* start, char* current) const = 0;
  virtual char* NextChar(char* p) const = 0;
  // Units produced; with no output and outUnits 0, the units needed.
  virtual uint32_t ConvertFromMB(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes) const = 0;
  // Bytes produced; with no output, the bytes needed (without terminator).
  virtual uint32_t ConvertToMB(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits) const = 0;
  virtual int IsMBLeadByte(char c) const = 0;
  virtual int IsUpper(char16_t c) const = 0;
  virtual int IsLower(char16_t c) const = 0;
  virtual int IsDigit(char16_t c) const = 0;
  virtual int IsAlpha(char16_t c) const = 0;
  virtual int IsAlnum(char16_t c) const = 0;
  virtual int IsSpace(char16_t c) const = 0;
  virtual qvString PlatformName(int codePage) const = 0;

  // The installed default, else a converter for the system's ANSI code page.
  static const qvCharConverter* Default();
  // Installs a clone of c for c's own name (none: back to the system's).
  static void Default(const qvCharConverter* c);
  static int IsAnsiCodePage(int cp);
  static int IsOEMCodePage(int cp);
  static int IsUTF8CodePage(int cp) { return cp == 65001; }
  static int IsUTF16CodePage(int cp, eEndianType* order = nullptr);
  static char16_t ToUpper(char16_t c);
  static char16_t ToLower(char16_t c);
  // "UTF-8", "UTF-16LE" or "UTF-16BE" for a text that starts with that byte-order mark,
  // else "".
  static const char* IsUTFData(const char* data);

  const char16_t* CodePage() const;
  int CodePageNum() const { return codePage_; }
  qvString ISOCodePage() const;
  // The platform name of the code page that anyName stands for, or "".
  qvString CodePageName(const char16_t* anyName) const;

 protected:
  explicit qvCharConverter(int codePage) : codePage_(codePage) {}
  // Keeps a copy of name; a name that gives a number also sets the code page.
  void CodePage(const char16_t* name);

 private:
  int codePage_;
  char16_t* name_ = nullptr;
};

class qvMsCharConverter : public qvCharConverter {
 public:
  // The system's ANSI code page.
  qvMsCharConverter();
  explicit qvMsCharConverter(int codePage);
  explicit qvMsCharConverter(const char16_t* name);

  qvCharConverter* Clone(const char16_t* name) const override { return new qvMsCharConverter(name); }
  char* PrevChar(char* start, char* current) const override;
  char* NextChar(char* p) const override;
  uint32_t ConvertFromMB(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes) const override;
  uint32_t ConvertToMB(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits) const override;
  int IsMBLeadByte(char c) const override;
  int IsUpper(char16_t c) const override;
  int IsLower(char16_t c) const override;
  int IsDigit(char16_t c) const override;
  int IsAlpha(char16_t c) const override;
  int IsAlnum(char16_t c) const override;
  int IsSpace(char16_t c) const override;
  qvString PlatformName(int codePage) const override;

  // The system's ANSI code page: the locale's Windows page when it has one, else UTF-8.
  static int SystemCodePage();

 private:
  int utf8_ = 0;
  int utf16_ = 0;
  int utf16le_ = 0;
  int utf16be_ = 0;
};
