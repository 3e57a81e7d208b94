// The base agent's built-in configuration text. mergeCommandLine tells it from a
// subclass's own text by identity: the base's text is never loaded.
#pragma once

#include "lib/core/qvstring.h"

const qvString& KivoAgentBaseConfiguration();
