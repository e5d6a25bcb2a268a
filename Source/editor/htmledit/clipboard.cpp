// The editor's copy, cut and paste. Paste takes the richest usable format
// (metafile through the image converter, picture, RTF, "HTML Format",
// text), turns it into an HTML fragment and inserts it at the caret.
//
// Pasted HTML comes from anywhere: the analyzer's allow-lists decide what
// of it stays (CleanPastedTree), embedding fetches only pictures from the
// web, and nothing a page carries runs, reads a local file or restyles the
// document, in the editor or in the files saved from it.
#include <algorithm>

#include "base/stream.h"
#include <vector>

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "editor/htmledit/htmlanalyzer.h"
#include "framework/bitmap.h"
#include "framework/codecs.h"
#include "htcanvas/converters.h"
#include "htcanvasfmx/imagecodecs.h"
#include "htgif/gifimage.h"
#include "htmlcss/stylesheet.h"
#include "htmlcss/elementstyle.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmlpars/attributes.h"
#include "htmlpars/serialize.h"
#include "htplatform/clipboard.h"
#include "htplatform/panelrequests.h"
#include "htrtf/rtfparser.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

constexpr StringView kStartMarker = u"<!--StartFragment-->";
constexpr StringView kEndMarker = u"<!--EndFragment-->";

bool StartsWith(StringView S, StringView P) { return S.substr(0, P.size()) == P; }
bool EndsWith(StringView S, StringView P) { return S.size() >= P.size() && S.substr(S.size() - P.size()) == P; }

String Lower(StringView S) {
  String r(S);
  for (Char& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
  return r;
}

String TrimBlanks(StringView S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] <= u' ') ++b;
  while (e > b && S[e - 1] <= u' ') --e;
  return String(S.substr(b, e - b));
}

// The folder of the payload's "SourceURL:"; "" without one or without a
// line end after it.
String ClipSourceBase(const String& H) {
  const size_t p = H.find(u"SourceURL:");
  if (p == String::npos) return String();
  const size_t e = H.find_first_of(u"\r\n", p);
  if (e == String::npos) return String();
  String src = TrimBlanks(StringView(H).substr(p + 10, e - p - 10));
  // This editor's own payloads carry the source URL-encoded.
  if (src.find(u":/") == String::npos && src.find(u"%3a") != String::npos) src = URLDecode(src);
  const size_t s = src.find_last_of(u"/\\");
  return s == String::npos ? String() : src.substr(0, s + 1);
}

// The text of every complete style element.
String CollectStyles(const String& H) {
  String css;
  for (size_t p = H.find(u"<style"); p != String::npos; p = H.find(u"<style", p)) {
    const size_t gt = H.find(u'>', p);
    if (gt == String::npos) break;
    const size_t end = H.find(u"</style>", gt + 1);
    if (end == String::npos) break;
    css.append(H, gt + 1, end - gt - 1);
    p = end + 8;
  }
  return css;
}

// A payload without markers: the "Name:value" header lines before the
// first tag are not content.
size_t HeaderEnd(const String& H) {
  size_t i = 0;
  while (i < H.size() && H[i] != u'<') {
    size_t eol = H.find_first_of(u"\r\n", i);
    const size_t lineEnd = eol == String::npos ? H.size() : eol;
    const size_t colon = H.find(u':', i);
    const bool blank = TrimBlanks(StringView(H).substr(i, lineEnd - i)).empty();
    const bool header = colon != String::npos && colon < lineEnd && colon > i &&
                        std::all_of(H.begin() + static_cast<ptrdiff_t>(i), H.begin() + static_cast<ptrdiff_t>(colon),
                                    [](Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); });
    if (!blank && !header) break;
    if (eol == String::npos) return H.size();
    i = eol + 1;
  }
  return i;
}

String ClipFragment(const String& H, size_t& Start) {
  Start = H.find(kStartMarker);
  String f;
  if (Start != String::npos) {
    f = H.substr(Start + kStartMarker.size());
    const size_t e = f.find(kEndMarker);
    if (e != String::npos) f.resize(e);
  } else {
    f = H.substr(HeaderEnd(H));
  }
  if (StartsWith(f, u"\r\n")) f.erase(0, 2);
  if (EndsWith(f, u"\r\n")) f.resize(f.size() - 2);
  return f;
}

// Rows or columns of a spreadsheet go into the table tag the payload
// carries before the fragment.
void WrapTableParts(String& F, const String& H, size_t Start) {
  const String t = TrimBlanks(F);
  if (!StartsWith(t, u"<col ") && !StartsWith(t, u"<tr ") && !StartsWith(t, u"<col>") && !StartsWith(t, u"<tr>"))
    return;
  String open = u"<table style=\"border-collapse: collapse\">";
  if (Start != String::npos) {
    const size_t tp = Start > 0 ? H.rfind(u"<table ", Start - 1) : String::npos;
    const size_t gt = tp == String::npos ? String::npos : H.find(u'>', tp);
    if (gt != String::npos && gt < Start) open = H.substr(tp, gt - tp + 1);
  }
  F = open + F + u"</table>";
}

THtNode* NextNode(THtNode* N, THtNode* Root, bool SkipChildren) {
  if (!SkipChildren && N->Count() > 0) return N->GetNode(0);
  for (THtNode* n = N; n && n != Root; n = n->Parent())
    if (n->NextSibling()) return n->NextSibling();
  return nullptr;
}

bool DecodesAsGif(const uint8_t* P, size_t N) {
  try {
    TMemoryStream s;
    s.Write(P, static_cast<int64_t>(N));
    s.SetPosition(0);
    THtGifImage gif;
    gif.LoadFromStream(s);
    // A screen far larger than the bytes can fill (a few bytes placing a
    // frame far out) is refused as the document's pictures refuse it.
    return !gif.Empty() && PictureSizeAllowed(gif.BitmapRect().Right, gif.BitmapRect().Bottom, N);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

String THtmlEditor::PictureType(const THtBytes& B) {
  const auto* p = reinterpret_cast<const uint8_t*>(B.data());
  const size_t n = B.size();
  if (n == 0) return String();
  TBitmap bmp;
  if (n > 4 && p[0] == 0x89 && p[1] == 'P') return DecodeImageBytes(4, p, n, bmp) ? u"image/png" : String();
  if (n > 3 && p[0] == 0xFF && p[1] == 0xD8) return DecodeImageBytes(3, p, n, bmp) ? u"image/jpeg" : String();
  if (n > 2 && p[0] == 'B' && p[1] == 'M') return DecodeImageBytes(2, p, n, bmp) ? u"image/bmp" : String();
  if (n >= 13 && (std::string_view(reinterpret_cast<const char*>(p), 6) == "GIF87a" ||
                  std::string_view(reinterpret_cast<const char*>(p), 6) == "GIF89a"))
    return DecodesAsGif(p, n) ? u"image/gif" : String();
  const std::string_view head(reinterpret_cast<const char*>(p), std::min<size_t>(n, 1024));
  const size_t lt = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (lt != std::string_view::npos && head[lt] == '<' && head.find("<svg") != std::string_view::npos)
    return u"image/svg+xml";
  return String();
}

namespace {

// LF and a lone CR as CR LF.
String NormalizeLineEnds(const String& S) {
  String r;
  r.reserve(S.size() + S.size() / 16);
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'\r') {
      r += u"\r\n";
      if (i + 1 < S.size() && S[i + 1] == u'\n') ++i;
    } else if (S[i] == u'\n') {
      r += u"\r\n";
    } else {
      r += S[i];
    }
  }
  return r;
}

String ReplaceAll(const String& S, StringView From, StringView To) {
  String r;
  r.reserve(S.size());
  size_t p = 0;
  for (size_t q = S.find(From.data(), 0, From.size()); q != String::npos;
       q = S.find(From.data(), p, From.size())) {
    r.append(S, p, q - p);
    r.append(To);
    p = q + From.size();
  }
  r.append(S, p, String::npos);
  return r;
}

}  // namespace

// --- copy and cut ---

void THtmlEditor::CopySelectiontoClipboard() {
  if (!FDoc) return;
  if (FDoc->Selection && !FDoc->Selection->IsEmpty()) {
    THtPanel::CopySelectiontoClipboard();
    return;
  }
  TElement* e = fCurrent;
  if (!e) return;
  if (auto* img = ObjectAs<TImageElement>(e)) {
    if (img->HI) THtClipboard::SetImage(img->HI);
    return;
  }
  const TDisplayStyle d = e->FStyle ? e->FStyle->Display() : dsInline;
  const bool block = !e->IsText() && (d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup ||
                                      d == dsListItem || d == dsFlex);
  if (e->IsReplacedElement() || block) THtClipboard::SetHTML(e->OuterHTML(), e->InnerText(), Location());
}

void THtmlEditor::CutSelectiontoClipboard() {
  CopySelectiontoClipboard();
  if (CanEdit()) DeleteSelection(true, true, true);
}

// --- paste ---

void THtmlEditor::PastefromClipboard() {
  if (!FDoc || !CanEdit()) return;
  if (DropStaleCaret()) return;
  if (!fCurrent) CaretEnd();
  // An empty page takes the whole fragment (AddHTMLAtCursor).
  if (!fCurrent && !IsEmptyElement(FDoc->Body())) return;
  if (THtClipboard::HasEMF() && THtDocumentConverter::ImageConverter() && !THtClipboard::HasRTF() && PasteEMF())
    return;
  if (THtClipboard::HasImage()) {
    try {
      if (PasteImageFromClipboard()) return;
    } catch (const std::exception&) {
      // A picture that fails leaves the other formats to try.
    }
  }
  if (THtClipboard::HasRTF())
    InsertForeignContent(RTFtoHTML(THtClipboard::GetRTF()), String());
  else if (THtClipboard::HasHTML())
    InsertForeignContent(THtClipboard::GetHTML(), String());
  else
    InsertForeignContent(String(), THtClipboard::GetText());
}

void THtmlEditor::PasteTextfromClipboard() {
  if (!FDoc || !CanEdit()) return;
  if (DropStaleCaret()) return;
  if (!fCurrent) CaretEnd();
  // An empty page takes the whole fragment (AddHTMLAtCursor).
  if (!fCurrent && !IsEmptyElement(FDoc->Body())) return;
  InsertForeignContent(String(), THtClipboard::GetText());
}

// Drops come here too: one cleaning for everything from outside.
void THtmlEditor::InsertForeignContent(String HTML, const String& Text) {
  if (!HTML.empty())
    CleanClipboardHTML(HTML);
  else
    HTML = TextAsPastedHTML(Text);
  if (!HTML.empty()) AddHTMLAtCursor(HTML);
}

// Text keeps its line breaks where the caret's element shows them.
String THtmlEditor::TextAsPastedHTML(const String& Text) {
  String text = HtmlEscape(NormalizeLineEnds(Text));
  const TWhiteSpace ws = fCurrent && fCurrent->FStyle ? fCurrent->FStyle->WhiteSpace : wsNormal;
  if (ws != wsPre && ws != wsPreWrap) PlainTextToHTML(text, fEditorOptions);
  if (fOnPrepareClipboardText) fOnPrepareClipboardText(this, text);
  return text;
}

bool THtmlEditor::PasteImageFromClipboard() {
  if (!THtClipboard::HasImage()) return false;
  THtBytes bytes = BitmapToPNG();
  if (bytes.empty()) bytes = THtClipboard::GetImage();
  // Bytes that are no picture would paste as a broken image.
  if (bytes.empty() || PictureType(bytes).empty()) return false;
  if (fOnPrepareClipboardImageEx) {
    bool handled = false;
    fOnPrepareClipboardImageEx(this, bytes, handled);
    if (handled) return true;
  }
  if (fOnPrepareClipboardImage) fOnPrepareClipboardImage(this, bytes);
  if (bytes.empty()) return true;
  AddImageAtCursor(bytes, String(), String(), String());
  return true;
}

bool THtmlEditor::PasteEMF() {
  auto converter = THtDocumentConverter::ImageConverter();
  if (!converter) return false;
  const THtBytes bytes = THtClipboard::GetEMF();
  if (bytes.empty()) return false;
  AddHTMLAtCursor(converter->MetafiletoHTML(nullptr, bytes, 0, 0, 0, false));
  return true;
}

THtBytes THtmlEditor::BitmapToPNG() {
  const THtBytes bmp = THtClipboard::GetBitmap();
  if (bmp.empty()) return THtBytes();
  TBitmap bitmap;
  if (!DecodeBMP(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size(), bitmap)) return THtBytes();
  const std::vector<uint8_t> png = EncodePNG(bitmap);
  return THtBytes(png.begin(), png.end());
}

// --- cleaning the "HTML Format" payload ---

void THtmlEditor::CleanClipboardHTML(String& HTML) {
  const String payload = HTML;
  const String base = ClipSourceBase(payload);
  TPasteCleaning cleaning;
  cleaning.Base = base;
  cleaning.KeepStyles = !fEditorOptions.Contains(eoClearPastedFormatting);
  // A pasted style sheet would restyle the whole document: its plain rules
  // go into the pasted elements' own styles instead.
  cleaning.InlineRules = fEditorOptions.Contains(eoEmbedPastedStyles);
  if (cleaning.InlineRules && payload.find(u"<style") != String::npos) cleaning.Sheets = CollectStyles(payload);
  size_t start = String::npos;
  String f = ClipFragment(payload, start);
  WrapTableParts(f, payload, start);
  TOwned<THtmlNode> root = MakeOwned<THtmlNode>();
  root->Parse(f);
  if (fEditorOptions.Contains(eoEmbedPastedImages)) ConvertVectorImages(root.get());
  CleanPastedTree(root.get(), cleaning);
  RewritePastedTree(root.get(), base);
  f = root->InnerHTML();
  if (StartsWith(f, u"<body>") && EndsWith(f, u"</body>")) f = f.substr(6, f.size() - 13);
  if (fOnPrepareClipboardText) fOnPrepareClipboardText(this, f);
  HTML = f;
}

void THtmlEditor::RewritePastedTree(THtmlNode* Root, const String& Base) {
  const bool embed = fEditorOptions.Contains(eoEmbedPastedImages);
  const bool clear = fEditorOptions.Contains(eoClearPastedFormatting);
  // Only a web page's folder gives relative images their place: joined to
  // a local page's folder they would name local files.
  const bool webBase = IsWebURL(Base);
  std::vector<THtNode*> spans;
  for (THtNode* n = Root->Count() ? Root->GetNode(0) : nullptr; n; n = NextNode(n, Root, false)) {
    const String tag = Lower(n->Tag());
    auto* h = static_cast<THtmlNode*>(n);
    if (tag == u"img" && (embed || webBase)) {
      String src = n->GetAttribute(u"src");
      if (webBase && !src.empty() && !StartsWith(Lower(src), u"data:") && src.find(u":/") == String::npos) {
        src = CombineURL(Base, src);
        n->SetAttribute(u"src", src);
      }
      // Embedding fetches from the web only: a paste reads no local file.
      if (embed && IsWebURL(src)) EmbedImageSource(h);
    }
    if (clear && tag == u"span" && (!n->Attributes() || n->Attributes()->Count == 0)) spans.push_back(n);
  }
  // Unwrapped spans keep their children, so the other spans stay valid.
  for (THtNode* n : spans) {
    static_cast<THtmlNode*>(n)->MoveChildrentoParent(true);
    n->Parent()->DeleteChild(n);
  }
}

bool THtmlEditor::EmbedImageSource(THtmlNode* Img) {
  if (!FDoc) return false;
  THtBytes bytes = DoGetImage(FDoc, Img->GetAttribute(u"src"), nullptr);
  if (bytes.empty()) return false;
  if (fOnPrepareClipboardImage) fOnPrepareClipboardImage(this, bytes);
  const String type = PictureType(bytes);
  if (type.empty()) return false;
  Img->SetAttribute(u"src", u"data:" + type + u";base64," +
                                BytesToBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  return true;
}

// A word processor's vector images: the hook's HTML replaces the node (and
// is cleaned like the rest); only images on the web are fetched.
void THtmlEditor::ConvertVectorImages(THtmlNode* Root) {
  if (!FDoc) return;
  for (THtNode* n = Root->Count() ? Root->GetNode(0) : nullptr; n;) {
    THtNode* next = NextNode(n, Root, false);
    const String src = n->GetAttribute(u"src");
    const String ext = Lower(src.size() >= 3 ? src.substr(src.size() - 3) : src);
    if (Lower(n->Tag()) == u"v:imagedata" && (ext == u"wmz" || ext == u"emz") && IsWebURL(src)) {
      const THtBytes bytes = DoGetImage(FDoc, src, nullptr);
      String html;
      try {
        if (!bytes.empty()) html = ConvertVectorImage(bytes, src);
      } catch (const std::exception&) {
        html.clear();
      }
      if (!html.empty()) {
        next = NextNode(n, Root, true);
        static_cast<THtmlNode*>(n)->SetOuterHTML(html);
      }
    }
    n = next;
  }
}

String THtmlEditor::ConvertVectorImage(const THtBytes&, const String&) { return String(); }

// --- plain text ---

void THtmlEditor::PlainTextToHTML(String& Text, const THtEditorOptions& Options) {
  String t = NormalizeLineEnds(Text);
  if (EndsWith(t, u"\r\n")) t.resize(t.size() - 2);
  const bool asPara = Options.Contains(eoPasteTextAsPara);
  const bool blockAsPara = Options.Contains(eoPasteTextBlockAsPara);
  if (blockAsPara) {
    // A CR LF, the blank lines after it and the CR LF that closes the last
    // of them start a new paragraph.
    for (size_t p = t.find(u"\r\n"); p != String::npos;) {
      size_t q = p + 2;
      bool any = false;
      for (size_t e = t.find(u"\r\n", q); e != String::npos; e = t.find(u"\r\n", q)) {
        if (!TrimBlanks(StringView(t).substr(q, e - q)).empty()) break;
        q = e + 2;
        any = true;
      }
      if (!any) {
        p = t.find(u"\r\n", p + 2);
        continue;
      }
      t.replace(p, q - p, u"</p><p>");
      p = t.find(u"\r\n", p + 7);
    }
  }
  if (asPara || blockAsPara) {
    t = ReplaceAll(t, u"\r\n", asPara ? u"</p><p>" : u"<br/>");
    if (t.find(u"<p>") != String::npos) t = u"<p>" + t + u"</p>";
  } else {
    t = ReplaceAll(t, u"\r\n", u"<br/>");
  }
  Text = ReplaceAll(t, u"  ", u"&nbsp; ");
}

}  // namespace ht
