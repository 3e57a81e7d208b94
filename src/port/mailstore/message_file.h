// One message of the directory message store, as its ".msg" file holds it. Every line is
// one record, its fields separated by tabs, text fields escaped (below):
//
//   line                                        holds
//   P <tag> <value>                             a property: tag as 8 hex digits (the
//                                               property id in the high 16 bits, its type
//                                               in the low 16), the value as text
//   R <type> <name> <address>                   a recipient: type 1 To, 2 Cc, 3 Bcc
//   A <number> <method> <file> <name>           an attachment: its number, how it is
//                                               stored (1 by value, 5 an embedded
//                                               message), the file in the message's
//                                               "<id>.att/" directory, its file name
//
// Values by type: numbers (2, 3, 11 yes/no) in decimal; currency (6) as a decimal count of
// 1/10000; 64-bit times (0x40) in decimal; strings (0x1E) and binary (0x102, as hex) as
// they are; a multi-valued type (type | 0x1000) has one field per element after the tag
// (P <tag> <v1> <v2> ...), at most kMaxValues.
//
// Escapes in text fields: "\\" a backslash, "\t" a tab, "\n" a line feed, "\r" a carriage
// return, "\xHH" any other control byte. The reader takes the file as outside input: at most
// kMaxLines lines of at most kMaxLine bytes, a known record letter, sane numbers, and an
// attachment file that is a plain decimal name (never a path), else it fails with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port::mailstore {

inline constexpr std::size_t kMaxLine = 64u << 20;
inline constexpr std::size_t kMaxLines = 100000;
inline constexpr std::size_t kMaxValues = 4096;

inline constexpr uint32_t kTypeI2 = 0x0002, kTypeLong = 0x0003, kTypeCurrency = 0x0006, kTypeBoolean = 0x000B,
                          kTypeTime = 0x0040, kTypeString = 0x001E, kTypeBinary = 0x0102, kTypeMulti = 0x1000;

struct Property {
  uint32_t tag = 0;
  std::vector<std::string> values;  // one for a single value
};

struct Recipient {
  int type = 1;
  std::string name;
  std::string address;
};

struct AttachmentRow {
  uint32_t number = 0;
  int method = 1;
  std::string file;  // a decimal name inside "<id>.att/"
  std::string name;
};

struct MessageFile {
  std::vector<Property> props;
  std::vector<Recipient> recipients;
  std::vector<AttachmentRow> attachments;

  // The property with exactly this tag, or null.
  const Property* Find(uint32_t tag) const;
  Property* Find(uint32_t tag);
  // The first value of the property, or nothing.
  std::optional<std::string> Text(uint32_t tag) const;
  // Replaces (or adds) a property with one value.
  void Set(uint32_t tag, std::string value);
  void Set(uint32_t tag, std::vector<std::string> values);
  bool Remove(uint32_t tag);
};

std::string Escape(std::string_view text);
// Nothing when an escape is malformed.
std::optional<std::string> Unescape(std::string_view text);

std::string WriteMessageFile(const MessageFile& message);
// Nothing for a damaged file; why names the line and what is wrong with it.
std::optional<MessageFile> ReadMessageFile(std::string_view text, std::string* why = nullptr);

// Whether text is a plain decimal attachment file name ("0" to "99999").
bool IsAttachmentFileName(std::string_view text);

}  // namespace port::mailstore
