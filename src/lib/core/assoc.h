// qvAssoc<K, V>: a key and a value held by value, the element of arrays that pair two
// things (a rotation angle with its point, a cache key with its resource).
#pragma once

template <class K, class V>
class qvAssoc {
 public:
  qvAssoc() = default;
  qvAssoc(const K& key, const V& value) : key_(key), value_(value) {}
  qvAssoc(const qvAssoc&) = default;
  qvAssoc& operator=(const qvAssoc&) = default;

  const K& Key() const { return key_; }
  K& Key() { return key_; }
  void Key(const K& key) { key_ = key; }
  const V& Value() const { return value_; }
  V& Value() { return value_; }
  void Value(const V& value) { value_ = value; }

  bool operator==(const qvAssoc& o) const { return key_ == o.key_ && value_ == o.value_; }
  bool operator!=(const qvAssoc& o) const { return !(*this == o); }

 private:
  K key_{};
  V value_{};
};
