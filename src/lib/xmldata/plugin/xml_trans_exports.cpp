// The plug-in's five C functions. Nothing thrown inside crosses them: each catches
// everything (numbered errors, memory exhaustion, any other exception), answers its
// failure value and, where a handle exists, keeps a severity-4 message with it that the
// host reads back through qvGetXMLTransError.
//
//   function                 result                      on failure
//   qvTranslateXMLToDat      1 translated                0
//   qvTranslateXMLToStream   1 translated; *handle set   0 (*handle null when no agent)
//   qvGetXMLTransStr         1 a line, 3 the end         0 (also for a null handle)
//   qvGetXMLTransError       count, or entries           0, outputs zeroed
//   qvFreeXMLTrans           -                           -
#include <cstring>
#include <exception>
#include <new>

#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/startup.h"
#include "lib/xmldata/plugin/message_readback.h"
#include "lib/xmldata/plugin/xml_to_dat.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"
#include "printagent/merge/xml_trans_api.h"

static_assert(kXMLTransDateTimeSize == QV_XMLTRANS_DATETIME_SIZE, "the host's date-time buffer");
static_assert(qvXMLLineDelivery::kLine == QV_XMLTRANS_LINE && qvXMLLineDelivery::kEnd == QV_XMLTRANS_END);

namespace {

qvVersionChecker g_xmltodatVersion("1.3.2211.0", "xmltodat");

// Keeps the failure as a severity-4 message of the agent; a failure while keeping it is
// dropped, since nothing may leave the function.
void KeepFailure(qvXMLToDat* agent, qvExFull& error) {
  if (!agent) return;
  try {
    agent->HandleErrors(error);
  } catch (...) {
  }
}

// Runs call and maps whatever it throws to failure, kept with agent when there is one.
template <typename Result, typename Call>
Result Guarded(qvXMLToDat* agent, Result failure, Call&& call) {
  try {
    return call();
  } catch (qvExFull& error) {
    KeepFailure(agent, error);
  } catch (const std::bad_alloc&) {
    // qvExMemory too. Its text is a resource; making the message may need memory again.
    try {
      qvExFull error(static_cast<uint16_t>(16583));
      KeepFailure(agent, error);
    } catch (...) {
    }
  } catch (const std::exception& other) {
    try {
      qvExFull error(qvFormat(qvXMLTransMsg::kUnexpected) << other.what());
      KeepFailure(agent, error);
    } catch (...) {
    }
  } catch (...) {
    try {
      qvExFull error(qvFormat(qvXMLTransMsg::kUnexpected) << "of an unknown kind");
      KeepFailure(agent, error);
    } catch (...) {
    }
  }
  return failure;
}

qvXMLToDat* Agent(void* handle) { return static_cast<qvXMLToDat*>(handle); }

}  // namespace

QV_XMLTRANS_API int qvTranslateXMLToDat(int argc, char** argv) {
  return Guarded(nullptr, 0, [&] {
    qvXMLToDat agent;
    return Guarded(&agent, 0, [&] { return agent.TranslateXMLToDat(argc, argv); });
  });
}

QV_XMLTRANS_API int qvTranslateXMLToStream(int argc, char** argv, void** handle) {
  if (!handle) return 0;
  *handle = nullptr;
  qvXMLToDat* agent = Guarded<qvXMLToDat*>(nullptr, nullptr, [] { return new qvXMLToDat(); });
  if (!agent) return 0;
  *handle = agent;
  return Guarded(agent, 0, [&] { return agent->TranslateXMLToStream(argc, argv); });
}

QV_XMLTRANS_API int qvGetXMLTransStr(char* buffer, unsigned int size, void* handle) {
  qvXMLToDat* agent = Agent(handle);
  if (!agent || !buffer) return 0;
  return Guarded(agent, 0, [&] { return agent->GetXMLTransStr(buffer, size); });
}

QV_XMLTRANS_API unsigned int qvGetXMLTransError(void* handle, int index, unsigned int* id, unsigned int* severity,
                                                   unsigned int* length, char* dateTime, char* text) {
  if (id) *id = 0;
  if (severity) *severity = 0;
  if (length) *length = 0;
  qvXMLToDat* agent = Agent(handle);
  if (!agent) {
    if (text) *text = '\0';
    return 0;
  }
  return Guarded(agent, 0u, [&] { return agent->GetXMLTransError(index, id, severity, length, dateTime, text); });
}

QV_XMLTRANS_API void qvFreeXMLTrans(void* handle) {
  Guarded(nullptr, 0, [&] {
    delete Agent(handle);
    return 0;
  });
}
