// Every public header of the forms storage service (libkivoservice.so), with the forms object
// model it is built on: a client includes this one.
//
// Left out, as internal to the library: the temporary gzip file (gzip_temp.h) and the block-wise
// prolog scan (xml_normalize_scan.h).
#pragma once

#include "lib/forms/libkivo.h"
#include "lib/formsvc/storage/base64_gzip.h"
#include "lib/formsvc/storage/kivo_instruction.h"
#include "lib/formsvc/storage/storage_ids.h"
#include "lib/formsvc/storage/xml_normalize.h"
#include "lib/formsvc/storage/xml_storage.h"
