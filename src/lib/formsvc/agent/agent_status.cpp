/*
 * Turns the messenger's severity into a completion code; among nonzero codes the smaller is the
 * worse.
 */
#include "lib/formsvc/agent/agent_status.h"

KivoCompletionCode KivoCompletionFor(const qvMessenger& messenger) {
  switch (messenger.getSeverity()) {
    case qvMessage::kInformation: return kCompletionInformation;
    case qvMessage::kWarning: return kCompletionWarning;
    case qvMessage::kFatalError: return kCompletionFatal;
    default: return kCompletionNone;
  }
}
