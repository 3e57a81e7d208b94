// The messaging table of a configuration: whether a caught error is sent with a lower
// severity, dropped, or raised again.
//
//   <name>
//     <messaging>
//       <anything> <msgId>29202</msgId> <severity>WARNING</severity> </anything>
//       ...                                   later entries win over earlier ones
//
// Severity words: IGNORE drops the id; WARNING and INFORMATION send the whole error with
// that severity; FATAL_ERROR or no text raises it again; any other word raises 29210.
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/forms/kivo.h"
#include "lib/forms/kivomessaging.h"
#include "lib/forms/kivomodel.h"
#include "lib/forms/kivonodelist.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/text_node.h"

namespace {

qvString messagingTextOf(const KivoNode& node) {
  return KivoTextNode(node.getProperty(Kivo::textNodeTag(), 1)).getValue();
}

// The last entry whose "msgId" reads as the id; the null node when none does, or when an
// entry without "msgId" is met first.
KivoNode messagingEntryFor(const KivoNodeList& entries, uint32_t id) {
  for (unsigned i = entries.length(); i >= 1; --i) {
    const KivoNode msgId = entries.item(i).resolve(u"msgId");
    if (msgId.isNull()) return KivoNode();
    // Read by its leading digits: an empty text is 0, trailing characters are ignored.
    int32_t number = 0;
    messagingTextOf(msgId).Number(&number, 10);
    if (static_cast<int64_t>(number) == static_cast<int64_t>(id)) return entries.item(i);
  }
  return KivoNode();
}

}  // namespace

void qvMessengerImpl::checkMessaging(const qvString& name, KivoModel& model, qvExFull& error) {
  if (model.isNull()) throw qvExFull(error);
  const KivoNode messaging = model.resolve(name + qvString(u".messaging"));
  if (messaging.isNull()) throw qvExFull(error);
  const KivoNodeList entries = messaging.getNodes();
  if (entries.length() == 0) throw qvExFull(error);

  int matched = 0;
  for (uint32_t k = 0; k < error.Count(); ++k) {
    const KivoNode entry = messagingEntryFor(entries, error.GetResId(k));
    if (entry.isNull()) {
      if (!matched) throw qvExFull(error);
      continue;
    }
    matched = 1;
    const KivoNode severity = entry.resolve(u"severity");
    if (severity.isNull()) throw qvExFull(error);
    const qvString word = messagingTextOf(severity);
    if (word.CompareCase(u"IGNORE") == 0) continue;
    const int warning = word.CompareCase(u"WARNING") == 0;
    if (warning || word.CompareCase(u"INFORMATION") == 0) {
      qvExFull copy(error);
      qvMessage message(copy, warning ? qvMessage::kWarning : qvMessage::kInformation, nullptr, nullptr);
      sendMessage(message);
      continue;
    }
    if (word.IsEmpty() || word.CompareCase(u"FATAL_ERROR") == 0) throw qvExFull(error);
    throw qvExFull(qvFormatPos(KivoMsg::kOptionValue, qvString(u"severity")) << word);
  }
}
