// Every public header of the forms agent base (libkivoagent.so), with the forms object model it
// is built on and the services it uses: a client includes this one.
//
// Left out, as internal to the library: the agent's built-in configuration text
// (agent_builtin.h), its file search (agent_search.h) and setting reader (agent_setting.h).
#pragma once

#include "lib/forms/libkivo.h"
#include "lib/formsvc/configuration/libkivoconfiguration.h"
#include "lib/formsvc/data/libkivodata.h"
#include "lib/formsvc/storage/libkivoservice.h"
#include "lib/formsvc/agent/agent_args.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/agent_log.h"
#include "lib/formsvc/agent/agent_status.h"
#include "lib/formsvc/agent/kivoagent.h"
#include "lib/formsvc/agent/message_handlers.h"
