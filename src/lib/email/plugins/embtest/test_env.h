// The "test" mail system, libembtest.so: the VIM transport's mail model over the directory
// message store whose root the known preference 3 names ("-atfn=", section "EmTest", key
// "FileName"), so the mail agents run end to end without a mail server. Built for tests
// and never installed: an installed system answers "test" with 602.
#pragma once

#include "lib/email/plugins/vim/vim_env.h"

class qvEmTestEnv : public qvEmVimEnv {
 public:
  explicit qvEmTestEnv(qvPrefHandler* handler);
  qvString Name() const override { return qvString(u"test"); }
};
