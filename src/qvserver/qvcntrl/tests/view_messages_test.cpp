// The built qvcntrl.ini holds a text for every message the monitor, viewer and
// configuration windows show, and its settings for them.
#include <gtest/gtest.h>

#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "runtime/log.h"
#include "runtime/profile.h"

namespace {

// No fixture prepares this test, so it drops cached settings and closes the log itself, before and
// after, to keep other tests in the same program apart from it.
TEST(ShippedViewIni, EveryViewMessageHasItsTextAndTheRefreshIsSet) {
  ProfileFreeCache();
  LogClose();
  ProfileSetFile(QV_BIN_DIR "/qvcntrl.ini");
  ConsoleSetMessageNumbers(false);
  // The list is kept by hand: a new message of these windows is checked only once it is added
  // here.
  for (int n : {kMsgIniNotOpened, kMsgListNotCreated, kMsgKeyMissing, kMsgNoDirectory, kMsgNoRejects, kMsgQueueLabel,
                kMsgStatusNotOpened, kMsgNothingQueued, kMsgSectionEmpty, kMsgNoTextView,
                kMsgNoErrorDirectory, kMsgEditorFailed, kMsgStatusEmpty, kMsgRejectedFileLabel, kMsgLogFileLabel,
                kMsgConfigureTitle, kMsgConfigureButton, kMsgConfigNotOpened, kMsgConsoleEntry, kMsgLogTitle,
                kMsgViewerTitle, kMsgCurrencyLeft, kMsgCurrencyRight, kMsgServerRejectsTitle, kMsgEmailRejectsTitle,
                kMsgEmailQueueTitle, kMsgRejectLabel, kMsgLogFilePrompt, kMsgNoPath}) {
    const std::string text = ConsoleMsgText(n);
    // A number without a text still yields words, a notice that it is not in the INI file, so
    // checking for an empty text alone would miss it.
    EXPECT_EQ(text.find("not in .ini file"), std::string::npos) << n;
    EXPECT_FALSE(text.empty()) << n;
  }
  EXPECT_EQ(QueueRefreshMs(), 10000);
  LogClose();
  ProfileFreeCache();
}

}  // namespace
