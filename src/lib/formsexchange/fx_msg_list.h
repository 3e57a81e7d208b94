// qvFxMsgList: the form messages of a mail folder, listed through the transport (all at
// once or in batches), kept when their subject carries a form prefix (and the given
// message type), optionally unread ones only, handed out forwards and backwards. The list
// holds one counted reference to each message in it; Next and Previous hand one more to
// the caller, who releases it.
#pragma once

#include "lib/core/dependency.h"
#include "lib/core/ptr_array.h"
#include "lib/core/qvobj.h"
#include "lib/email/qvem52.h"

class qvFxMsgList : public qvObj, public qvDependencySubject {
 public:
  static constexpr uint16_t kTypeId = 0x6001;

  // Without a folder the environment's inbox; batch -1 lists the whole folder at once;
  // noFetch leaves the list empty until Reset.
  qvFxMsgList(qvEmEnv* env, int unreadOnly, const qvString& msgType, qvEmFolder* folder, long batch, int noFetch);
  qvFxMsgList(const qvFxMsgList& o);
  qvFxMsgList& operator=(const qvFxMsgList& o);
  ~qvFxMsgList() override;

  qvObj* NewInstance() const override { return new qvFxMsgList(env_, 0, qvString(u""), nullptr, -1, 0); }
  uint16_t Type() const override { return kTypeId; }
  bool operator==(const qvFxMsgList& o) const;
  bool operator!=(const qvFxMsgList& o) const { return !(*this == o); }

  int UnreadOnly() const { return unreadOnly_; }
  void UnreadOnly(int on) { unreadOnly_ = on; }
  const qvString& MsgType() const { return msgType_; }
  void MsgType(const qvString& t) { msgType_ = t; }
  unsigned Count() const { return docs_.Count(); }

  void Clear();
  // Without doc: lists afresh. With doc: positions after it, deleting it when told.
  void Reset(const qvEmDoc* doc, int deleteIt);
  qvEmDoc* Next();
  qvEmDoc* Previous();

 protected:
  void Copy(const qvFxMsgList& o);
  void Filter(unsigned from);
  int Fetch();
  int MatchingMsgType(const qvString& msgType, qvEmDoc* doc) const;

 private:
  qvEmEnv* env_;
  qvEmFolder* folder_ = nullptr;
  qvPtrArray<qvEmDoc*> docs_;
  int32_t position_ = 0;
  int started_ = 0;
  int unreadOnly_ = 0;
  qvString msgType_;
  qvString prefixA_;
  qvString prefixB_;
  int ownsFolder_ = 0;
  int32_t batch_ = -1;
};
