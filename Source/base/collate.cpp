// AnsiCompareStr on ICU's collator. The collator is made once, on first
// use, from the process locale; comparing through a shared collator is
// safe from several threads (its compare is const), replacing it is not,
// so the handle is swapped under a lock and kept alive by shared_ptr.
#include "base/collate.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <clocale>
#include <memory>
#include <mutex>
#include <string>

namespace ht {
namespace {

using TCollatorPtr = std::shared_ptr<UCollator>;

// "en_US.UTF-8@euro" -> "en_US"; "C", "POSIX" and "C.UTF-8" -> "" (root).
std::string IcuLocaleOf(const char* Posix) {
  std::string s = Posix ? Posix : "";
  const size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  if (s == "C" || s == "POSIX") s.clear();
  return s;
}

TCollatorPtr OpenCollator(const std::string& Locale) {
  UErrorCode err = U_ZERO_ERROR;
  UCollator* c = ucol_open(Locale.c_str(), &err);
  if (U_FAILURE(err) || !c) {
    if (c) ucol_close(c);
    err = U_ZERO_ERROR;
    c = ucol_open("", &err);
    if (U_FAILURE(err)) c = nullptr;
  }
  // Tertiary strength: letters that differ only in case compare unequal.
  if (c) ucol_setStrength(c, UCOL_TERTIARY);
  return TCollatorPtr(c, [](UCollator* p) {
    if (p) ucol_close(p);
  });
}

std::mutex CollatorLock;
TCollatorPtr& CollatorSlot() {
  static TCollatorPtr slot;
  return slot;
}

TCollatorPtr CurrentCollator() {
  std::lock_guard<std::mutex> guard(CollatorLock);
  TCollatorPtr& slot = CollatorSlot();
  if (!slot) slot = OpenCollator(IcuLocaleOf(std::setlocale(LC_COLLATE, nullptr)));
  return slot;
}

}  // namespace

int AnsiCompareStr(StringView A, StringView B) {
  const TCollatorPtr c = CurrentCollator();
  if (!c) return CompareStr(A, B);
  const UCollationResult r =
      ucol_strcoll(c.get(), reinterpret_cast<const UChar*>(A.data()), static_cast<int32_t>(A.size()),
                   reinterpret_cast<const UChar*>(B.data()), static_cast<int32_t>(B.size()));
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::string CollationKey(StringView S) {
  const TCollatorPtr c = CurrentCollator();
  std::string k;
  if (!c) {
    // Code units, high byte first: the order of CompareStr.
    k.reserve(S.size() * 2);
    for (char16_t ch : S) {
      k += static_cast<char>(ch >> 8);
      k += static_cast<char>(ch & 0xFF);
    }
    return k;
  }
  const auto* text = reinterpret_cast<const UChar*>(S.data());
  const auto len = static_cast<int32_t>(S.size());
  k.resize(S.size() * 4 + 16);
  int32_t n = ucol_getSortKey(c.get(), text, len, reinterpret_cast<uint8_t*>(k.data()), static_cast<int32_t>(k.size()));
  if (n > static_cast<int32_t>(k.size())) {
    k.resize(static_cast<size_t>(n));
    n = ucol_getSortKey(c.get(), text, len, reinterpret_cast<uint8_t*>(k.data()), n);
  }
  // (Without the terminating zero byte the key counts.)
  k.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return k;
}

void SetCollationLocale(std::string_view Locale) {
  TCollatorPtr c = OpenCollator(std::string(Locale));
  std::lock_guard<std::mutex> guard(CollatorLock);
  CollatorSlot() = std::move(c);
}

namespace {

using TCaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

String MapCase(StringView S, TCaseMapper Mapper) {
  if (S.empty()) return String();
  const std::string locale = IcuLocaleOf(std::setlocale(LC_CTYPE, nullptr));
  const auto* src = reinterpret_cast<const UChar*>(S.data());
  const auto n = static_cast<int32_t>(S.size());
  String r(S.size(), u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t len = Mapper(reinterpret_cast<UChar*>(r.data()), static_cast<int32_t>(r.size()), src, n, locale.c_str(), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    r.assign(static_cast<size_t>(len), u'\0');
    err = U_ZERO_ERROR;
    len = Mapper(reinterpret_cast<UChar*>(r.data()), static_cast<int32_t>(r.size()), src, n, locale.c_str(), &err);
  }
  if (U_FAILURE(err)) return String(S);
  r.resize(static_cast<size_t>(len));
  return r;
}

}  // namespace

String LocaleUpperCase(StringView S) { return MapCase(S, u_strToUpper); }
String LocaleLowerCase(StringView S) { return MapCase(S, u_strToLower); }

}  // namespace ht
