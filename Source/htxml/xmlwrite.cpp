// THtXMLNode writers: the compact and indented forms as UTF-16 text and as
// UTF-8 bytes, the escaping of text, and the file savers.
#include <cstdint>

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

// Nodes without tag, in both forms.
template <class Out, class AddText>
void WriteTagless(const THtNode* N, Out& FS, AddText Add) {
  switch (N->TagType) {
    case htComment:
      Add(FS, u"<!--"), Add(FS, N->FContent), Add(FS, u"-->");
      break;
    case htDirective:
      Add(FS, u"<?"), Add(FS, N->FContent), Add(FS, u"?>");
      break;
    case htCData:
      Add(FS, u"<![CDATA["), Add(FS, N->FContent), Add(FS, u"]]>");
      break;
    default:
      Add(FS, XMLEscape(N->FContent));
      break;
  }
}

void Add16(TFastString& FS, StringView S) { FS.Add(S); }
void Add8(TFastRawString& FS, StringView S) { FS.AddUTF8(S); }

bool HasElementChild(const THtNode* N) {
  if (N->FNodes)
    for (THtNode* c : *N->FNodes)
      if (c->TagType == htIdent) return true;
  return false;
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

// --- compact form -------------------------------------------------------------------

void THtXMLNode::WriteCompact(TFastString& FS) const {
  if (FTag.empty()) {
    WriteTagless(this, FS, Add16);
    return;
  }
  FS.AddChar(u'<').Add(FTag);
  if (FAttributes) FastAsString(*FAttributes, FS);
  if (!FNodes && FContent.empty()) {
    FS.Add(u"/>");
    return;
  }
  FS.AddChar(u'>');
  // Blank text between child elements is layout, not content.
  if (!(Count() > 0 && IsBlank(FContent))) FS.Add(XMLEscape(FContent));
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (const THtXMLNode* x = AsXML(c))
        x->WriteCompact(FS);
      else
        WriteTagless(c, FS, Add16);
    }
  FS.Add(u"</").Add(FTag).AddChar(u'>');
}

void THtXMLNode::WriteCompactUTF8(TFastRawString& FS) const {
  if (FTag.empty()) {
    WriteTagless(this, FS, Add8);
    return;
  }
  FS.AddChar('<').AddUTF8(FTag);
  if (FAttributes) FastAsUTF8String(*FAttributes, FS);
  if (!FNodes && FContent.empty()) {
    FS.Add("/>");
    return;
  }
  FS.AddChar('>').AddUTF8(XMLEscape(FContent));
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (const THtXMLNode* x = AsXML(c))
        x->WriteCompactUTF8(FS);
      else
        WriteTagless(c, FS, Add8);
    }
  FS.Add("</").AddUTF8(FTag).AddChar('>');
}

// --- indented form ----------------------------------------------------------------

void THtXMLNode::WriteIndented(TFastString& FS, int Depth, bool First) const {
  if (FTag.empty()) {
    WriteTagless(this, FS, Add16);
    return;
  }
  if (!First) FS.Add2Char(u'\r', u'\n').AddSpaces(2 * Depth);
  FS.AddChar(u'<').Add(FTag);
  if (FAttributes) FastAsString(*FAttributes, FS);
  if (!FNodes && FContent.empty()) {
    FS.Add(u"/>");
    return;
  }
  FS.AddChar(u'>').Add(XMLEscape(FContent));
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (const THtXMLNode* x = AsXML(c))
        x->WriteIndented(FS, Depth + 1, false);
      else
        WriteTagless(c, FS, Add16);
    }
  if (HasElementChild(this)) FS.Add2Char(u'\r', u'\n').AddSpaces(2 * Depth);
  FS.Add(u"</").Add(FTag).AddChar(u'>');
}

void THtXMLNode::WriteIndentedUTF8(TFastRawString& FS, int Depth) const {
  if (FTag.empty()) {
    WriteTagless(this, FS, Add8);
    return;
  }
  FS.Add2Char('\r', '\n').AddSpaces(2 * Depth);
  FS.AddChar('<').AddUTF8(FTag);
  if (FAttributes) FastAsUTF8String(*FAttributes, FS);
  if (!FNodes && FContent.empty()) {
    FS.Add("/>");
    return;
  }
  FS.AddChar('>').AddUTF8(XMLEscape(FContent));
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (const THtXMLNode* x = AsXML(c))
        x->WriteIndentedUTF8(FS, Depth + 1);
      else
        WriteTagless(c, FS, Add8);
    }
  if (HasElementChild(this)) FS.Add2Char('\r', '\n').AddSpaces(2 * Depth);
  FS.Add("</").AddUTF8(FTag).AddChar('>');
}

// --- entry points --------------------------------------------------------------------

void THtXMLNode::WritePIs(TFastString& FS) const {
  for (const String& pi : FProcessingInstructions) FS.Add(u"<?").Add(pi).Add(u"?>\r\n");
}

String THtXMLNode::Code() const {
  TFastString fs(16384);
  WritePIs(fs);
  WriteCompact(fs);
  return fs.AsString();
}

String THtXMLNode::InnerCode() const {
  if (FTag.empty()) return String();
  TFastString fs(16384);
  fs.Add(FContent);
  if (FNodes)
    for (THtNode* c : *FNodes) {
      if (const THtXMLNode* x = AsXML(c))
        x->WriteCompact(fs);
      else
        WriteTagless(c, fs, Add16);
    }
  return fs.AsString();
}

String THtXMLNode::FormattedCode() const {
  TFastString fs(16384);
  WritePIs(fs);
  WriteIndented(fs, 0, true);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8Code(bool AddHeader) const {
  TFastRawString fs(16384);
  if (AddHeader) fs.Add(kUTF8Header).AddChar('\n');
  WriteCompactUTF8(fs);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8FormattedCode(bool AddHeader) const {
  TFastRawString fs(16384);
  if (AddHeader) fs.Add(kUTF8Header);
  WriteIndentedUTF8(fs, 0);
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
