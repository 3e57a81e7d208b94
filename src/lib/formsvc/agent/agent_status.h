// The completion code of an agent's run: the worst severity its messenger was sent.
#pragma once

#include "lib/forms/kivomessaging.h"

enum KivoCompletionCode : int { kCompletionNone = 0, kCompletionFatal = 1, kCompletionWarning = 2, kCompletionInformation = 3 };

// Information 3, warning 2, fatal error 1, anything else (nothing sent) 0.
KivoCompletionCode KivoCompletionFor(const qvMessenger& messenger);
