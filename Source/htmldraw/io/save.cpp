// The document as HTML text and bytes: the outer and the indented HTML, the
// saves in the four encodings, the local save with its folder of linked
// files, and loading from files and streams.
//
// Every file is written beside its target and renamed over it once
// complete, so a save that fails halfway leaves the previous file intact.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <unordered_map>

#include "base/exceptions.h"
#include "base/format.h"
#include "base/stream.h"
#include "base/utf8writer.h"
#include "htmldraw/dom/document.h"
#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"
#include "htutils/codepages.h"
#include "htutils/faststring.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const String& FileName) { return fs::path(StringToUTF8(FileName)); }

// Switches the document's encoding (and code page) for one save and puts
// them back however the save ends.
class TEncodingScope {
 public:
  TEncodingScope(THtDocument* D, THtmlEncoding AEncoding) : FDoc(D), FEncoding(D->Encoding), FCodepage(D->Codepage) {
    D->Encoding = AEncoding;
  }
  TEncodingScope(THtDocument* D, THtmlEncoding AEncoding, int ACodePage) : TEncodingScope(D, AEncoding) {
    D->Codepage = ACodePage;
  }
  ~TEncodingScope() {
    FDoc->Encoding = FEncoding;
    FDoc->Codepage = FCodepage;
  }
  TEncodingScope(const TEncodingScope&) = delete;
  TEncodingScope& operator=(const TEncodingScope&) = delete;

 private:
  THtDocument* FDoc;
  THtmlEncoding FEncoding;
  int FCodepage;
};

int AnsiCodePageOf(const THtDocument* D) { return D->Codepage == 0 ? SystemAnsiCodePage() : D->Codepage; }

String CharsetOf(const THtDocument* D) {
  switch (D->Encoding) {
    case heUTF8:
      return u"utf-8";
    case heUTF16:
      return u"utf-16";
    case heANSI:
      return u"windows-" + IntToStr(AnsiCodePageOf(D));
    default:
      return String();
  }
}

bool HasHtmlChild(THtNode* N) {
  for (int i = 0; i < N->Count(); ++i)
    if (SameText(N->GetNode(i)->FTag, u"html")) return true;
  return false;
}

// The document writes its own start and end tag: a tagged document with
// more than one child and no html child.
bool WritesOwnTag(THtDocument* D) { return !D->FTag.empty() && D->Count() >= 2 && !HasHtmlChild(D); }

// Writes one child of the document: elements through their own writer.
void WriteChild(THtNode* C, TFastString& FS) {
  if (auto* h = dynamic_cast<THtmlNode*>(C))
    h->FastInnerHTML(FS);
  else
    HtmlEscapeInto(C->FContent, FS);
}

// The charset, the processing instructions and the document's start tag.
void WriteDocumentStart(THtDocument* D, bool OwnTag, TFastString& FS) {
  FS.Charset = CharsetOf(D);
  FS.SelectionOnly = D->SerializingSelection;
  if (TStringList* pi = D->ProcessingInstructins())
    for (int i = 0; i < pi->Count(); ++i) FS.Add(pi->Get(i)).Add2Char(u'\r', u'\n');
  if (OwnTag) {
    FS.AddChar(u'<').Add(D->FTag);
    if (D->FAttributes && D->FAttributes->Count > 0) FS.AddChar(u' ').Add(AsString(*D->FAttributes));
    FS.AddChar(u'>');
  }
}

// The outer HTML, left in the writer's chunks.
void WriteOuterHTML(THtDocument* D, TFastString& FS) {
  if (D->Changed) D->RecalcStyles();
  const bool ownTag = WritesOwnTag(D);
  WriteDocumentStart(D, ownTag, FS);
  for (int i = 0; i < D->Count(); ++i) WriteChild(D->GetNode(i), FS);
  if (ownTag) FS.Add(u"</").Add(D->FTag).AddChar(u'>');
}

// A saved file holds one html element: the outer HTML is wrapped in one
// unless the document is or holds it.
bool WrapsInHtml(THtDocument* D) { return !((D->FTag == u"html" && WritesOwnTag(D)) || HasHtmlChild(D)); }

// The code point at S[I] and the units it takes; an unpaired surrogate
// reads as U+FFFD.
char32_t CodePointAt(StringView S, size_t I, size_t& Units) {
  char32_t c = S[I];
  Units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
    Units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (S[I + 1] - 0xDC00);
  }
  if (c >= 0xD800 && c <= 0xDFFF) return 0xFFFD;
  return c;
}

void AddReference(std::string& Out, char32_t C) {
  Out += "&#";
  Out += std::to_string(static_cast<uint32_t>(C));
  Out += ';';
}

// ASCII bytes; every other character as one numeric reference per code point.
std::string AsciiWithReferences(StringView S) {
  std::string out;
  out.reserve(S.size() + S.size() / 8);
  for (size_t i = 0, n; i < S.size(); i += n) {
    char32_t c = CodePointAt(S, i, n);
    if (c < 128)
      out += static_cast<char>(c);
    else
      AddReference(out, c);
  }
  return out;
}

// The text in CodePage; a character the code page cannot hold (it does not
// come back unchanged) becomes a numeric reference instead of a stand-in.
std::string CodePageWithReferences(StringView S, int CodePage) {
  std::unordered_map<char32_t, std::string> known;
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0, n; i < S.size(); i += n) {
    char32_t c = CodePointAt(S, i, n);
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    auto it = known.find(c);
    if (it == known.end()) {
      // An unpaired surrogate stands for U+FFFD.
      String one = c == 0xFFFD ? String(u"\uFFFD") : String(S.substr(i, n));
      RawByteString b = StringToCodePage(one, CodePage);
      std::string bytes;
      if (!b.empty() && CodePageToString(b, CodePage) == one)
        bytes.assign(b.data(), b.size());
      else
        AddReference(bytes, c);
      it = known.emplace(c, std::move(bytes)).first;
    }
    out += it->second;
  }
  return out;
}

std::string Utf16LEBytes(StringView S) {
  std::string out;
  out.resize(S.size() * 2);
  for (size_t i = 0; i < S.size(); ++i) {
    out[2 * i] = static_cast<char>(S[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(S[i] >> 8);
  }
  return out;
}

String Utf16LEText(std::string_view B) {
  String s(B.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<Char>(static_cast<uint8_t>(B[2 * i]) | (static_cast<uint8_t>(B[2 * i + 1]) << 8));
  return s;
}

String Utf16BEText(std::string_view B) {
  String s(B.size() / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<Char>((static_cast<uint8_t>(B[2 * i]) << 8) | static_cast<uint8_t>(B[2 * i + 1]));
  return s;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

void WriteAll(TStream& AStream, std::string_view A, std::string_view B = {}) {
  if (!A.empty()) AStream.WriteBuffer(A.data(), static_cast<int64_t>(A.size()));
  if (!B.empty()) AStream.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

// ReplaceFileAtomically with the file's bytes written by Write.
void ReplaceFileWith(const String& FileName, const std::function<void(TStream&)>& Write) {
  fs::path target = PathOf(FileName);
  fs::path tmp = target;
  tmp += ".saving";
  for (int i = 2; fs::exists(tmp); ++i) {
    tmp = target;
    tmp += ".saving" + std::to_string(i);
  }
  String tmpName = UTF8ToString(tmp.string());
  try {
    {
      TFileStream f(tmpName, fmCreate);
      Write(f);
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) throw EFCreateError(Format(SFCreateError, {FileName, UTF8ToString(ec.message())}));
  } catch (...) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw;
  }
}

}  // namespace

void ReplaceFileAtomically(const String& FileName, std::string_view Head, std::string_view Body) {
  ReplaceFileWith(FileName, [&](TStream& F) { WriteAll(F, Head, Body); });
}

// --- HTML text -------------------------------------------------------------------------------

String THtDocument::GetOuterHTML() {
  TFastString fs(65535);
  WriteOuterHTML(this, fs);
  return fs.AsString();
}

String THtDocument::FormattedHTML(int Spaces) {
  const bool ownTag = WritesOwnTag(this);
  TFastString fs(65535);
  WriteDocumentStart(this, ownTag, fs);
  bool afterBlock = false;
  for (int i = 0; i < Count(); ++i) {
    THtNode* c = FNodes->GetNode(i);
    if (auto* h = dynamic_cast<THtmlNode*>(c))
      h->FastFormattedHTML(fs, 1, Spaces, afterBlock);
    else
      HtmlEscapeInto(c->FContent, fs);
  }
  if (ownTag) fs.Add2Char(u'\r', u'\n').Add(u"</").Add(FTag).AddChar(u'>');
  return fs.AsString();
}

String THtDocument::WrappedOuterHTML() {
  // Decided by what the text holds: an html document with a single child
  // writes no tag of its own and is wrapped like any fragment.
  String s = GetOuterHTML();
  if (!WrapsInHtml(this)) return s;
  return u"<html>" + s + u"</html>";
}

// --- saving ----------------------------------------------------------------------------------

void THtDocument::SavetoFile(const String& FileName, THtmlEncoding AEncoding) {
  switch (AEncoding) {
    case heANSI:
      SaveToFileANSI(FileName, 0);
      break;
    case heUTF16:
      SavetoFileUnicode(FileName);
      break;
    default:
      SaveToFileUTF8(FileName);
      break;
  }
}

void THtDocument::SaveToFileUTF8(const String& FileName) {
  TEncodingScope scope(this, heUTF8);
  // Encoded from the writer's chunks straight into the file: neither the
  // joined text nor its whole UTF-8 copy is built.
  TFastString fs(65535);
  WriteOuterHTML(this, fs);
  const bool wrap = WrapsInHtml(this);
  ReplaceFileWith(FileName, [&](TStream& F) {
    // The encoder's small blocks are gathered into large writes: handed on
    // one by one, a large document took thousands of writes to the file.
    struct TBlocks {
      TStream& F;
      std::string Bytes;
      void Write() {
        WriteAll(F, Bytes);
        Bytes.clear();
      }
    } out{F, std::string(kUtf8Mark)};
    constexpr size_t kWrite = size_t{1} << 18;
    out.Bytes.reserve(kWrite + 4096);
    TUtf8Writer w([](void* Out, const char* Data, size_t Size) {
      auto* o = static_cast<TBlocks*>(Out);
      o->Bytes.append(Data, Size);
      if (o->Bytes.size() >= kWrite) o->Write();
    }, &out);
    if (wrap) w.Add(u"<html>");
    for (const TFastStringChunk* c = fs.FirstChunk(); c; c = c->Next) w.Add(StringView(c->Data, c->Count));
    if (wrap) w.Add(u"</html>");
    w.Finish();
    out.Write();
  });
}

void THtDocument::SavetoFileUnicode(const String& FileName) {
  TEncodingScope scope(this, heUTF16);
  ReplaceFileAtomically(FileName, kUtf16Mark, Utf16LEBytes(WrappedOuterHTML()));
}

void THtDocument::SaveToFileANSI(const String& FileName, unsigned ACodePage) {
  TEncodingScope scope(this, heANSI, static_cast<int>(ACodePage));
  String s = WrappedOuterHTML();
  ReplaceFileAtomically(FileName, {}, CodePageWithReferences(s, AnsiCodePageOf(this)));
}

void THtDocument::SaveToFileANSIEncoded(const String& FileName) {
  TEncodingScope scope(this, heANSI);
  ReplaceFileAtomically(FileName, {}, AsciiWithReferences(WrappedOuterHTML()));
}

void THtDocument::SaveToStreamANSIEncoded(TStream& AStream) {
  TEncodingScope scope(this, heANSI);
  WriteAll(AStream, AsciiWithReferences(GetOuterHTML()));
}

void THtDocument::SavetoStream(TStream& AStream, THtmlEncoding AEncoding) {
  TEncodingScope scope(this, AEncoding);
  String s = WrappedOuterHTML();
  switch (AEncoding) {
    case heUTF16:
      WriteAll(AStream, kUtf16Mark, Utf16LEBytes(s));
      break;
    case heANSI:
      // The bytes follow the charset the text declares.
      WriteAll(AStream, CodePageWithReferences(s, AnsiCodePageOf(this)));
      break;
    default:
      WriteAll(AStream, kUtf8Mark, StringToUTF8(s));
      break;
  }
}

// --- local save ------------------------------------------------------------------------------

namespace {

// The local file name of a linked URL: a single name inside the folder,
// "" when nothing usable is left.
String LocalName(const String& Url) {
  size_t from = 0;
  while (from < Url.size() && Url[from] == u'/') ++from;
  String s = Url.substr(from);
  if (size_t q = s.find(u'?'); q != String::npos) s.resize(std::min(s.size(), q + 2));
  for (Char& c : s)
    if (c == u'*' || c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'%' || c == u'$' || c < 0x20 ||
        c == 0x7F)
      c = u'_';
  if (s == u"." || s == u"..") s.clear();
  return s;
}

// The name as a relative URL path segment.
String UrlSegment(const String& Name) {
  String s;
  for (Char c : Name) {
    if (c == u'%' || c == u'#' || c == u'?' || c == u' ')
      s += Format(u"%%%.2X", {static_cast<int>(c)});
    else
      s += c;
  }
  return s;
}

// Names given out in one local save: a name reused for another resource
// gets a numbered suffix; the same resource keeps its first name.
class TLocalNames {
 public:
  // Key: what the file holds; Name: the proposed name. Returns the name to
  // use and whether the file still has to be written.
  String Take(const String& Key, const String& Name, bool& Fresh) {
    if (auto it = FByKey.find(Key); it != FByKey.end()) {
      Fresh = false;
      return it->second;
    }
    String name = Name;
    for (int i = 2; FUsed.count(name); ++i) name = Name + u"_" + IntToStr(i);
    Fresh = true;
    return name;
  }
  void Written(const String& Key, const String& Name) {
    FByKey[Key] = Name;
    FUsed.insert({Name, true});
  }

 private:
  std::map<String, String> FByKey;
  std::map<String, bool> FUsed;
};

}  // namespace

void THtDocument::SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding) {
  const fs::path folder = fs::path(PathOf(FileName)) += ".files";
  // The references are URLs: the document's own name is escaped like the
  // linked files' names ("#" in it would start a fragment).
  const String urlPrefix = UrlSegment(UTF8ToString(PathOf(FileName).filename().string()) + u".files") + u"/";
  TLocalNames names;

  // One linked resource: Fetch gives its bytes ("" for none).
  auto localise = [&](THtNode* N, const String& Attr, const String& Kind, int I, auto&& Fetch) {
    const String url = N->GetAttribute(Attr);
    try {
      String name = LocalName(url);
      if (name.empty()) name = IntToStr(I);
      bool fresh = false;
      const String key = Kind + url;
      name = names.Take(key, name, fresh);
      if (fresh) {
        std::string bytes = Fetch(url);
        if (bytes.empty()) return;
        fs::create_directories(folder);
        fs::path target = folder / fs::path(StringToUTF8(name));
        ReplaceFileAtomically(UTF8ToString(target.string()), {}, bytes);
        names.Written(key, name);
      }
      N->SetAttribute(Attr, urlPrefix + UrlSegment(name));
    } catch (const std::exception&) {
      // The node keeps its attribute; the save goes on.
    }
  };

  TRef<THtNodeList> links = XPath(u"//link");
  for (int i = 0; links && i < links->Count(); ++i) {
    THtNode* n = links->GetNode(i);
    if (n->GetAttribute(u"href").empty() || LowerCase(n->GetAttribute(u"rel")).starts_with(u"alternate")) continue;
    localise(n, u"href", u"link:", i, [&](const String& Url) -> std::string {
      String text = GetURL(Url, dynamic_cast<TElement*>(n));
      if (text.empty()) return std::string();
      return std::string(kUtf8Mark) + StringToUTF8(text);
    });
  }
  TRef<THtNodeList> images = XPath(u"//img");
  for (int i = 0; OnGetImage && images && i < images->Count(); ++i) {
    THtNode* n = images->GetNode(i);
    const String src = n->GetAttribute(u"src");
    if (src.empty() || src.starts_with(u"data")) continue;
    localise(n, u"src", u"img:", i, [&](const String& Url) -> std::string {
      THtBytes b = OnGetImage(this, Url, dynamic_cast<TElement*>(n));
      return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    });
  }
  SavetoFile(FileName, AEncoding);
}

// --- loading ---------------------------------------------------------------------------------

void THtDocument::LoadfromFile(const String& FileName) {
  THtmlEncoding enc = heDefault;
  {
    TFileStream f(FileName, fmOpenRead);
    uint8_t mark[3] = {0, 0, 0};
    int64_t n = f.Read(mark, 3);
    if (n >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
      enc = heUTF8;
    else if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xFE)
      enc = heUTF16;
  }
  String raw = LoadTextFile(FileName);
  // The lines joined with CR LF, a break after the last one too.
  String text;
  text.reserve(raw.size() + raw.size() / 32 + 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    Char c = raw[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n') ++i;
      text += u"\r\n";
    } else {
      text += c;
    }
  }
  if (!text.empty() && !text.ends_with(u"\r\n")) text += u"\r\n";
  CurrentFile = FileName;
  Parse(text, enc, 0);
}

void THtDocument::LoadfromStream(TStream& AStream, THtmlEncoding AEncoding, int ACodePage) {
  std::string b;
  {
    char buf[65536];
    for (int64_t n; (n = AStream.Read(buf, sizeof buf)) > 0;) b.append(buf, static_cast<size_t>(n));
  }
  std::string_view v(b);
  String text;
  if (v.starts_with(kUtf8Mark))
    text = UTF8ToString(v.substr(3));
  else if (v.starts_with(kUtf16Mark))
    text = Utf16LEText(v.substr(2));
  else if (v.starts_with("\xFE\xFF"))
    text = Utf16BEText(v.substr(2));
  else if (AEncoding == heUTF16)
    text = Utf16LEText(v);
  else if (AEncoding == heANSI)
    text = AnsiToString(v);
  else
    text = UTF8ToString(v);
  Parse(text, heDefault, ACodePage);
}

}  // namespace ht
