// THtXMLNode writers: the compact and indented forms as UTF-16 text and as
// UTF-8 bytes, the escaping of text, and the file savers.
#include <cstdint>
#include <vector>

#include "htmlpars/attributes.h"
#include "htmlpars/nodelist.h"
#include "htmlpars/serialize.h"
#include "htutils/codepages.h"
#include "htutils/faststring.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htxml/xmlnode.h"

namespace ht {

namespace {

// Added length of each character up to U+00FF.
struct TXMLEscapeTable {
  uint8_t Extra[256];
  constexpr TXMLEscapeTable() : Extra() {
    for (int c = 0; c <= 8; ++c) Extra[c] = 3;
    Extra[u'&'] = 4;
    Extra[u'<'] = 3;
    Extra[u'>'] = 3;
    Extra[0xA0] = 5;
  }
};
constexpr TXMLEscapeTable kXMLEscape;

inline bool IsHigh(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLow(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

constexpr char kUTF8Header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

inline const THtXMLNode* AsXML(const THtNode* N) {
  return N->Is<THtXMLNode>() ? static_cast<const THtXMLNode*>(N) : nullptr;
}

void PutText(TFastString& FS, StringView S) { FS.Add(S); }
void PutText(TFastRawString& FS, StringView S) { FS.AddUTF8(S); }
void PutAttributes(TFastString& FS, const THtAttributes& A) { FastAsString(A, FS); }
void PutAttributes(TFastRawString& FS, const THtAttributes& A) { FastAsUTF8String(A, FS); }

// Nodes without tag, in both forms.
template <class Out>
void WriteTagless(const THtNode* N, Out& FS) {
  switch (N->TagType) {
    case htComment:
      PutText(FS, u"<!--"), PutText(FS, N->FContent), PutText(FS, u"-->");
      break;
    case htDirective:
      PutText(FS, u"<?"), PutText(FS, N->FContent), PutText(FS, u"?>");
      break;
    case htCData:
      PutText(FS, u"<![CDATA["), PutText(FS, N->FContent), PutText(FS, u"]]>");
      break;
    default:
      PutText(FS, XMLEscape(N->FContent));
      break;
  }
}

bool HasElementChild(const THtNode* N) {
  if (N->FNodes)
    for (THtNode* c : *N->FNodes)
      if (c->TagType == htIdent) return true;
  return false;
}

// The writer of one form: how an element opens and closes. Only XML
// elements are written as elements; any other node as text.
template <class Out>
struct TFormWriter {
  Out& FS;
  bool Indented;
  // The compact UTF-16 form leaves out blank text between child elements
  // (layout, not content).
  bool SkipLayout;
  // Indented forms: whether the outermost element begins on a new line.
  bool BreakFirst;

  void Break(int Depth) {
    FS.Add2Char('\r', '\n');
    FS.AddSpaces(2 * Depth);
  }
  // False when the element closed itself.
  bool Open(const THtXMLNode* N, int Depth) {
    if (Indented && (Depth > 0 || BreakFirst)) Break(Depth);
    FS.AddChar('<');
    PutText(FS, N->FTag);
    if (N->FAttributes) PutAttributes(FS, *N->FAttributes);
    if (!N->FNodes && N->FContent.empty()) {
      FS.Add2Char('/', '>');
      return false;
    }
    FS.AddChar('>');
    if (!(SkipLayout && N->Count() > 0 && IsBlank(N->FContent))) PutText(FS, XMLEscape(N->FContent));
    return true;
  }
  void Close(const THtNode* N, int Depth) {
    if (Indented && HasElementChild(N)) Break(Depth);
    FS.Add2Char('<', '/');
    PutText(FS, N->FTag);
    FS.AddChar('>');
  }
};

// Writes N and its subtree depth first with a stack of open elements, not
// by recursion: trees built by code may be deeper than the call stack
// allows.
template <class Out>
void WriteTree(const THtNode* N, TFormWriter<Out> W) {
  const THtXMLNode* x = AsXML(N);
  if (!x || x->FTag.empty()) {
    WriteTagless(N, W.FS);
    return;
  }
  if (!W.Open(x, 0)) return;
  struct TFrame {
    const THtNode* Node;
    int Next;
  };
  std::vector<TFrame> open{{x, 0}};
  while (!open.empty()) {
    TFrame& f = open.back();
    const THtNode* n = f.Node;
    int depth = static_cast<int>(open.size());
    if (n->FNodes && f.Next < n->FNodes->Count()) {
      const THtNode* c = n->FNodes->GetNode(f.Next++);
      const THtXMLNode* cx = AsXML(c);
      if (!cx || cx->FTag.empty())
        WriteTagless(c, W.FS);
      else if (W.Open(cx, depth))
        open.push_back({cx, 0});  // f is not used after this
    } else {
      W.Close(n, depth - 1);
      open.pop_back();
    }
  }
}

}  // namespace

String XMLEscape(const String& S) {
  size_t extra = 0;
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    if (c < 256)
      extra += kXMLEscape.Extra[c];
    else if (IsHigh(c) && i + 1 < n && IsLow(S[i + 1])) {
      extra += 8;
      ++i;
    }
  }
  // Text that needs nothing is handed back as it is.
  if (extra == 0) return S;
  String r;
  r.reserve(n + extra);
  for (size_t i = 0; i < n; ++i) {
    Char c = S[i];
    if (c < 256 && kXMLEscape.Extra[c]) {
      if (c <= 8) {
        r += u"&#";
        r += static_cast<Char>(u'0' + c);
        r += u';';
      } else if (c == u'&') {
        r += u"&amp;";
      } else if (c == u'<') {
        r += u"&lt;";
      } else if (c == u'>') {
        r += u"&gt;";
      } else {
        r += u"&#160;";
      }
    } else if (IsHigh(c) && i + 1 < n && IsLow(S[i + 1])) {
      uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                    (static_cast<uint32_t>(S[i + 1]) - 0xDC00);
      static constexpr char kHex[] = "0123456789ABCDEF";
      r += u"&#x";
      for (int shift = 20; shift >= 0; shift -= 4) r += static_cast<Char>(kHex[(cp >> shift) & 15]);
      r += u';';
      ++i;
    } else {
      r += c;
    }
  }
  return r;
}

// --- entry points --------------------------------------------------------------------

void THtXMLNode::WritePIs(TFastString& FS) const {
  for (const String& pi : FProcessingInstructions) FS.Add(u"<?").Add(pi).Add(u"?>\r\n");
}

String THtXMLNode::Code() const {
  TFastString fs(16384);
  WritePIs(fs);
  WriteTree(this, TFormWriter<TFastString>{fs, false, true, false});
  return fs.AsString();
}

String THtXMLNode::InnerCode() const {
  if (FTag.empty()) return String();
  TFastString fs(16384);
  fs.Add(FContent);
  if (FNodes)
    for (THtNode* c : *FNodes) WriteTree(c, TFormWriter<TFastString>{fs, false, true, false});
  return fs.AsString();
}

String THtXMLNode::FormattedCode() const {
  TFastString fs(16384);
  WritePIs(fs);
  WriteTree(this, TFormWriter<TFastString>{fs, true, false, false});
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8Code(bool AddHeader) const {
  TFastRawString fs(16384);
  if (AddHeader) fs.Add(kUTF8Header).AddChar('\n');
  WriteTree(this, TFormWriter<TFastRawString>{fs, false, false, false});
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8FormattedCode(bool AddHeader) const {
  TFastRawString fs(16384);
  if (AddHeader) fs.Add(kUTF8Header);
  WriteTree(this, TFormWriter<TFastRawString>{fs, true, false, true});
  return fs.AsString();
}

void THtXMLNode::SaveToFileANSI(const String& FileName) const {
  SaveRawFile(StringToAnsi(Code()), FileName);
}

void THtXMLNode::SaveToFileUTF8(const String& FileName) const {
  SaveRawFile("\xEF\xBB\xBF" + UTF8Code(true), FileName);
}

void THtXMLNode::SaveToFileUTF8Format(const String& FileName) const {
  SaveRawFile("\xEF\xBB\xBF" + UTF8FormattedCode(true), FileName);
}

}  // namespace ht
