// Reading settings of a configuration section as the agent base does.
#pragma once

#include "lib/core/qvstring.h"
#include "lib/forms/kivonode.h"

// The child `name` of `node`, or, when the node holds none itself, that of the prototypes
// it uses by reference: such a section holds only what it overrides. The null node when
// neither has one.
KivoNode KivoAgentChild(const KivoNode& node, const qvString& name);
// The text of a value with exactly one child that is text; a null text otherwise.
qvString KivoAgentSoleText(const KivoNode& value);
