/*
 * Keeps resources in one map behind a lock, with name and type joined into a key. The store is
 * created on first use, so units can register during static initialisation, and readers receive
 * their own copy of the bytes.
 */
#include "framework/resources.h"

#include <map>

#include "base/threads.h"

namespace ht {

namespace {

struct TStore {
  TCriticalSection Lock;
  std::map<String, std::vector<uint8_t>> Items;
};

TStore& Store() {
  static TStore store;
  return store;
}

String KeyOf(StringView Name, StringView Type) {
  String k;
  k.reserve(Name.size() + Type.size() + 1);
  for (Char c : Name) k += (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c;
  // Keeps AB with C apart from A with BC; both would otherwise become ABC.
  k += u'\0';
  for (Char c : Type) k += (c >= u'a' && c <= u'z') ? static_cast<Char>(c - 32) : c;
  return k;
}

}  // namespace

void RegisterResource(StringView Name, StringView Type, std::vector<uint8_t> Bytes) {
  TStore& s = Store();
  TLockGuard g(s.Lock);
  s.Items[KeyOf(Name, Type)] = std::move(Bytes);
}

bool FindResource(StringView Name, StringView Type, std::vector<uint8_t>& Bytes) {
  TStore& s = Store();
  TLockGuard g(s.Lock);
  auto it = s.Items.find(KeyOf(Name, Type));
  if (it == s.Items.end()) return false;
  Bytes = it->second;
  return true;
}

void ClearResources() {
  TStore& s = Store();
  TLockGuard g(s.Lock);
  s.Items.clear();
}

}  // namespace ht
