// Reading back the messages a run kept in memory.
#include "lib/xmldata/plugin/message_readback.h"

#include <algorithm>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"

namespace {

// Whether a handler keeps messages that can be read back; a handler that cannot say does not.
int KeepsMessages(qvMessageHandler& handler) {
  try {
    return handler.supportsRead();
  } catch (const qvExFull&) {
    // An exception counts as "no", so one such handler does not stop the search in qvXMLFindStore.
    return 0;
  }
}

// The message's last entry; a message without entries has none.
const qvMessageData* LastEntry(const qvMessage& message) { return message[message.count()]; }

// The NUL is not counted, so a buffer for the text needs one byte more.
uint32_t ByteLength(const qvString& text) { return static_cast<uint32_t>(std::strlen(static_cast<const char*>(text))); }

}  // namespace

qvMessageHandler* qvXMLFindStore(const qvMessenger& messenger) {
  const qvArray<qvMessageHandler*>& handlers = messenger.enumerateHandlers();
  for (uint32_t i = 0; i < handlers.Count(); ++i)
    if (handlers[i] && KeepsMessages(*handlers[i])) return handlers[i];
  return nullptr;
}

// The host first calls with index -1 to get the count and the longest text, makes a buffer of that
// length plus one, then reads 1 to the count. The store found by the first call stays in memory
// for the later ones.
uint32_t qvXMLReadMessage(const qvMessenger& messenger, qvMessageHandler*& memory, int index, unsigned int* id,
                          unsigned int* severity, unsigned int* length, char* dateTime, char* text) {
  if (id) *id = 0;
  if (severity) *severity = 0;
  if (length) *length = 0;
  if (index == -1) {
    // A null memory answers 0 before the messenger is asked, so the search only replaces a store
    // already set.
    if (!memory) return 0;
    if (qvMessageHandler* store = qvXMLFindStore(messenger)) memory = store;
    const uint32_t count = memory->size();
    uint32_t longest = 0;
    for (uint32_t i = 1; i <= count; ++i)
      if (const qvMessageData* entry = LastEntry((*memory)[i])) longest = std::max(longest, ByteLength(entry->getText()));
    if (length) *length = longest;
    return count;
  }
  // Without a store the count is 0, so every index raises below and the null pointer is not
  // followed.
  const uint32_t count = memory ? memory->size() : 0;
  if (index < 1 || static_cast<uint32_t>(index) > count) QvExThrow(qvXMLTransMsg::kBadMessageIndex);
  const qvMessage& message = (*memory)[static_cast<uint32_t>(index)];
  const qvMessageData* entry = LastEntry(message);
  // For a message with no entry the numbers stay 0, and dateTime and text are left untouched.
  if (!entry) return message.count();
  const qvString entryText = entry->getText();
  // A given text decides the mode: *length then stays 0, and without text, id, severity and
  // dateTime are not filled.
  if (text) {
    if (id) *id = entry->getId();
    if (severity) *severity = entry->getSeverity();
    if (dateTime) {
      const qvString when = entry->getDateTime();
      const char* bytes = static_cast<const char*>(when);
      // An 80-byte instant is cut to 63 bytes, with the NUL at index 63.
      const size_t n = std::min<size_t>(std::strlen(bytes), kXMLTransDateTimeSize - 1);
      std::memcpy(dateTime, bytes, n);
      dateTime[n] = '\0';
    }
    const char* bytes = static_cast<const char*>(entryText);
    // The copy has no bound of its own; text must hold the whole entry and its NUL.
    std::memcpy(text, bytes, std::strlen(bytes) + 1);
  } else if (length) {
    *length = ByteLength(entryText);
  }
  return message.count();
}
