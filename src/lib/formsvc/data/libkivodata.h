// Every public header of the forms data service (libkivodata.so), with the forms object model it
// is built on: a client includes this one.
//
// Left out, as internal to the library: the state of a load record by record (record_loader.h).
#pragma once

#include "lib/forms/libkivo.h"
#include "lib/formsvc/data/data_factory.h"
#include "lib/formsvc/data/data_ids.h"
#include "lib/formsvc/data/data_model.h"
#include "lib/formsvc/data/data_nodes.h"
#include "lib/formsvc/data/data_ns.h"
#include "lib/formsvc/data/data_window.h"
