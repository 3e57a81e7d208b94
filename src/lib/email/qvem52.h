// The e-mail services library qvem52: the mail model every mail program and transport
// plug-in is written against.
#pragma once

#include "lib/email/em_address.h"
#include "lib/email/em_attach.h"
#include "lib/email/em_env.h"
#include "lib/email/em_ids.h"
#include "lib/email/em_store.h"
