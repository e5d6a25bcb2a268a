/*
 * Converts a DOCX package to HTML in one walk over the tree of its main part. The package must be
 * open before Convert, which loads the main part, styles, relationships and numbering and then
 * starts ProcessNode. Each element goes first to WriteSpecial, which writes certain elements
 * whole; the others pass through OpenElement and CloseElement, which put an HTML tag around their
 * children. Fields, text frames, cell borders, waiting text boxes and collected notes live in
 * members shared by these methods, so the order of the calls decides the result.
 */
#include "htrtf/docxconverter.h"

#include "base/exceptions.h"
#include "base/stream.h"
#include "htmlpars/serialize.h"
#include "htrtf/docxnodes.h"
#include "htrtf/symbolfont.h"
#include "htrtf/zipfile.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

using namespace docx;

namespace {

constexpr char16_t kCRLF[] = u"\r\n";
constexpr char16_t kMainPart[] = u"word/document.xml";

struct TTagRec {
  StringView DOCX;
  StringView HTML;
};

// An element missing from this table gets an empty tag: its children are still walked, but it
// writes no tag of its own unless OpenElement chooses one, as for link fields.
constexpr TTagRec DOCXTagMap[] = {
    {u"w:hyperlink", u"a"}, {u"w:p", u"p"},         {u"w:r", u"span"},       {u"w:tc", u"td"},
    {u"w:tr", u"tr"},       {u"w:tbl", u"table"},   {u"w:document", u"html"}, {u"w:body", u"body"},
};

StringView MapTag(StringView Tag) {
  for (const TTagRec& r : DOCXTagMap)
    if (r.DOCX == Tag) return r.HTML;
  return {};
}

bool IsProperties(const TDocxNode* E) {
  if (!E) return false;
  const StringView t = E->FTag;
  return t == u"w:pPr" || t == u"w:rPr" || t == u"w:tblPr" || t == u"w:tcPr" || t == u"w:trPr";
}

// A cell's span as the grid walks count it: 1 without a valid one.
int64_t CellSpan(const TDocxNode* Cell) {
  const int64_t span = IntegerOr(Val(ChildPath(Cell, u"w:tcPr/w:gridSpan")), 1);
  return span < 1 ? 1 : span;
}

// The target of a HYPERLINK field instruction: its address, and "#" and the
// bookmark named by its "\\l" switch; empty for any other field.
String FieldLinkTarget(StringView Instr) {
  // Splits the instruction into words. Quoted text is one word without its quotes, spaces
  // included, and a missing closing quote takes the rest. With the words HYPERLINK, "a b.htm", \l
  // and "top" the result is a b.htm#top.
  std::vector<String> words;
  for (size_t i = 0; i < Instr.size();) {
    if (Instr[i] <= u' ') {
      ++i;
      continue;
    }
    String w;
    if (Instr[i] == u'"') {
      const size_t close = Instr.find(u'"', i + 1);
      const size_t end = close == StringView::npos ? Instr.size() : close;
      w = String(Instr.substr(i + 1, end - i - 1));
      // After a missing closing quote this is one past the size, which still ends the loop.
      i = end + 1;
    } else {
      while (i < Instr.size() && Instr[i] > u' ') w += Instr[i++];
    }
    words.push_back(std::move(w));
  }
  if (words.empty() || UpperCase(words[0]) != u"HYPERLINK") return String();
  String address, anchor;
  for (size_t k = 1; k < words.size(); ++k) {
    const String& w = words[k];
    if (w.size() == 2 && w[0] == u'\\') {
      // Setting this bit lowers an ASCII letter, so \L and \l are the same switch.
      const Char sw = static_cast<Char>(w[1] | 0x20);
      // Switches with an argument: bookmark, tooltip, target frame.
      if (sw == u'l' && k + 1 < words.size()) anchor = words[++k];
      else if ((sw == u'o' || sw == u't') && k + 1 < words.size()) ++k;
    } else if (address.empty()) {
      // The first word that is neither a switch nor a switch's argument is the address; later ones
      // are ignored.
      address = w;
    }
  }
  // With a bookmark alone the address is empty and the result, such as #top, links within the
  // document.
  return anchor.empty() ? address : address + u"#" + anchor;
}

// The href attribute of a link, as the converter writes it.
String HrefAttr(const String& Target) { return u" href =\"" + HtmlAttrEscape(Target) + u"\""; }

String FileExtension(const String& Name) {
  const size_t dot = Name.rfind(u'.');
  // The dot belongs to the result: image1.png gives .png, and a name without a dot gives an empty
  // string.
  return dot == String::npos ? String() : Name.substr(dot);
}

}  // namespace

// Replaces each character outside ASCII letters, digits, hyphen and underscore, so that an id with
// spaces stays a single class name: "My Style" becomes My_Style.
String DOCXStyleClass(StringView Id) {
  String r(Id);
  for (Char& c : r)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
      c = u'_';
  return r;
}

// --- loading ---------------------------------------------------------------------

// --- the output ------------------------------------------------------------------

void TDOCXOutput::AppendBytes(void* Output, const char* Data, size_t Size) {
  TDOCXOutput& o = *static_cast<TDOCXOutput*>(Output);
  // Reach is told the buffer's present address and capacity and the size it is about to have,
  // before the append, which may move the buffer.
  o.fReach.Reach(o.fBytes.data(), o.fBytes.capacity(), o.fBytes.size() + Size);
  o.fBytes.append(Data, Size);
}

// Counts characters of the string or bytes of the UTF-8 text, depending on the mode. The two agree
// for ASCII, such as the end tag OpenElement takes back. A count beyond the length empties the
// text.
void TDOCXOutput::DeletefromEnd(int32_t Count) {
  if (Count <= 0) return;
  const auto count = static_cast<size_t>(Count);
  if (!fUTF8) {
    fText.resize(fText.size() - std::min(fText.size(), count));
    return;
  }
  // What the writer still has pending must reach fBytes first, or the cut would remove earlier
  // text instead.
  fWriter.Drain();
  fBytes.erase(fBytes.size() - std::min(fBytes.size(), count));
}

String TDOCXOutput::Text() { return fUTF8 ? UTF8ToString(TextUTF8()) : fText; }

// Shows the text so far without ending it. The replacement character goes into the returned copy
// alone, so that writing can continue and the low half can still arrive.
UTF8String TDOCXOutput::TextUTF8() {
  if (!fUTF8) return StringToUTF8(fText);
  fWriter.Drain();
  // All but a high surrogate waiting for its low half, which would end
  // the text as U+FFFD.
  return fWriter.Held() == 0 ? fBytes : fBytes + "\xEF\xBF\xBD";
}

String TDOCXOutput::Take() {
  if (!fUTF8) return std::move(fText);
  return UTF8ToString(TakeUTF8());
}

UTF8String TDOCXOutput::TakeUTF8() {
  if (!fUTF8) {
    UTF8String bytes = StringToUTF8(fText);
    fText = String();
    return bytes;
  }
  // This is the last call on the writer: the bytes are moved out next, and the output is spent
  // afterwards.
  fWriter.Finish();
  return std::move(fBytes);
}

TDOCXConverter::TDOCXConverter(bool UTF8Result) : fOut(std::make_unique<TDOCXOutput>(UTF8Result)) {}

TDOCXConverter::~TDOCXConverter() = default;

String TDOCXConverter::ConvertFile(const String& FileName, const TRTFPrepareImageEvent& AOnPrepareImage,
                                   std::shared_ptr<IHtImageConverter> AImageConverter) {
  TDOCXConverter c;
  c.SetOnPrepareImage(AOnPrepareImage);
  c.SetImageConverter(std::move(AImageConverter));
  c.ParseFile(FileName);
  return c.TakeHTML();
}

UTF8String TDOCXConverter::ConvertFileUTF8(const String& FileName, const TRTFPrepareImageEvent& AOnPrepareImage,
                                           std::shared_ptr<IHtImageConverter> AImageConverter) {
  // With true the output is gathered as UTF-8 from the start, so TakeUTF8 hands over the bytes
  // without converting the whole text at the end.
  TDOCXConverter c(true);
  c.SetOnPrepareImage(AOnPrepareImage);
  c.SetImageConverter(std::move(AImageConverter));
  c.ParseFile(FileName);
  return c.TakeUTF8();
}

String TDOCXConverter::ConvertStream(TStream& Stream, std::shared_ptr<IHtImageConverter> AImageConverter) {
  TDOCXConverter c;
  c.SetImageConverter(std::move(AImageConverter));
  c.ParseStream(Stream);
  return c.TakeHTML();
}

void TDOCXConverter::ParseFile(const String& AFileName) {
  // The member owns the stream, so that it outlives this call together with fZip, which was opened
  // on it. ParseStream, in contrast, leaves the stream with its caller.
  fInStream = std::make_unique<TFileStream>(AFileName, fmOpenRead);
  OpenPackage(fInStream.get());
  Convert();
}

void TDOCXConverter::ParseStream(TStream& Stream) {
  OpenPackage(&Stream);
  Convert();
}

void TDOCXConverter::ParseBytes(const TBytes& ABytes) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!ABytes.empty()) stream->WriteBuffer(ABytes.data(), static_cast<int64_t>(ABytes.size()));
  // Writing left the position at the end of the data; the package is opened from the start.
  stream->SetPosition(0);
  fInStream = std::move(stream);
  OpenPackage(fInStream.get());
  Convert();
}

std::unique_ptr<TDocxTree> TDOCXConverter::LoadPart(const String& Name) {
  // An absent part becomes an empty tree instead of null, so callers can search styles, numbering
  // or notes without a test and simply find nothing.
  if (fZip->Indexof(Name) < 0) return std::make_unique<TDocxTree>("<dummy/>");
  // A damaged part names itself before the reader's own message.
  try {
    TBytes bytes;
    fZip->Read(Name, bytes);
    return std::make_unique<TDocxTree>(std::move(bytes));
  } catch (Exception& e) {
    e.SetMessage(Name + u": " + e.Message());
    throw;
  }
}

void TDOCXConverter::OpenPackage(TStream* Stream) {
  fZip = std::make_unique<TZipFile>();
  fPackageSize = Stream->Size();
  try {
    fZip->Open(Stream);
  } catch (Exception& e) {
    e.SetMessage(u"DOCX package: " + e.Message());
    throw;
  }
}

void TDOCXConverter::Convert() {
  // Tested here because LoadPart would replace a missing main part by its dummy and the conversion
  // would succeed with an empty document.
  if (fZip->Indexof(kMainPart) < 0) throw Exception(String(u"DOCX package without its main part ") + kMainPart);
  fDoc = LoadPart(kMainPart);
  // The HTML takes about a character per byte of the document's XML, and
  // pictures about four thirds of their bytes: one text is reserved for
  // all of it.
  fOut->Reserve(fDoc->Size() + fDoc->Size() / 4 + static_cast<size_t>(std::max<int64_t>(fPackageSize, 0)) * 3 / 2);
  // These three must be in place before the walk, which looks up styles, links and list numbers as
  // it meets them. For the reservation above, a main part of size 400,000 in a package of 100,000
  // bytes gives 400,000 + 100,000 + 150,000 = 650,000.
  fStyles = LoadPart(u"word/styles.xml");
  fRels = LoadPart(u"word/_rels/document.xml.rels");
  fNumbers = LoadPart(u"word/numbering.xml");
  ProcessNode(fDoc->Root());
  fOut->Add(u"</body>");
}

TDocxNode* TDOCXConverter::FindRelationship(const String& Id) {
  // Compared as text: an id is data, never part of a query. The first
  // element with the id answers.
  auto [it, added] = fRelIndex.try_emplace(fRels->Root());
  // There is one index for each root, because fRels holds another part's tree while notes are
  // written, and the same id means another target there. The index is built by the first lookup
  // and kept, so later lookups scan nothing.
  if (added)
    ForEachElement(fRels->Root(), [&](TDocxNode* n) {
      ++RelationshipsScanned;
      if (n->HasAttribute(u"Id")) it->second.emplace(n->GetAttribute(u"Id"), n);
    });
  auto found = it->second.find(Id);
  return found == it->second.end() ? nullptr : found->second;
}

// --- the walker ------------------------------------------------------------------

int64_t TDOCXConverter::GridColumn(TDocxNode* Cell) {
  // The column is the sum of the spans of the elements before Cell: after spans of 2 and 1 it is
  // 3. Counting cells instead would go wrong as soon as one of them spans columns.
  const TDocxNode* row = Cell ? Cell->Parent() : nullptr;
  int64_t g = 0;
  if (!row) return 0;
  for (TDocxNode* c : row->Kids()) {
    if (c == Cell) break;
    if (IsElement(c)) g += CellSpan(c);
  }
  return g;
}

TDocxNode* TDOCXConverter::CellAtGridColumn(TDocxNode* Row, int64_t G) {
  TDocxNode* last = nullptr;
  TDocxNode* found = nullptr;
  // Takes spans off G until it falls below zero. With spans 2, 1, 1 and G = 2 the first leaves 0
  // and the second -1, so the second is the answer. A row that is too short gives its last
  // element, an empty row null.
  ForChildren(Row, [&](TDocxNode* c) {
    if (found) return;
    last = c;
    G -= CellSpan(c);
    if (G < 0) found = c;
  });
  return found ? found : last;
}

void TDOCXConverter::WriteText(TDocxNode* E) {
  const bool preserve = E->GetAttribute(u"xml:space") == u"preserve";
  if (preserve) fOut->Add(u"<span style=\"white-space: pre-wrap\">");
  if (!SpecialFieldText.empty()) {
    // A page-number field stands for its result; the result of any other
    // field is the text to show.
    const bool page = StrStartsWith(TrimLeft(SpecialFieldText), u"PAGE");
    // Cleared whatever the field is, so that an instruction affects just the first text after it.
    SpecialFieldText.clear();
    if (page) {
      fOut->Add(u"<span class=\"pagenum\"/>");
      if (preserve) fOut->Add(u"</span>");
      return;
    }
  }
  const String text = E->Value();
  // The result of a link field: each of its texts links, so the links nest
  // within the runs whatever runs the field spans.
  if (!fFieldLink.empty()) fOut->Add(u"<a").Add(HrefAttr(fFieldLink)).Add(u">");
  // HTML collapses plain spaces, so a text of nothing but spaces would shrink or vanish; its
  // spaces are written as non-breaking ones.
  if (!IsBlank(text))
    fOut->Add(HtmlEscape(text));
  else
    fOut->Add(ReplaceAll(text, u" ", u"&nbsp;"));
  if (!fFieldLink.empty()) fOut->Add(u"</a>");
  if (preserve) fOut->Add(u"</span>");
}

// Keeps a stack of the open fields: "begin" pushes, "separate" ends the instruction and starts the
// result, "end" pops. Marks without an open field and unknown types change nothing. The link for
// the following texts is then worked out anew from the stack.
void TDOCXConverter::FieldChar(const String& Type) {
  if (Type == u"begin") {
    fFields.emplace_back();
  } else if (Type == u"separate" && !fFields.empty()) {
    // Parsed at this point and not earlier, because the instruction may arrive in several pieces,
    // which WriteSpecial appends to Instr.
    fFields.back().Link = FieldLinkTarget(fFields.back().Instr);
    fFields.back().InResult = true;
  } else if (Type == u"end" && !fFields.empty()) {
    fFields.pop_back();
  } else {
    return;
  }
  // The innermost link field showing its result links the text, through
  // other fields nested in it.
  fFieldLink.clear();
  // Searched from the innermost field outwards: a page number nested in the result of a link field
  // has no link of its own, so its text keeps the outer one.
  for (auto it = fFields.rbegin(); it != fFields.rend(); ++it)
    if (it->InResult && !it->Link.empty()) {
      fFieldLink = it->Link;
      break;
    }
}

void TDOCXConverter::WriteSymbol(TDocxNode* E) {
  const String hex = E->GetAttribute(u"w:char");
  // Eight hex digits fill the 32 bits of c; a ninth would push the first one out.
  if (hex.empty() || hex.size() > 8) return;
  uint32_t c = 0;
  for (Char h : hex) {
    int d;
    if (h >= u'0' && h <= u'9')
      d = h - u'0';
    else if (h >= u'a' && h <= u'f')
      d = h - u'a' + 10;
    else if (h >= u'A' && h <= u'F')
      d = h - u'A' + 10;
    else
      return;
    c = c << 4 | static_cast<uint32_t>(d);
  }
  // Symbol fonts place their glyphs at U+F0xx.
  if (c > 0xF000) c -= 0xF000;
  // Zero, values past the end of Unicode and surrogate halves cannot stand as character
  // references, so nothing is written for them.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  const String font = CleanFontName(E->GetAttribute(u"w:font"));
  // The fonts' own tables give the Unicode character, which any font shows;
  // a sign the table lacks keeps its font.
  Char mapped = 0;
  // The tables are asked for codes below 256 alone, which is why the offset had to go first: F0B7
  // arrives here as B7.
  if (c < 256 && SameText(font, u"Symbol")) mapped = SymbolCharToUnicode(static_cast<Char>(c));
  else if (c < 256 && SameText(font, u"Wingdings")) mapped = WingdingsCharToUnicode(static_cast<Char>(c));
  if (mapped != 0) {
    fOut->Add(u"&#").Add(static_cast<int32_t>(mapped)).Add(u";");
    return;
  }
  fOut->Add(u"<span style=\"font-family: '")
      .Add(HtmlAttrEscape(font))
      .Add(u"'\">&#")
      .Add(static_cast<int32_t>(c))
      .Add(u";</span>");
}

// True means the element is finished together with its children, and the walker does not descend
// into it. False hands it to OpenElement.
bool TDOCXConverter::WriteSpecial(TDocxNode* E) {
  const StringView tag = E->FTag;
  if (tag == u"w:t") {
    WriteText(E);
    return true;
  }
  if (tag == u"w:tab") {
    fOut->AddSpaces(6);
    return true;
  }
  if (tag == u"w:br") {
    if (E->GetAttribute(u"w:type") == u"page") {
      fOut->Add(u"<div style=\"page-break-before: always;\"></div>");
      ++fPageNum;
    } else {
      fOut->Add(u"<br/>");
    }
    return true;
  }
  if (tag == u"w:cr") {
    fOut->Add(u"<br/>");
    return true;
  }
  if (tag == u"w:sym") {
    WriteSymbol(E);
    return true;
  }
  if (tag == u"w:drawing") {
    WriteDrawing(E);
    return true;
  }
  if (tag == u"w:object") {
    WriteObjectImage(E);
    return true;
  }
  if (tag == u"w:sdt") {
    // Just a control with a checkbox is replaced; any other falls through to the end, so that its
    // content is walked like ordinary text.
    if (TDocxNode* box = ChildPath(E, u"w:sdtPr/w14:checkbox")) {
      fOut->Add(u"<input type=\"check\"");
      if (TDocxNode* checked = Child(box, u"w14:checked"))
        if (checked->GetAttribute(u"w14:val") != u"0") fOut->Add(u" checked");
      fOut->Add(u"/>");
      return true;
    }
  }
  if (tag == u"w:pict") {
    WritePictImage(E);
    return true;
  }
  if (tag == u"w:tblGrid") {
    ForChildren(E, [&](TDocxNode* col) {
      if (col->FTag != u"w:gridCol") return;
      // A width the reader cannot take as twips leaves the column free.
      int64_t w;
      // Twips to pixels, with 1440 twips and 96 pixels to the inch: 2160 becomes 144.
      if (ParseInteger(col->GetAttribute(u"w:w"), w))
        fOut->Add(u"<col width=\"").Add(RoundEven(static_cast<double>(w) * 96 / 1440)).Add(u"\"/>");
      else
        fOut->Add(u"<col/>");
    });
    return true;
  }
  if (tag == u"w:instrText") {
    // The next text looks at the latest piece alone, while the open field gathers all its pieces
    // for FieldLinkTarget.
    SpecialFieldText = E->Value();
    if (!fFields.empty()) fFields.back().Instr += SpecialFieldText;
    return true;
  }
  if (tag == u"w:fldChar") {
    FieldChar(E->GetAttribute(u"w:fldCharType"));
    return true;
  }
  if (tag == u"w:headerReference") {
    WritePageElement(E, fHasHeader, u"pageheader");
    return true;
  }
  if (tag == u"w:footerReference") {
    WritePageElement(E, fHasFooter, u"pagefooter");
    return true;
  }
  if (tag == u"m:oMathPara") {
    fOut->Add(OMMLToMathML(E));
    return true;
  }
  if (tag == u"m:oMath") {
    // An equation within a line of text (outside any "m:oMathPara"): the
    // same MathML, inline where it stands.
    String math;
    WriteMathNode(E, math);
    fOut->Add(math);
    return true;
  }
  if (tag == u"w:footnoteReference" || tag == u"w:endnoteReference") {
    WriteNoteReference(E);
    return true;
  }
  if (tag == u"w:footnoteRef" || tag == u"w:endnoteRef") {
    // Outside a note there is no label; the mark then writes nothing but still counts as handled.
    if (!fCurrentNote.empty()) WriteNoteNumber(E, fCurrentNote);
    return true;
  }
  return false;
}

// Writes the start tag of E and fills F with what CloseElement needs. False means that E and
// everything below it is left out.
bool TDOCXConverter::OpenElement(TDocxNode* E, TWalkFrame& F) {
  const StringView tag = E->FTag;
  // These members carry what the property and style readers called below find for one element.
  // They are cleared first, or a span or list number would leak into the next element.
  fTagClass.clear();
  fColSpan.clear();
  fNumID.clear();
  fNumLevel.clear();
  fRowSpanStart = false;
  fRowSpanContinue = false;
  fParaStart.clear();
  fParaEnd.clear();
  fParaIdent.clear();
  // CloseElement puts back the frame of the element it closes, so at a block this is the frame of
  // the sibling just finished. Comparing the two lets neighbouring paragraphs share a division.
  const String previousFrame = TextFrameProps;
  TextFrameProps.clear();

  const StringView mapped = MapTag(tag);
  String label;
  String T(mapped);
  // A simple field that is a link wraps its result in one.
  if (tag == u"w:fldSimple" && !FieldLinkTarget(E->GetAttribute(u"w:instr")).empty()) T = u"a";
  if (!T.empty()) {
    String A, S;
    if (tag == u"w:hyperlink") {
      // An external target, a bookmark in the document, or both.
      String target;
      if (TDocxNode* rel = FindRelationship(E->GetAttribute(u"r:id")); rel && E->HasAttribute(u"r:id"))
        target = rel->GetAttribute(u"Target");
      // Target a.htm with the anchor top gives a.htm#top; the anchor alone gives #top.
      if (E->HasAttribute(u"w:anchor")) target += u"#" + E->GetAttribute(u"w:anchor");
      if (!target.empty()) A += HrefAttr(target);
    } else if (tag == u"w:fldSimple") {
      A += HrefAttr(FieldLinkTarget(E->GetAttribute(u"w:instr")));
    }
    // Cleared at each row before its own properties are read, so that heading cells end with their
    // row.
    if (tag == u"w:tr") fRowIsHeader = false;
    if (T == u"td" && fRowIsHeader) T = u"th";
    TDocxNode* props = FirstChild(E);
    if (tag == u"w:p" && !IsProperties(props)) fTextSize = ParagraphTextSize(String());
    if (IsProperties(props)) {
      TDocxNode* styleRef = nullptr;
      ForChildren(props, [&](TDocxNode* c) {
        if (!styleRef && (c->FTag == u"w:pStyle" || c->FTag == u"w:rStyle" || c->FTag == u"w:tblStyle" ||
                          c->FTag == u"w:tcStyle"))
          styleRef = c;
      });
      if (styleRef) {
        fTagClass = Val(styleRef);
        if (TDocxNode* style = FindStyle(fTagClass)) {
          const String name = LowerCase(Val(Child(style, u"w:name")));
          // Nine characters with a digit from 1 to 6 at the end: "Heading 2", lowered, turns the
          // tag into h2, while "heading 7" and "heading 10" keep the mapped tag.
          if (name.size() == 9 && StrStartsWith(name, u"heading ") && name[8] >= u'1' && name[8] <= u'6')
            T = String(u"h") + name[8];
        }
      }
      if (tag == u"w:p") ApplyParaStyle(fTagClass);
      if (tag == u"w:p") fTextSize = ParagraphTextSize(fTagClass);
      S = PropsToCSS(props);
      // The size later raised or lowered runs are compared with.
      if (tag == u"w:r" && IntegerOr(Val(Child(props, u"w:position")), 0) == 0)
        if (const int64_t size = IntegerOr(Val(Child(props, u"w:sz")), 0); size > 0) fTextSize = size;
      if (tag == u"w:tbl") S += u"border-collapse: collapse";
      // The table's borders and paddings come first, because in CSS the later declaration wins and
      // the cell's own must prevail.
      if (tag == u"w:tc") S = Trim(fCellBorder + fCellPaddings + S);
      if (!fColSpan.empty()) {
        int64_t span;
        if (ParseInteger(fColSpan, span) && span > 0 && span <= INT32_MAX)
          A += u" colspan=\"" + IntToStr(static_cast<int32_t>(span)) + u"\"";
      }
      if (!fTagClass.empty())
        A += String(u" class=\"") + (T == u"p" ? u"docpara s_" : u"s_") + DOCXStyleClass(fTagClass) + u"\"";
      else if (T == u"p")
        A += u" class=\"docpara\"";
    }
    if (tag == u"w:tbl") {
      // The default style serves tables that name no style. A table naming one that cannot be
      // found gets neither.
      if (fTagClass.empty()) {
        if (fDefTableStyle) ApplyTableStyle(fDefTableStyle);
      } else if (TDocxNode* style = FindStyle(fTagClass)) {
        ApplyTableStyle(style);
      }
    }
    // Counts the rows below whose cell at the same grid column continues the merge, up to the
    // first that does not. If the merge starts in row 2 and rows 3 and 4 continue it, n is 3.
    // Cells are matched by grid column and not by position, since rows may span columns
    // differently.
    if (fRowSpanStart) {
      TDocxNode* row = E->Parent();
      TDocxNode* table = row ? row->Parent() : nullptr;
      if (table) {
        const int64_t g = GridColumn(E);
        int64_t n = 1;
        bool after = false;
        bool stop = false;
        ForChildren(table, [&](TDocxNode* r) {
          if (stop) return;
          if (!after) {
            after = r == row;
            return;
          }
          TDocxNode* cell = CellAtGridColumn(r, g);
          if (!cell) return;
          TDocxNode* merge = ChildPath(cell, u"w:tcPr/w:vMerge");
          if (merge && Val(merge) != u"restart")
            ++n;
          else
            stop = true;
        });
        if (n > 1) A += u" rowspan=\"" + IntToStr(static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX))) + u"\"";
      }
    }
    // The rowspan of the starting cell already covers this place, and another cell would push the
    // row to the right. It must be decided before anything is written for E.
    if (fRowSpanContinue) return false;
    if (!fNumID.empty()) {
      TDOCXNumbering* numbering = GetNumbering(fNumID);
      int64_t level = IntegerOr(fNumLevel, 0);
      // The level comes from the document and indexes ParaStyles below, so it is held between 0
      // and kDOCXLevels - 1.
      level = std::clamp<int64_t>(level, 0, kDOCXLevels - 1);
      numbering->Process(static_cast<int32_t>(level));
      label = numbering->AsString(static_cast<int32_t>(level));
      // Put before the paragraph's own declarations, so that those win over the list level's.
      if (TDocxNode* levelProps = numbering->ParaStyles[level]) S = PropsToCSS(levelProps) + S;
    }
    if (tag == u"w:p") S = Trim(fParaStart + fParaEnd + fParaIdent + S);
    if (!S.empty()) A += u" style=\"" + HtmlAttrEscape(S) + u"\"";
    if (T == u"p") fOut->Add(kCRLF);
    // Only blocks open and close text frames: the runs and links of a framed
    // paragraph stay inside its division.
    if (tag == u"w:p" || tag == u"w:tbl") {
      // A frame that differs from the last one closes the old division, if there was one, and
      // opens its own. An equal frame writes nothing and stays in the open division; a block
      // without a frame closes it.
      if (!TextFrameProps.empty() && TextFrameProps != previousFrame) {
        if (!previousFrame.empty()) fOut->Add(u"</div>");
        fOut->Add(u"<div style=\"").Add(HtmlAttrEscape(TextFrameProps)).Add(u"\">");
      } else if (TextFrameProps.empty() && !previousFrame.empty()) {
        fOut->Add(u"</div>");
      }
    }
    if (T == u"span" && A.empty()) {
      // A span without attributes would do nothing. The empty tag also keeps CloseElement from
      // writing an end tag.
      T.clear();
    } else if (T == u"span" && A == fLastSpanStyle && fLastSpanEnd == fOut->TotalLength()) {
      // The previous run had the same formatting and nothing came after it:
      // reopen its span.
      fOut->DeletefromEnd(7);
    } else {
      fOut->AddChar(u'<').Add(T).Add(A).AddChar(u'>');
      if (T == u"span") fLastSpanStyle = A;
    }
  }
  fOut->Add(label);
  fColSpan.clear();
  const String cellBorder = fCellBorder, cellPaddings = fCellPaddings;
  if (tag == u"w:document") WritePrologue();

  F.Node = E;
  // Measured after the start tag and the label, so a list paragraph with a number but no text
  // still counts as empty in CloseElement.
  F.Start = fOut->TotalLength();
  F.Frame = TextFrameProps;
  F.CellBorder = cellBorder;
  F.CellPaddings = cellPaddings;
  F.Tag = std::move(T);
  return true;
}

void TDOCXConverter::CloseElement(TWalkFrame& F) {
  if (F.Node->FTag == u"w:tbl") {
    fCellBorder = F.CellBorder;
    fCellPaddings = F.CellPaddings;
  }
  TextFrameProps = F.Frame;
  const String& T = F.Tag;
  // Browsers give an empty paragraph no height; the non-breaking space keeps the blank line.
  if (T == u"p" && fOut->TotalLength() == F.Start) fOut->Add(u"&nbsp;");
  if (F.Node->FTag == u"w:body") {
    // Boxes anchored outside any paragraph.
    std::vector<TDocxNode*> boxes;
    // Taken out of the member first: walking a box can collect further boxes, which would change
    // the vector during the loop.
    boxes.swap(fTextBoxes);
    for (TDocxNode* box : boxes) ProcessNode(box);
    // Written once the body's text and boxes have made their references, and before the end tag
    // below, so that the notes stay inside the body.
    WriteNotes();
  }
  if (!T.empty()) {
    fOut->Add(u"</").Add(T).AddChar(u'>');
    if (T == u"span") fLastSpanEnd = fOut->TotalLength();
  }
}

// Without recursion: documents nest as deep as the XML reader allows.
void TDOCXConverter::ProcessNode(TDocxNode* E) {
  std::vector<TWalkFrame> stack;
  auto enter = [&](TDocxNode* N) {
    // An element written whole gets no frame, so the loop neither visits its children nor closes
    // it.
    if (WriteSpecial(N)) return;
    TWalkFrame f;
    if (OpenElement(N, f)) stack.push_back(std::move(f));
  };
  enter(E);
  while (!stack.empty()) {
    // This reference is valid only until the stack changes: entering a child may move the frames,
    // and popping destroys this one. Nothing may use f after either.
    TWalkFrame& f = stack.back();
    if (!f.Started) {
      f.NextChild = f.Node->Kids().begin();
      f.Started = true;
    }
    const TDocxKids::iterator end = f.Node->Kids().end();
    TDocxNode* next = nullptr;
    // The frame remembers its place among the children, so the walk resumes here once a child's
    // subtree is done.
    while (f.NextChild != end && !next) {
      TDocxNode* c = *f.NextChild++;
      if (IsElement(c)) next = c;
    }
    if (next) {
      enter(next);
    } else {
      // Read now, because f is gone after the pop.
      const bool paragraph = f.Node->FTag == u"w:p";
      CloseElement(f);
      stack.pop_back();
      // The paragraph's text boxes follow it, the first one on top.
      if (paragraph && !fTextBoxes.empty()) {
        // The boxes are entered after the paragraph was closed and popped, since an HTML paragraph
        // cannot hold blocks. Pushed in reverse, they are written in document order.
        std::vector<TDocxNode*> boxes;
        boxes.swap(fTextBoxes);
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) enter(*it);
      }
    }
  }
}

// --- pictures, headers and footers --------------------------------------------

void TDOCXConverter::ReadRelTarget(const String& Id, TBytes& Data, String& Name) {
  Data.clear();
  Name.clear();
  TDocxNode* rel = FindRelationship(Id);
  if (!rel) return;
  const String target = rel->GetAttribute(u"Target");
  const size_t slash = target.rfind(u'/');
  Name = slash == String::npos ? target : target.substr(slash + 1);
  // Targets are relative to the folder of the main part: media/a.png is read from
  // word/media/a.png, and ../media/a.png from media/a.png. If the package lacks the entry, Data
  // stays empty while Name is set.
  const String entry = StrStartsWith(target, u"../") ? target.substr(3) : u"word/" + target;
  if (fZip->Indexof(entry) >= 0) fZip->Read(entry, Data);
}

void TDOCXConverter::WritePicture(const String& Id, const String& Style, bool Event, int32_t Width,
                                  int32_t Height) {
  TBytes data;
  String name;
  ReadRelTarget(Id, data, name);
  // Embedded objects pass Event as false, so the handler is not called for them.
  if (Event && fOnPrepareImage) {
    String ext = FileExtension(name);
    fOnPrepareImage(this, data, ext, Width, Height, 8);
  }
  fOut->Add(u"<img ").Add(Style).Add(u" src=\"data:image/bitmap;base64,");
  // Encoded a few lines at a time (a line holds 57 bytes), never whole
  // beside the output: a picture's encoding is about 2.7 times its bytes.
  constexpr size_t kLines = 57 * 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // Each round takes 3648 bytes, a multiple of 3, so only the last piece can end in padding and
  // the pieces join into one valid encoding. A picture of 10,000 bytes takes rounds of 3648, 3648
  // and 2704.
  for (size_t at = 0; at < bytes.size(); at += kLines) {
    if (at > 0) fOut->Add(kCRLF);
    fOut->Add(BytesToBase64(bytes.substr(at, kLines)));
  }
  fOut->Add(u"\">");
}

void TDOCXConverter::CollectTextBoxes(TDocxNode* E) {
  // Only the outermost boxes are taken: one nested in another is met when the outer one is walked,
  // and would otherwise appear twice.
  for (TDocxNode* box : OutermostDescendants(E, u"w:txbxContent")) fTextBoxes.push_back(box);
}

void TDOCXConverter::WriteDrawing(TDocxNode* E) {
  // Comes before the early return, because a drawing without a picture can still hold text boxes.
  CollectTextBoxes(E);
  const String id = Attr(Descendant(E, u"a:blip"), u"r:embed");
  if (id.empty()) return;
  String style;
  int32_t width = 0, height = 0;
  if (TDocxNode* extent = Descendant(E, u"wp:extent")) {
    // The extent is given in units of 12700 to the point: 1905000 is 150 points, which makes 200
    // pixels below.
    const double cx = static_cast<double>(IntegerOr(extent->GetAttribute(u"cx"), 0)) / 12700;
    const double cy = static_cast<double>(IntegerOr(extent->GetAttribute(u"cy"), 0)) / 12700;
    style = u"style=\"width:" + FormatFloatDot(u"0.#", cx) + u"pt;height: " + FormatFloatDot(u"0.#", cy) + u"pt;\"";
    width = RoundEven(cx * 96 / 72);
    height = RoundEven(cy * 96 / 72);
  }
  // A picture that links: its click target's relationship.
  String link;
  if (TDocxNode* click = Descendant(E, u"a:hlinkClick"))
    if (TDocxNode* rel = FindRelationship(click->GetAttribute(u"r:id")); rel && click->HasAttribute(u"r:id"))
      link = rel->GetAttribute(u"Target");
  if (!link.empty()) fOut->Add(u"<a").Add(HrefAttr(link)).Add(u">");
  WritePicture(id, style, true, width, height);
  if (!link.empty()) fOut->Add(u"</a>");
}

void TDOCXConverter::WritePictImage(TDocxNode* E) {
  // A VML fallback repeats the boxes of the drawing it stands for.
  bool fallback = false;
  for (TDocxNode* a = E->Parent(); a && !fallback; a = a->Parent()) fallback = a->FTag == u"mc:Fallback";
  if (!fallback) CollectTextBoxes(E);
  const String id = Attr(ChildPath(E, u"v:shape/v:imagedata"), u"r:id");
  if (id.empty()) return;
  const String shapeStyle = Attr(Child(E, u"v:shape"), u"style");
  // The handler gets 0 for width and height, as the shape's size is not parsed out of its style
  // text.
  WritePicture(id, shapeStyle.empty() ? String() : u"style=\"" + HtmlAttrEscape(shapeStyle) + u"\"", true, 0, 0);
}

void TDOCXConverter::WriteObjectImage(TDocxNode* E) {
  const String id = Attr(ChildPath(E, u"v:shape/v:imagedata"), u"r:id");
  if (id.empty()) return;
  // An embedded object flows with the text.
  const String shapeStyle = ReplaceAll(Attr(Child(E, u"v:shape"), u"style"), u"absolute", u"static");
  WritePicture(id, shapeStyle.empty() ? String() : u"style=\"" + HtmlAttrEscape(shapeStyle) + u"\"", false, 0, 0);
}

void TDOCXConverter::WritePageElement(TDocxNode* E, bool& Written, StringView Class) {
  // Written is fHasHeader or fHasFooter, so the document gets one header and one footer, from the
  // first reference of type "default"; other types are passed over.
  if (E->GetAttribute(u"w:type") != u"default" || Written) return;
  // Set first: a part that refers to a header or footer again writes none.
  Written = true;
  fOut->Add(u"<div class=\"").Add(Class).Add(u"\">");
  WritePartHTML(E->GetAttribute(u"r:id"));
  fOut->Add(u"</div>");
}

// --- footnotes and endnotes -----------------------------------------------------

void TDOCXConverter::WriteNoteReference(TDocxNode* E) {
  const bool end = E->FTag == u"w:endnoteReference";
  TNotesPart& part = end ? fEndnotes : fFootnotes;
  const String name = end ? u"word/endnotes.xml" : u"word/footnotes.xml";
  // Loaded by the first reference to a note of this kind. Root then stays set, which keeps the
  // map's node pointers valid and the part from being read again.
  if (!part.Root) {
    part.Root = LoadPart(name);
    part.Rels = LoadPart(end ? u"word/_rels/endnotes.xml.rels" : u"word/_rels/footnotes.xml.rels");
    const StringView noteTag = end ? u"w:endnote" : u"w:footnote";
    ForChildren(part.Root->Root(), [&](TDocxNode* n) {
      if (n->FTag == noteTag && n->HasAttribute(u"w:id")) part.Notes.emplace(n->GetAttribute(u"w:id"), n);
    });
    // The number format: the document's settings, then its last section's.
    const String props = end ? u"w:endnotePr/w:numFmt" : u"w:footnotePr/w:numFmt";
    const std::unique_ptr<TDocxTree> settings = LoadPart(u"word/settings.xml");
    // The later of the two wins, so a format in the section overrides the one in the settings.
    for (TDocxNode* numFmt :
         {ChildPath(settings->Root(), props), ChildPath(Descendant(fDoc->Root(), u"w:body"), u"w:sectPr/" + props)})
      if (numFmt && DOCXNumberFormat(Val(numFmt)) >= lstDecimal) part.Format = DOCXNumberFormat(Val(numFmt));
  }
  const String id = E->GetAttribute(u"w:id");
  // A mark without its note would refer to nothing.
  if (!part.Notes.contains(id)) return;
  // The part's name is in the key because a footnote and an endnote may share an id. Numbers
  // follow the order of first reference: with decimal numbers, ids 5, 3, 5 show as 1, 2, 1. The
  // stored size is the index the new note takes on the next line.
  auto [it, added] = fNoteIndex.emplace(name + u"#" + id, fNotes.size());
  if (added) fNotes.push_back({&part, id, DOCXNumberText(part.Format, ++part.Count)});
  // A custom mark is the text that follows the reference.
  if (!E->HasAttribute(u"w:customMarkFollows") || !IsOn(E->GetAttribute(u"w:customMarkFollows")))
    WriteNoteNumber(E, fNotes[it->second].Label);
}

bool TDOCXConverter::RunIsRaised(TDocxNode* Run) {
  TDocxNode* props = Child(Run, u"w:rPr");
  // The run's own setting decides, even when it is not a superscript; the character style and its
  // chain are asked only without one.
  if (TDocxNode* align = Child(props, u"w:vertAlign")) return Val(align) == u"superscript";
  if (TDocxNode* styleRef = Child(props, u"w:rStyle"))
    for (TDocxNode* style : StyleChain(FindStyle(Val(styleRef))))
      if (TDocxNode* align = ChildPath(style, u"w:rPr/w:vertAlign")) return Val(align) == u"superscript";
  return false;
}

void TDOCXConverter::WriteNoteNumber(TDocxNode* E, const String& Label) {
  // The number is raised as the document raises its note marks, or as a
  // superscript where the run does not.
  if (RunIsRaised(E->Parent()))
    fOut->Add(Label);
  else
    fOut->Add(u"<sup>").Add(Label).Add(u"</sup>");
}

void TDOCXConverter::WriteNotes() {
  if (fNotes.empty()) return;
  fOut->Add(kCRLF).Add(u"<div class=\"notes\"><hr/>");
  // A note may refer to further notes: they are appended while writing.
  for (size_t i = 0; i < fNotes.size(); ++i) {
    // Keep no reference to an element of fNotes across ProcessNode, which may append notes and
    // move the vector. The part is a member of the converter and stays put.
    TNotesPart& part = *fNotes[i].Part;
    auto it = part.Notes.find(fNotes[i].Id);
    if (it == part.Notes.end()) continue;
    // Links and pictures of a note refer to its own part's relationships.
    std::swap(fRels, part.Rels);
    // Makes the note's own reference mark, met during the walk, show the same label as the text.
    fCurrentNote = fNotes[i].Label;
    try {
      ForChildren(it->second, [&](TDocxNode* c) { ProcessNode(c); });
    } catch (...) {
      // Undone on failure too, or the document and the notes part would be left with each other's
      // relationships.
      std::swap(fRels, part.Rels);
      throw;
    }
    std::swap(fRels, part.Rels);
  }
  fCurrentNote.clear();
  fOut->Add(u"</div>");
}

void TDOCXConverter::WritePartHTML(const String& Id) {
  TDocxNode* rel = FindRelationship(Id);
  if (!rel) return;
  std::unique_ptr<TDocxTree> part = LoadPart(u"word/" + rel->GetAttribute(u"Target"));
  // Written in place: a span of the part never merges with one before it.
  const int32_t lastSpanEnd = fLastSpanEnd;
  // No output length equals -1, so the part's first run opens a span of its own.
  fLastSpanEnd = -1;
  ProcessNode(part->Root());
  fLastSpanEnd = lastSpanEnd;
}

}  // namespace ht
