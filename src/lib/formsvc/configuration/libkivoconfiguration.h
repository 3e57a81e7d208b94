// Every public header of the forms configuration service (libkivoconfiguration.so), with the
// forms object model it is built on: a client includes this one.
//
// Left out, as internal to the library: the grammar's tables (config_grammar.h).
#pragma once

#include "lib/forms/libkivo.h"
#include "lib/formsvc/configuration/config_element.h"
#include "lib/formsvc/configuration/config_ids.h"
#include "lib/formsvc/configuration/config_model.h"
#include "lib/formsvc/configuration/config_nodes.h"
#include "lib/formsvc/configuration/config_schema.h"
