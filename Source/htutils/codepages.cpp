/*
 * Converts between UTF-16 text and bytes in a numbered code page, by one of three routes. UTF-8
 * has its own converter, a single-byte page uses a pair of tables built on first use and then
 * kept, and a double-byte page opens an iconv descriptor for the call. Apart from UTF-8, the
 * number goes through Resolve, which reads an unlisted page as the system's instead of refusing
 * it; IsCodePageSupported tells the two apart. A character that has no conversion is replaced and
 * the rest is still converted.
 */
#include "htutils/codepages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ht {

namespace {

struct TCodePageName {
  int CodePage;
  const char* Name;
  bool SingleByte;
};

// Name is what iconv_open receives, and SingleByte chooses between the cached tables and a
// converter run. A double-byte page marked true would be decoded byte by byte, tearing its pairs
// apart. The page SystemAnsiCodePage returns must stay listed, because Resolve dereferences its
// entry without a check.
constexpr TCodePageName kCodePages[] = {
    {1250, "CP1250", true},      {1251, "CP1251", true},     {1252, "CP1252", true},
    {1253, "CP1253", true},      {1254, "CP1254", true},     {1255, "CP1255", true},
    {1256, "CP1256", true},      {1257, "CP1257", true},     {1258, "CP1258", true},
    {28592, "ISO-8859-2", true}, {28595, "ISO-8859-5", true}, {20866, "KOI8-R", true},
    {28603, "ISO-8859-13", true}, {28605, "ISO-8859-15", true},
    {936, "CP936", false},       {950, "CP950", false},
    // DOS, Thai and Macintosh single-byte pages, and the other East Asian
    // double-byte pages that imported documents name.
    {437, "CP437", true},        {850, "CP850", true},       {874, "CP874", true},
    {10000, "MACINTOSH", true},  {10007, "MAC-CYRILLIC", true},
    {10029, "MAC-CENTRALEUROPE", true},
    {932, "CP932", false},       {949, "CP949", false},      {1361, "JOHAB", false},
    {20936, "GB2312", false},
};

const TCodePageName* FindCodePage(int CodePage) {
  for (const TCodePageName& c : kCodePages)
    if (c.CodePage == CodePage) return &c;
  return nullptr;
}

// RAII handle of one conversion descriptor (descriptors are not shared
// between threads).
class TIconv {
 public:
  TIconv(const char* To, const char* From) : FCd(iconv_open(To, From)) {}
  ~TIconv() {
    if (Valid()) iconv_close(FCd);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  // iconv_open reports failure as -1, not as null, and such a handle must not be closed.
  bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return FCd; }

 private:
  iconv_t FCd;
};

// A single-byte code page as a pair of tables, built once from the C
// library's converter.
struct TSingleByteTable {
  std::array<Char, 256> ToUnicode{};
  std::vector<std::pair<Char, uint8_t>> FromUnicode;  // sorted by character
};

TSingleByteTable BuildTable(const char* Name) {
  TSingleByteTable t;
  TIconv cd("UTF-16LE", Name);
  for (int b = 0; b < 256; ++b) {
    Char c = static_cast<Char>(b);  // undefined bytes pass through
    // If iconv does not know the page, each byte keeps its own value: 0xE9 becomes U+00E9.
    if (cd.Valid()) {
      char in = static_cast<char>(b);
      char* pin = &in;
      size_t inLeft = 1;
      unsigned char out[8];
      char* pout = reinterpret_cast<char*>(out);
      size_t outLeft = sizeof out;
      // Back to the initial state, so that nothing left from the previous byte affects this one.
      iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
      size_t rc = iconv(cd.Get(), &pin, &inLeft, &pout, &outLeft);
      // Flush converters that hold a character back for a combining mark.
      if (rc != static_cast<size_t>(-1)) iconv(cd.Get(), nullptr, nullptr, &pout, &outLeft);
      // Only a result of exactly one UTF-16 unit is taken. The low byte comes first: 0x80 in
      // CP1252 gives AC 20, which is U+20AC.
      if (rc != static_cast<size_t>(-1) && sizeof out - outLeft == 2)
        c = static_cast<Char>(out[0] | out[1] << 8);
    }
    t.ToUnicode[static_cast<size_t>(b)] = c;
  }
  for (int b = 0; b < 256; ++b) t.FromUnicode.emplace_back(t.ToUnicode[static_cast<size_t>(b)], static_cast<uint8_t>(b));
  // Pairs sort by character and then by byte, which puts the lowest byte first among equals and
  // gives StringToCodePage the order its binary search needs.
  std::sort(t.FromUnicode.begin(), t.FromUnicode.end());
  // Keep the lowest byte of characters reachable from two bytes.
  t.FromUnicode.erase(std::unique(t.FromUnicode.begin(), t.FromUnicode.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      t.FromUnicode.end());
  return t;
}

// The lock covers both the search and the build, so a page is built once even when threads ask
// together. The returned reference outlives the lock: tables are held by pointer, so growth of the
// vector does not move them, and they are neither changed nor removed.
const TSingleByteTable& SingleByteTable(const TCodePageName& Cp) {
  static std::mutex lock;
  static std::vector<std::pair<int, std::unique_ptr<TSingleByteTable>>> tables;
  std::lock_guard<std::mutex> guard(lock);
  for (auto& e : tables)
    if (e.first == Cp.CodePage) return *e.second;
  tables.emplace_back(Cp.CodePage, std::make_unique<TSingleByteTable>(BuildTable(Cp.Name)));
  return *tables.back().second;
}

const TCodePageName& Resolve(int CodePage) {
  if (CodePage == CP_ACP) CodePage = SystemAnsiCodePage();
  const TCodePageName* cp = FindCodePage(CodePage);
  return cp ? *cp : *FindCodePage(SystemAnsiCodePage());
}

String DecodeMultiByte(std::string_view Bytes, const char* Name) {
  TIconv cd("UTF-16LE", Name);
  String r;
  if (!cd.Valid()) {
    r.assign(Bytes.size(), u'\uFFFD');
    return r;
  }
  r.reserve(Bytes.size());
  char* pin = const_cast<char*>(Bytes.data());
  size_t inLeft = Bytes.size();
  unsigned char buf[4096];
  while (inLeft > 0) {
    char* pout = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof buf;
    size_t rc = iconv(cd.Get(), &pin, &inLeft, &pout, &outLeft);
    // Saved at once, since appending to the result may change errno.
    int err = errno;
    for (unsigned char* q = buf; q + 1 < reinterpret_cast<unsigned char*>(pout); q += 2)
      r += static_cast<Char>(q[0] | q[1] << 8);
    if (rc == static_cast<size_t>(-1)) {
      // The buffer is full, which is no fault in the input: iconv has already moved pin and inLeft
      // past what it converted, so the next round goes on from there with an empty buffer.
      if (err == E2BIG) continue;
      // An unreadable byte (or an incomplete sequence at the end) becomes
      // U+FFFD and reading goes on after it.
      r += u'\uFFFD';
      ++pin;
      --inLeft;
      iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return r;
}

RawByteString EncodeMultiByte(StringView S, const char* Name) {
  TIconv cd(Name, "UTF-16LE");
  RawByteString r;
  if (!cd.Valid()) return RawByteString(S.size(), '?');
  // The units are laid out low byte first to match the descriptor's UTF-16LE, whatever the
  // machine's own byte order.
  std::string in;
  in.reserve(S.size() * 2);
  for (Char c : S) {
    in += static_cast<char>(c & 0xFF);
    in += static_cast<char>(c >> 8);
  }
  char* pin = in.data();
  size_t inLeft = in.size();
  char buf[4096];
  while (inLeft > 0) {
    char* pout = buf;
    size_t outLeft = sizeof buf;
    size_t rc = iconv(cd.Get(), &pin, &inLeft, &pout, &outLeft);
    int err = errno;
    r.append(buf, static_cast<size_t>(pout - buf));
    if (rc == static_cast<size_t>(-1)) {
      if (err == E2BIG) continue;
      // A character the code page lacks (or a lone surrogate): "?".
      r += '?';
      // A valid surrogate pair is skipped whole and so yields one "?": for D83D DE00 the bytes are
      // 3D D8 00 DE and skip becomes 4. A lone surrogate, or any other character the page lacks,
      // skips 2.
      size_t skip = 2;
      Char c = static_cast<Char>(static_cast<unsigned char>(pin[0]) | static_cast<unsigned char>(pin[1]) << 8);
      if (c >= 0xD800 && c <= 0xDBFF && inLeft >= 4) {
        Char d = static_cast<Char>(static_cast<unsigned char>(pin[2]) | static_cast<unsigned char>(pin[3]) << 8);
        if (d >= 0xDC00 && d <= 0xDFFF) skip = 4;
      }
      skip = std::min(skip, inLeft);
      pin += skip;
      inLeft -= skip;
      iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  // The final call without input lets a converter write out what it still holds, such as a closing
  // shift sequence.
  char* pout = buf;
  size_t outLeft = sizeof buf;
  iconv(cd.Get(), nullptr, nullptr, &pout, &outLeft);
  r.append(buf, static_cast<size_t>(pout - buf));
  return r;
}

}  // namespace

int SystemAnsiCodePage() { return 1252; }

bool IsCodePageSupported(int CodePage) {
  return CodePage == CP_ACP || CodePage == CP_UTF8 || FindCodePage(CodePage) != nullptr;
}

String CodePageToString(std::string_view Bytes, int CodePage) {
  if (CodePage == CP_UTF8) return UTF8ToString(Bytes);
  const TCodePageName& cp = Resolve(CodePage);
  if (!cp.SingleByte) return DecodeMultiByte(Bytes, cp.Name);
  const TSingleByteTable& t = SingleByteTable(cp);
  String r(Bytes.size(), u'\0');
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (size_t i = 0; i < Bytes.size(); ++i) r[i] = t.ToUnicode[static_cast<unsigned char>(Bytes[i])];
  return r;
}

RawByteString StringToCodePage(StringView S, int CodePage) {
  if (CodePage == CP_UTF8) return StringToUTF8(S);
  const TCodePageName& cp = Resolve(CodePage);
  if (!cp.SingleByte) return EncodeMultiByte(S, cp.Name);
  const TSingleByteTable& t = SingleByteTable(cp);
  RawByteString r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    Char c = S[i];
    // Zero is the lowest byte a pair can hold, so the search lands on the character's entry
    // whatever its byte is. If the character is absent it lands on a later one or the end, hence
    // both tests.
    auto it = std::lower_bound(t.FromUnicode.begin(), t.FromUnicode.end(), std::make_pair(c, uint8_t(0)));
    if (it != t.FromUnicode.end() && it->first == c) {
      r += static_cast<char>(it->second);
    } else {
      r += '?';
      // A surrogate pair is one character: one "?".
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) ++i;
    }
  }
  return r;
}

}  // namespace ht
