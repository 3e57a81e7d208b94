// The stand-in's objects behind the MAPI interfaces: reference counting, property values
// to and from the store's property lines, the property object over a message file, and
// tables over rows of properties.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/mailstore/mail_store.h"
#include "port/mapi/mapi.h"

namespace port::mapi {

namespace ms = port::mailstore;

template <class I>
class Counted : public I {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ULONG refs_ = 1;
};

// The store and mailbox a session works on.
struct Profile {
  std::shared_ptr<ms::MailStore> store;
  std::string mailbox;
};

// Store text for a value, and the value (allocated onto parent) for store text.
std::optional<ms::Property> FromValue(const SPropValue& value);
HRESULT ToValue(const ms::Property& prop, SPropValue& value, void* parent);
// A buffer of values for the properties (all, or those of tags, PT_ERROR for the missing).
// Long texts and binaries are left out (PT_ERROR) unless whole is set.
HRESULT ValuesFor(const std::vector<ms::Property>& props, const SPropTagArray* tags, ULONG* count,
                  SPropValue** values, bool whole = false);
const ms::Property* FindProp(const std::vector<ms::Property>& props, ULONG tag);
HRESULT StoreFailure(const ms::MailStore& store);
inline ms::Property TextProp(ULONG tag, std::string value) { return {tag, {std::move(value)}}; }
inline ms::Property BinProp(ULONG tag, std::string_view bytes) { return {tag, {ms::HexBytes(bytes)}}; }
inline std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// A property object over a list of properties; Save() makes the changes last.
template <class I>
class PropObject : public Counted<I> {
 public:
  explicit PropObject(Profile profile) : profile_(std::move(profile)) {}
  HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count, SPropValue** values) override;
  HRESULT SetProps(ULONG count, const SPropValue* values, void* problems) override;
  HRESULT DeleteProps(const SPropTagArray* tags, void* problems) override;
  HRESULT SaveChanges(ULONG flags) override;
  HRESULT GetIDsFromNames(ULONG count, const MAPINAMEID* const* names, ULONG flags, SPropTagArray** tags) override;
  HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags, IUnknown** out) override;
  HRESULT CopyTo(const IID* iid, IMAPIProp* dest, ULONG flags) override;

  std::vector<ms::Property>& Props() { return file_.props; }
  ms::MessageFile& File() { return file_; }
  const Profile& Owner() const { return profile_; }
  // The bytes a stream on tag reads and writes (made when create), or null.
  std::string* StreamTarget(ULONG tag, bool create);

 protected:
  virtual HRESULT Save() { return S_OK; }
  virtual const char* Kind() const { return "IMAPIProp"; }

  Profile profile_;
  ms::MessageFile file_;
  std::vector<std::pair<ULONG, std::string>> streams_;  // binary properties held as bytes
};

// A table over rows of properties: columns, a cursor, a restriction.
class Table : public Counted<IMAPITable> {
 public:
  explicit Table(std::vector<std::vector<ms::Property>> rows) : all_(std::move(rows)), rows_(all_) {}
  HRESULT SetColumns(const SPropTagArray* columns, ULONG flags) override;
  HRESULT GetRowCount(ULONG flags, ULONG* count) override;
  HRESULT SeekRow(int32_t bookmark, int32_t rows, int32_t* sought) override;
  HRESULT QueryRows(int32_t count, ULONG flags, SRowSet** rows) override;
  HRESULT Restrict(const SRestriction* restriction, ULONG flags) override;
  HRESULT WaitForCompletion(ULONG, ULONG, ULONG*) override { return S_OK; }

 private:
  std::vector<std::vector<ms::Property>> all_, rows_;
  std::vector<ULONG> columns_;
  std::size_t position_ = 0;
};

// The session's objects.
HRESULT NewSession(Profile profile, IMAPISession** out);

}  // namespace port::mapi
