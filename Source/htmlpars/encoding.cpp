// Encoding detection: the UTF-8 test, charset names, the encoding of a file,
// and re-decoding text that was read in the wrong encoding.
#include <cstdint>
#include <string>

#include "base/stream.h"
#include "htmlpars/attributes.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/parser.h"
#include "htmlpars/tokenizer.h"
#include "htutils/codepages.h"

namespace ht {

namespace {

inline bool IsCont(uint8_t B) { return B >= 0x80 && B <= 0xBF; }

bool IsAscii(StringView S) {
  for (Char c : S)
    if (c >= 0x80) return false;
  return true;
}

// The bytes text was decoded from with the system ANSI code page. False when
// the text holds characters that code page cannot hold: it was not read
// from ANSI bytes, and re-decoding it would lose them.
bool AnsiBytesOf(StringView S, RawByteString& Bytes) {
  Bytes = StringToAnsi(S);
  return AnsiToString(Bytes) == S;
}

// Every byte belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUTF8(std::string_view B) {
  const auto* p = reinterpret_cast<const uint8_t*>(B.data());
  const uint8_t* e = p + B.size();
  while (p < e) {
    uint8_t b = *p;
    int len;
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) len = 3;
    else if (b >= 0xF0 && b <= 0xF4) len = 4;
    else return false;
    if (e - p < len) return false;
    uint8_t b1 = p[1];
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F) || (b == 0xF0 && b1 < 0x90) ||
        (b == 0xF4 && b1 > 0x8F))
      return false;
    for (int k = 1; k < len; ++k)
      if (!IsCont(p[k])) return false;
    p += len;
  }
  return true;
}

// One string of an already parsed tree read again in its real encoding.
void Redecode(String& S, THtmlEncoding Encoding, int CodePage) {
  if (S.empty() || IsAscii(S)) return;
  RawByteString bytes;
  if (!AnsiBytesOf(S, bytes)) return;
  if (Encoding == heUTF8) {
    if (IsWellFormedUTF8(bytes)) S = UTF8ToString(bytes);
  } else if (Encoding == heANSI && CodePage != 0) {
    S = CodePageToString(bytes, CodePage);
  }
}

// What the UTF-8 test over the ANSI bytes of S finds, decided from the text
// itself where its first character above U+007F settles it. Text that was
// decoded right (the usual case) settles there: its first such character
// has no ANSI byte, or its byte does not start a well-formed sequence. Only
// text that looks mis-decoded needs the conversion of the whole rest.
enum class TUtf8Verdict { Ascii, NotUtf8, Unsure };

TUtf8Verdict QuickUtf8Verdict(StringView S) {
  size_t i = 0;
  while (i < S.size() && S[i] < 0x80) ++i;
  if (i == S.size()) return TUtf8Verdict::Ascii;
  // A sequence is at most 4 bytes: the test over them is the test over the
  // whole text as far as a first malformed sequence goes.
  char b[4];
  int n = 0;
  for (; n < 4 && i + static_cast<size_t>(n) < S.size(); ++n) {
    StringView c = S.substr(i + static_cast<size_t>(n), 1);
    RawByteString one;
    if (c[0] < 0x80) one.assign(1, static_cast<char>(c[0]));
    else if (!AnsiBytesOf(c, one)) return TUtf8Verdict::NotUtf8;  // the whole rest has no ANSI bytes
    b[n] = one[0];
  }
  return IsUTF8Text(b, n) ? TUtf8Verdict::Unsure : TUtf8Verdict::NotUtf8;
}

}  // namespace

bool IsUTF8Text(const char* P, int Len) {
  const auto* p = reinterpret_cast<const uint8_t*>(P);
  const uint8_t* e = p + (Len > 0 ? Len : 0);
  bool multi = false;
  while (p < e) {
    uint8_t b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    if (b == 0xC0 || b == 0xC1) return false;
    // A sequence cut off by the end of the bytes (a file sample ends
    // anywhere) ends the scan instead of failing it.
    if (b <= 0xDF) {
      if (b < 0xC2) break;  // a continuation byte cannot lead
      if (e - p < 2) break;
      if (!IsCont(p[1])) return false;
      p += 2;
      multi = true;
      continue;
    }
    if (b <= 0xEF) {
      if (e - p < 3) break;
      uint8_t b1 = p[1];
      bool ok = b == 0xE0 ? (b1 >= 0xA0 && b1 <= 0xBF) : b == 0xED ? (b1 >= 0x80 && b1 <= 0x9F) : IsCont(b1);
      if (!ok || !IsCont(p[2])) break;
      p += 3;
      multi = true;
      continue;
    }
    if (b <= 0xF4) {
      if (e - p < 4) break;
      uint8_t b1 = p[1];
      bool ok = b == 0xF0 ? (b1 >= 0x90 && b1 <= 0xBF) : b == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F) : IsCont(b1);
      if (!ok || !IsCont(p[2]) || !IsCont(p[3])) break;
      p += 4;
      multi = true;
      continue;
    }
    break;
  }
  return multi;
}

void THtmlParser::ChangeEncoding(THtmlEncoding NewEncoding, int /*NewCodePage*/) {
  if (NewEncoding != heUTF8 || Encoding == heUTF8) return;
  Encoding = heUTF8;
  TUtf8Verdict verdict = QuickUtf8Verdict(Tokenizer->RestView());
  if (verdict == TUtf8Verdict::NotUtf8) return;
  if (verdict == TUtf8Verdict::Ascii) {
    if (Root) Root->ChangeEncoding(heUTF8, 0);
    return;
  }
  String rest = Tokenizer->Rest();
  RawByteString bytes;
  if (!AnsiBytesOf(rest, bytes)) return;
  bool utf8 = IsUTF8Text(bytes.data(), static_cast<int>(bytes.size()));
  if (utf8) Tokenizer->Restart(UTF8ToString(bytes));
  // Text already parsed is read again also when the rest is plain ASCII: a
  // title before the charset declaration is as mis-decoded as the rest.
  if ((utf8 || IsAscii(rest)) && Root) Root->ChangeEncoding(heUTF8, 0);
}

void THtmlParser::ApplyMetaCharset() {
  if (FEncodingProcessed || !Attributes || Attributes->Count == 0) return;
  String text;
  if (SameText(Attributes->GetAttribute(u"http-equiv"), u"content-type"))
    text = LowerCase(Attributes->GetAttribute(u"content"));
  if (text.empty()) text = LowerCase(Attributes->GetAttribute(u"charset"));
  if (text.empty()) return;
  FEncodingProcessed = true;
  if (text.find(u"utf-8") != String::npos) {
    ChangeEncoding(heUTF8, 0);
    return;
  }
  int cp = CharsettoCodepage(text);
  if (cp == 0 || Encoding != heDefault) return;
  Encoding = heANSI;
  Codepage = static_cast<unsigned>(cp);
  // Text read as ANSI bytes is already in that code page: decoding it
  // again would give the same text.
  if (cp == SystemAnsiCodePage()) return;
  RawByteString bytes;
  String rest = Tokenizer->Rest();
  if (AnsiBytesOf(rest, bytes)) {
    String text2 = CodePageToString(bytes, cp);
    if (!text2.empty()) Tokenizer->Restart(text2);
  }
  if (Root) Root->ChangeEncoding(heANSI, cp);
}

int THtmlParser::CharsettoCodepage(const String& ACharset) {
  String s = LowerCase(ACharset);
  auto at = [&](StringView x) { return s.find(x); };
  auto has = [&](StringView x) { return at(x) != String::npos; };
  // "iso-8859-1" is also the start of its siblings -10 to -16, which are
  // other code pages.
  size_t latin = at(u"iso-8859-1");
  if (latin != String::npos) {
    Char d = latin + 10 < s.size() ? s[latin + 10] : Char(0);
    if (d < u'0' || d > u'9') return 1252;
    if (d == u'3') return 28603;
    if (d == u'5') return 28605;
    return 0;
  }
  if (has(u"iso-8859-2")) return 28592;
  if (has(u"iso-8859-5")) return 28595;
  if (has(u"iso-8859-9")) return 1254;
  if (has(u"iso-8859-8")) return 1255;
  if (has(u"koi8")) return 20866;
  size_t w = at(u"windows-");
  if (w != String::npos) {
    String num = s.substr(w + 8, 4);
    if (num.empty()) return 0;
    int v = 0;
    for (Char c : num) {
      if (c < u'0' || c > u'9') return 0;
      v = v * 10 + (c - u'0');
    }
    return v;
  }
  if (has(u"gb2312")) return 936;
  if (has(u"utf-8")) return 65001;
  if (has(u"big5")) return 950;
  return 0;
}

THtmlEncoding THtmlParser::GetFileEncoding(const String& AFileName, int& ACodePage) {
  ACodePage = 0;
  std::string b(4096, '\0');
  {
    TFileStream f(AFileName, fmOpenRead);
    int64_t n = f.Read(b.data(), 4096);
    b.resize(static_cast<size_t>(n > 0 ? n : 0));
  }
  return DetectHtmlEncoding(b, ACodePage);
}

THtmlEncoding DetectHtmlEncoding(std::string_view b, int& ACodePage) {
  ACodePage = 0;
  if (b.empty()) return heDefault;
  auto u = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
  if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return heUTF8;
  // Both byte orders of UTF-16 have their mark; the text loader reads either.
  if (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF)))
    return heUTF16;
  if (b.find(std::string_view("\0<", 2)) != std::string_view::npos) return heUTF16;
  if (IsUTF8Text(b.data(), static_cast<int>(b.size()))) return heUTF8;
  String text = LowerCase(AnsiToString(b));
  size_t k = text.find(u"charset");
  if (k == String::npos) return heDefault;
  k = text.find(u'=', k);
  if (k == String::npos) return heDefault;
  ++k;
  while (k < text.size() && (text[k] == u' ' || text[k] == u'"')) ++k;
  if (k >= text.size()) return heDefault;
  size_t j = k + 1;
  while (j < text.size() && text[j] != 0 && text[j] != u'"' && text[j] != u'>') ++j;
  ACodePage = THtmlParser::CharsettoCodepage(text.substr(k, j - k));
  return heDefault;
}

void THtmlNode::ChangeEncoding(THtmlEncoding Encoding, int CodePage) {
  if (Encoding != heUTF8 && !(Encoding == heANSI && CodePage != 0)) return;
  // Iterative walk of the subtree: documents may be deep.
  THtNode* n = this;
  while (n) {
    Redecode(n->FContent, Encoding, CodePage);
    if (THtAttributes* a = n->FAttributes)
      for (int i = 0; i < a->Count; ++i) Redecode(a->List[static_cast<size_t>(i)].Value, Encoding, CodePage);
    if (n->Count() > 0) {
      n = n->FNodes->GetNode(0);
      continue;
    }
    while (n && n != this && !n->FNextSibling) n = n->FParent;
    n = (n && n != this) ? n->FNextSibling : nullptr;
  }
}

}  // namespace ht
