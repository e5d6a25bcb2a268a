#include "htutils/urlutils.h"

#include <algorithm>
#include <string>
#include <vector>

#include "htutils/strutils.h"

namespace ht {

namespace {

// Where Base's path begins: after "scheme://host" (or "scheme:" alone, as in
// "C:/docs"), else at 0 for a plain path.
size_t PathStart(StringView Base) {
  const size_t colon = Base.find(u':');
  if (colon == StringView::npos || Base.find_first_of(u"/\\?#") < colon) return 0;
  if (Base.substr(colon + 1, 2) != u"//") return colon + 1;
  const size_t slash = Base.find(u'/', colon + 3);
  return slash == StringView::npos ? Base.size() : slash;
}

// The path of Url from Root on with "." and ".." segments resolved; a ".."
// above a rooted path stays at the root, one above a relative path is kept.
String RemoveDotSegments(const String& Url, size_t Root) {
  const size_t tail = std::min(Url.find_first_of(u"?#", Root), Url.size());
  const StringView path = StringView(Url).substr(Root, tail - Root);
  const bool rooted = !path.empty() && path[0] == u'/';
  std::vector<StringView> kept;
  size_t i = rooted ? 1 : 0;
  bool endsInFolder = false;
  while (i <= path.size()) {
    size_t next = path.find(u'/', i);
    if (next == StringView::npos) next = path.size();
    const StringView seg = path.substr(i, next - i);
    const bool last = next == path.size();
    endsInFolder = last && (seg == u"." || seg == u"..");
    if (seg == u"..") {
      if (!kept.empty() && kept.back() != u"..")
        kept.pop_back();
      else if (!rooted)
        kept.push_back(seg);
    } else if (seg != u".") {
      kept.push_back(seg);
    }
    i = next + 1;
  }
  String r = Url.substr(0, Root);
  if (rooted) r += u'/';
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k) r += u'/';
    r.append(kept[k]);
  }
  if (endsInFolder && !kept.empty() && !kept.back().empty()) r += u'/';
  r.append(StringView(Url).substr(tail));
  return r;
}

}  // namespace

String CombineURL(StringView Base, StringView Ref) {
  if (Ref.size() >= 2 && Ref[0] == u'/' && Ref[1] == u'/') {
    StringView rest = Ref.substr(2);
    // "//http://..." carries its own scheme; a host name that merely begins
    // with "http" ("httpbin.org") does not.
    if (StrStartsWith(rest, u"http:") || StrStartsWith(rest, u"https:")) return String(rest);
    // A protocol-relative reference keeps the scheme of the page it is on.
    String r = StrStartsWith(Base, u"https:") ? u"https://" : u"http://";
    r.append(rest);
    return r;
  }
  const size_t root = PathStart(Base);
  // The base's query and fragment never carry over to a new path.
  const size_t baseEnd = std::min(Base.find_first_of(u"?#", root), Base.size());
  String r;
  if (!Ref.empty() && Ref[0] == u'#') {
    r.assign(Base.substr(0, std::min(Base.find(u'#', root), Base.size())));
  } else if (!Ref.empty() && Ref[0] == u'?') {
    r.assign(Base.substr(0, baseEnd));
  } else if (!Ref.empty() && Ref[0] == u'/') {
    r.assign(Base.substr(0, root));
  } else {
    // A relative name replaces the base's last segment (its file name); a
    // base with no path at all takes it below its root.
    const StringView path = Base.substr(root, baseEnd - root);
    const size_t slash = path.find_last_of(u"/\\");
    r.assign(Base.substr(0, root));
    if (slash != StringView::npos)
      r.append(path.substr(0, slash + 1));
    else if (root > 0 && Base.substr(0, root).find(u"//") != StringView::npos)
      r += u'/';
  }
  r.append(Ref);
  return RemoveDotSegments(r, root);
}

namespace {


const char kHexLower[] = "0123456789abcdef";

inline void AppendPercent(String& R, unsigned B) {
  R += u'%';
  R += static_cast<Char>(kHexLower[(B >> 4) & 15]);
  R += static_cast<Char>(kHexLower[B & 15]);
}

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

inline int HexValue(Char C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return -1;
}

// UTF-8 bytes of one code point; a lone surrogate becomes U+FFFD, since its
// own three-byte form is not valid UTF-8.
int Utf8Bytes(uint32_t Cp, unsigned char* Out) {
  if (Cp >= 0xD800 && Cp <= 0xDFFF) Cp = 0xFFFD;
  if (Cp < 0x80) {
    Out[0] = static_cast<unsigned char>(Cp);
    return 1;
  }
  if (Cp < 0x800) {
    Out[0] = static_cast<unsigned char>(0xC0 | (Cp >> 6));
    Out[1] = static_cast<unsigned char>(0x80 | (Cp & 0x3F));
    return 2;
  }
  if (Cp < 0x10000) {
    Out[0] = static_cast<unsigned char>(0xE0 | (Cp >> 12));
    Out[1] = static_cast<unsigned char>(0x80 | ((Cp >> 6) & 0x3F));
    Out[2] = static_cast<unsigned char>(0x80 | (Cp & 0x3F));
    return 3;
  }
  Out[0] = static_cast<unsigned char>(0xF0 | (Cp >> 18));
  Out[1] = static_cast<unsigned char>(0x80 | ((Cp >> 12) & 0x3F));
  Out[2] = static_cast<unsigned char>(0x80 | ((Cp >> 6) & 0x3F));
  Out[3] = static_cast<unsigned char>(0x80 | (Cp & 0x3F));
  return 4;
}

// Code point at S[I], combining a surrogate pair; I is advanced past it.
uint32_t NextCodePoint(StringView S, size_t& I) {
  uint32_t c = S[I++];
  if (IsHigh(static_cast<Char>(c)) && I < S.size() && IsLow(S[I]))
    c = 0x10000 + ((c - 0xD800) << 10) + (S[I++] - 0xDC00u);
  return c;
}

}  // namespace

String URLEncode(StringView S) {
  String r;
  r.reserve(S.size() * 3);
  for (size_t i = 0; i < S.size();) {
    Char c = S[i];
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
        c == u'!' || c == u'(' || c == u')' || c == u'*' || c == u'-' || c == u'.' ||
        c == u'\\' || c == u'_' || c == u'~') {
      r += c;
      ++i;
    } else if (c == u' ') {
      r += u'+';
      ++i;
    } else if (c < 0x80) {
      AppendPercent(r, c);
      ++i;
    } else {
      // A surrogate pair is one code point: its four UTF-8 bytes, not two
      // three-byte halves that no decoder accepts.
      unsigned char bytes[4];
      int n = Utf8Bytes(NextCodePoint(S, i), bytes);
      for (int k = 0; k < n; ++k) AppendPercent(r, bytes[k]);
    }
  }
  return r;
}

String URLDecode(StringView S) {
  std::string bytes;
  bytes.reserve(S.size());
  const size_t n = S.size();
  for (size_t i = 0; i < n;) {
    Char c = S[i];
    if (c == u'+') {
      bytes += ' ';
      ++i;
    } else if (c == u'%') {
      if (i + 1 < n && S[i + 1] == u'%') {
        bytes += '%';
        i += 2;
      } else if (i + 2 < n && HexValue(S[i + 1]) >= 0 && HexValue(S[i + 2]) >= 0) {
        bytes += static_cast<char>(HexValue(S[i + 1]) * 16 + HexValue(S[i + 2]));
        i += 3;
      } else {
        // Not an escape (also a "%" at the very end): kept as written.
        bytes += '%';
        ++i;
      }
    } else if (c < 0x80) {
      bytes += static_cast<char>(c);
      ++i;
    } else {
      // Text that was never encoded keeps its characters: their UTF-8 bytes
      // decode back to them below.
      unsigned char b[4];
      int k = Utf8Bytes(NextCodePoint(S, i), b);
      bytes.append(reinterpret_cast<const char*>(b), static_cast<size_t>(k));
    }
  }
  return UTF8ToString(bytes);
}

uint32_t StrCRC32(const Char* P) {
  static const auto kTable = [] {
    struct T {
      uint32_t V[256];
    } t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t.V[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  if (!P) return crc;
  for (; *P; ++P) crc = kTable.V[(crc ^ static_cast<uint8_t>(*P)) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace ht
