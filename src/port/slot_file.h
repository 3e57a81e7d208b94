// SlotFile: a small text record that is rewritten in place and never read back half
// written, so that making it durable costs one fdatasync and no rename (whose directory
// would have to be synced as well). The file holds two slots; each write goes to the slot
// the last write did not use, and a reader takes the valid slot with the higher sequence
// number. A write cut short by a crash spoils only its own slot: the one before stands.
// The first write into a file that holds no valid slot goes to slot A.
//
//   OFFSET  SIZE    DESCRIPTION
//   0       16384   slot A
//   16384   16384   slot B
//
//   slot    "QVSLOT <sequence> <length> <checksum>\n", then <length> bytes of text; what
//           follows in the slot is not significant. Sequence and length decimal, checksum
//           the 64-bit FNV-1a of the text in hex. A slot that does not parse or whose text does not match
//           its checksum is not valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace port {

class SlotFile {
 public:
  static constexpr std::size_t kSlotSize = 16384;
  // What every slot begins with.
  static constexpr const char* kTag = "QVSLOT ";

  SlotFile() = default;
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;
  ~SlotFile();

  // Opens the file at path, made when missing (a new file's directory entry is synced)
  // and given both slots; unless create, only a file that exists, as it is. False with
  // errno set when it cannot be.
  bool Open(const std::string& path, bool create = true);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Whether the file held a valid slot when last read (Open reads it) or has been
  // written since.
  bool HoldsSlot() const { return newestSlot_ >= 0; }
  // The text of the newest valid slot; nothing when no slot is valid.
  std::optional<std::string> Read();
  // Puts text into the next slot, on the disk before returning when durable. False when
  // it is too long for a slot or cannot be written.
  bool Write(const std::string& text, bool durable);
  void Close();

 private:
  int fd_ = -1;
  std::string path_;
  std::uint64_t sequence_ = 0;  // of the newest valid slot
  int newestSlot_ = -1;         // which slot that is (-1: none)
};

}  // namespace port
