// The messaging agent qvemsend: one e-mail message for a job, built from options, a form
// template, a field-nominated data file and attachments, sent through the mail plug-in
// that the settings name, as a plain message or as a form message of forms exchange.
//
//   qvemsend [options] TEMPLATE|* DATAFILE|* [ATTACHMENT|*]...
//
//   number  option                 section/key              data-file field
//   100     -emto=                 message/to               to
//   101     -emcc=                 message/cc               cc
//   102     -embcc=                message/bcc              bcc
//   103     -emsub=                message/subject          subject
//   104     -emtext=  (@file)      message/text             text_message
//   105     -emfrom=               message/from             from
//   106     (positional)           message/attachments      attachments  (";", "*" none)
//   107     -emtype=               message/type             qv_email_type  data|qvm|PackedQvm
//   108     -empri=                message/priority         priority
//   109     -emsave=               message/savesend         save_send
//   110     -emrcpt=               message/readreceipt      read_receipt
//   111     -apr                   paths/preamblefile
//   112     -asl                   options/skiplines
//   113     -asc                   options/skipcharacters
//   114     -datapref= -emdatapref= files/datapref          qv_email_data_pref  secondary|disabled
//   115     -delete= -emdelete=    files/delete             qv_email_delete  template;data;text;attachments;all
//   116     -emattpath=            paths/attachpath         qv_email_attach_path
//   117     -emattsplit=           email/attachsplit
//   118     -emsendss=             special/sendsymbolset
//   119     -em850=                special/UsePC850
//   120     -emskip=               options/skip
//
// Files a data file names (attachments, a text "@file", what its attach path finds) are
// used only inside the trusted directories (runtime/trusted.h) and [paths] attachpath of
// the INI file; others are refused with -616 before anything is sent. Only files from the
// command line or that passed that check are ever deleted.
#pragma once

#include <string>
#include <vector>

#include "lib/formsexchange/fx_data_file.h"
#include "mail/emt_prefs.h"

inline constexpr uint16_t kEsStoreData = 833;

// The agent's rows 100 to 120.
void QvEmSendRegisterPrefs();

// The data file's answers: its control fields (qv_email_*) stored by preference, its mail
// fields through the forms exchange reader.
class qvEmSendDataPrefStore : public qvEmtKnownPrefStore, public qvFxDataFile {
 public:
  qvEmSendDataPrefStore() : qvEmtKnownPrefStore(kEsStoreData) {}
  using qvEmtKnownPrefStore::Get;
  int Get(int number, qvString& value) override;
  int ProcessField(const qvString& name, const qvString& value) override;
  // Reads the data file (extended processing, never written back).
  void Load(const std::string& dataFile);
};

// Message kinds.
enum class qvEsKind { kNormal = 0, kData = 1, kQvm = 2, kPackedQvm = 3 };
qvEsKind QvEmSendKind(const std::string& type, bool haveData);
const char* QvEmSendKindName(qvEsKind kind);

// The symbol set of a name or code: the converter installed (1), or the PC850 one dropped
// (0) when keepPC850 is set; raises 836 for a name the system does not know.
int QvEmSendSetSymbolSet(const std::string& text, int keepPC850);

// The data file as it is sent: a temporary copy with the preamble in front, skipLines lines
// and then skipChars characters dropped; empty when none of the three is asked for.
std::string QvEmSendPrepareData(const std::string& dataFile, const std::string& preamble, int skipLines,
                                int skipChars);

// A file by name: absolute names as they are, relative ones in the current directory,
// then in each entry of the search path (";"); raises 835 when it exists nowhere.
std::string QvEmSendResolve(const std::string& name, const std::string& currentDir, const std::string& searchPath);

// The words of the delete setting as flags.
struct qvEsDeleteSet {
  bool templateFile = false, data = false, text = false, attachments = false;
};
qvEsDeleteSet QvEmSendDeleteSet(const std::string& setting);

// An attachment entry split at the split character (none: no display name).
struct qvEsAttachEntry {
  std::string display;
  std::string file;
};
std::vector<qvEsAttachEntry> QvEmSendAttachEntries(const std::string& setting, const std::string& split);

// The program's entry.
int QvEmSendMain(int argc, char** argv);
