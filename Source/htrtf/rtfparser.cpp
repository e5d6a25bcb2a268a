#include "htrtf/rtfparser.h"

#include <algorithm>

#include "base/exceptions.h"
#include "base/format.h"
#include "base/numconv.h"
#include "base/stream.h"
#include "htmlpars/serialize.h"
#include "htrtf/docxconverter.h"
#include "htutils/colors.h"
#include "htutils/strutils.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

constexpr char16_t kMsoNormalRule[] =
    u"p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;"
    u"\tmargin-bottom: 1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";

inline bool IsText(const TRTFToken& T) { return T.CType == rtString || T.CType == rtUString; }

template <class TText>
String RunConversion(const TText& Text, const TRTFPrepareImageEvent& PrepareImage,
                     std::shared_ptr<IHtImageConverter> AImageConverter) {
  TRTFParser p(Text, TRTFParser::TOneShot{});
  p.SetOnPrepareImage(PrepareImage);
  p.SetImageConverter(std::move(AImageConverter));
  p.Parse();
  return p.FramedHTML();
}

// Output units held before a streamed conversion hands them on: well below
// the allocator's mapping threshold, so one buffer serves the whole
// conversion.
constexpr size_t kStreamUnits = 16384;

// The two sets give the same CSS text: the same pairs once blank values are
// left out (compared without writing the text).
bool SameCSSText(const TCSSStyleSet& A, const TCSSStyleSet& B) {
  auto a = A.Items.begin(), b = B.Items.begin();
  for (;;) {
    while (a != A.Items.end() && IsBlank(a->Value)) ++a;
    while (b != B.Items.end() && IsBlank(b->Value)) ++b;
    if (a == A.Items.end() || b == B.Items.end()) return a == A.Items.end() && b == B.Items.end();
    if (a->Name != b->Name || a->Value != b->Value) return false;
    ++a;
    ++b;
  }
}

// What a buffered paragraph keeps of the state it ended with.
void CopyParagraphState(TRTFState& Dest, const TRTFState& Source) {
  Dest.Para = Source.Para;
  Dest.CodePage = Source.CodePage;
  Dest.GroupName = Source.GroupName;
  Dest.HasPard = Source.HasPard;
  Dest.Border = Source.Border;
  Dest.InTable = Source.InTable;
  Dest.IsCellEnd = Source.IsCellEnd;
  Dest.IsRowEnd = Source.IsRowEnd;
  Dest.IsNested = Source.IsNested;
  Dest.IsLastRow = Source.IsLastRow;
  Dest.ListID = Source.ListID;
  Dest.ListLevel = Source.ListLevel;
  Dest.OutlineLevel = Source.OutlineLevel;
  Dest.ListText = Source.ListText;
}

bool SameBorder(const TRTFBorder& A, const TRTFBorder& B) {
  return std::equal(std::begin(A.BorderWidth), std::end(A.BorderWidth), std::begin(B.BorderWidth)) &&
         std::equal(std::begin(A.BorderColor), std::end(A.BorderColor), std::begin(B.BorderColor));
}

// The two states write the same paragraph.
bool SameParagraphState(const TRTFState& A, const TRTFState& B) {
  return A.HasPard == B.HasPard && A.InTable == B.InTable && A.IsCellEnd == B.IsCellEnd &&
         A.IsRowEnd == B.IsRowEnd && A.IsLastRow == B.IsLastRow && A.ListID == B.ListID &&
         A.ListLevel == B.ListLevel && A.OutlineLevel == B.OutlineLevel && A.ListText == B.ListText &&
         SameBorder(A.Border, B.Border) && SameCSSText(A.Para, B.Para);
}

// The code point named by decimal digits or "0x" and hexadecimal digits;
// 0 when the text is no such number or names no character.
// The address of a HYPERLINK instruction from the text after the word: a
// quoted one ends at its closing quote (switches and blanks after it are no
// part of it); other quotes are dropped, and blanks around it.
String LinkTarget(String Target) {
  Target = Trim(Target);
  if (!Target.empty() && Target[0] == u'"') {
    Target.erase(0, 1);
    if (const size_t q = Target.find(u'"'); q != String::npos) Target.resize(q);
  }
  Target.erase(std::remove(Target.begin(), Target.end(), u'"'), Target.end());
  return Trim(Target);
}

int32_t SymbolFieldCode(StringView S) {
  int64_t v = 0;
  bool hex = S.size() > 2 && S[0] == u'0' && (S[1] == u'x' || S[1] == u'X');
  if (hex) S.remove_prefix(2);
  if (S.empty()) return 0;
  for (Char c : S) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return 0;
    v = v * (hex ? 16 : 10) + d;
    if (v > 0x10FFFF) return 0;
  }
  if (v >= 0xD800 && v <= 0xDFFF) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

String CleanFontName(StringView S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) {
    if (c < u' ') continue;
    switch (c) {
      case u'\'':
      case u'"':
      case u'\\':
      case u'<':
      case u'>':
      case u'{':
      case u'}':
      case u';':
        continue;
      default:
        r += c;
    }
  }
  return Trim(r);
}


// --- TRTFBorder --------------------------------------------------------------

void TRTFBorder::Clear() { std::fill(std::begin(BorderWidth), std::end(BorderWidth), 0); }

void TRTFBorder::Assign(const TRTFBorder& Source) {
  for (int i = 0; i < 4; ++i) {
    BorderWidth[i] = Source.BorderWidth[i];
    BorderColor[i] = Source.BorderColor[i];
    BorderStyle[i] = Source.BorderStyle[i];
  }
}

uint32_t TRTFBorder::BRColor(int32_t Index) const {
  if (Index < 0 || Index > 3) return 0xFF000000;
  return BorderColor[Index] == 0 ? 0xFF000000 : BorderColor[Index];
}

void TRTFBorder::ApplyBorderStyle(TCSSStyleSet& Style) const {
  static constexpr StringView kSides[4] = {u"border-top", u"border-right", u"border-bottom", u"border-left"};
  for (int i = 0; i < 4; ++i)
    if (BorderWidth[i] > 0)
      Style.SetValue(kSides[i], u"solid " + ColorToHtml(BRColor(i)) + u" " + IntToStr(BorderWidth[i]) + u"px;");
}

// --- TRTFState, TRTFStack, TRTFPara -------------------------------------------

void TRTFState::Assign(const TRTFState& Source) {
  Para = Source.Para;
  Span = Source.Span;
  CodePage = Source.CodePage;
  Deleted = Source.Deleted;
  InTable = Source.InTable;
  ListID = Source.ListID;
  ListLevel = Source.ListLevel;
  OutlineLevel = Source.OutlineLevel;
  CSBold = Source.CSBold;
  CSItalic = Source.CSItalic;
  ShiftBaseSize = Source.ShiftBaseSize;
  Border.Assign(Source.Border);
  Border.BorderIndex = 0;
}

TRTFStack::~TRTFStack() {
  for (int i = 0; i < FL.Count(); ++i) delete FL.Items(i);
}

void TRTFStack::Push(TRTFState*& Value) {
  auto* next = new TRTFState;
  next->Assign(*Value);
  FL.Add(Value);
  Value = next;
}

void TRTFStack::Pop(TRTFState*& Value) {
  HT_ASSERT(FL.Count() > 0, "htrtf");
  delete Value;
  Value = static_cast<TRTFState*>(FL.Items(FL.Count() - 1));
  FL.Delete(FL.Count() - 1);
}

TRTFState* TRTFStack::Top() const {
  return FL.Count() == 0 ? nullptr : static_cast<TRTFState*>(FL.Items(FL.Count() - 1));
}

// --- TRTFPackedText ----------------------------------------------------------------

size_t TRTFPackedText::PackedSize(StringView S) {
  size_t n = 0;
  for (Char c : S) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  return n;
}

void TRTFPackedText::Append(StringView S) {
  const size_t at = FBytes.size();
  FBytes.resize(at + PackedSize(S));
  char* o = FBytes.data() + at;
  for (size_t i = 0, n = S.size(); i < n;) {
    // A run of ASCII in one copy, then one other unit.
    size_t j = i;
    while (j < n && S[j] < 0x80) ++j;
    o = std::transform(S.data() + i, S.data() + j, o, [](Char c) { return static_cast<char>(c); });
    if (j == n) break;
    const Char c = S[j];
    if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    i = j + 1;
  }
}

size_t TRTFPackedText::Units() const {
  // Every unit has one lead byte; the rest are 10xxxxxx.
  size_t n = 0;
  for (char b : FBytes) n += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  return n;
}

void TRTFPackedText::AppendTo(String& S) const {
  // Sized first: the writer's result has exactly the room for its text.
  const size_t at = S.size();
  S.resize(at + Units());
  Char* o = S.data() + at;
  const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data());
  const auto* e = p + FBytes.size();
  while (p < e) {
    const auto* q = p;
    while (q < e && *q < 0x80) ++q;
    o = std::copy(p, q, o);
    p = q;
    if (p == e) break;
    if (*p < 0xE0) {
      *o++ = static_cast<Char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      *o++ = static_cast<Char>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    }
  }
}

// --- TRTFParser ----------------------------------------------------------------

TRTFParser::TRTFParser(const String& S) : FTokenizer(S), State(new TRTFState) {
  OutStream.Text = &Result;
  OutStream.Source = &FTokenizer;
}

TRTFParser::TRTFParser(StringView S, TOneShot)
    : FTokenizer(S, TRTFTokenizer::TBorrowed{}), FOneShot(true), State(new TRTFState) {
  OutStream.Text = &Result;
  OutStream.Source = &FTokenizer;
}

TRTFParser::TRTFParser(std::string_view Bytes, TOneShot)
    : FTokenizer(Bytes, TRTFTokenizer::TBorrowed{}), FOneShot(true), State(new TRTFState) {
  OutStream.Text = &Result;
  OutStream.Source = &FTokenizer;
}

void TRTFParser::TWriter::Grow(size_t More) {
  const size_t need = Text->size() + More;
  if (Streamed) {
    Text->reserve(std::max(need + need / 2, 3 * kStreamUnits));
    return;
  }
  // The output so far scaled by the share of the input read, an eighth
  // more; at least half again what is needed, so an uneven document still
  // grows in few steps.
  const auto read = static_cast<double>(std::max<size_t>(Source->Offset(), 1));
  const double expected = static_cast<double>(need) * static_cast<double>(Source->Size()) / read * 1.125;
  Text->reserve(std::max(static_cast<size_t>(std::min(expected, 1e15)) + 4096, need + need / 2));
}

TRTFParser::~TRTFParser() { delete State; }

String TRTFParser::ConvertFile(const String& FileName, const TRTFPrepareImageEvent& PrepareImage,
                               std::shared_ptr<IHtImageConverter> AImageConverter) {
  // One character per byte: the code pages named inside the document decide
  // what the bytes mean.
  const RawByteString bytes = LoadFileBytes(FileName);
  return RunConversion(std::string_view(bytes), PrepareImage, std::move(AImageConverter));
}

String TRTFParser::ConvertStream(TStream& Stream) {
  std::string bytes;
  const int64_t size = Stream.Size() - Stream.Position();
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(Stream.Read(bytes.data(), size)));
  }
  return RunConversion(std::string_view(bytes), {}, nullptr);
}

void RTFBytesToUTF8(std::string_view Bytes, const TRTFWriteEvent& Write, const TRTFPrepareImageEvent& PrepareImage) {
  TRTFParser p(Bytes, TRTFParser::TOneShot{});
  p.SetOnPrepareImage(PrepareImage);
  p.ParseTo(Write);
}

String RTFtoHTML(const String& S, const TRTFPrepareImageEvent& PrepareImage) {
  return RunConversion(StringView(S), PrepareImage, nullptr);
}

void TRTFParser::SetCodePage(int32_t Value) {
  State->CodePage = Value;
  FTokenizer.CodePage = Value;
}

int32_t TRTFParser::LanguageCodePage(int32_t Lang) const {
  int32_t cp;
  return RTFLanguageCodePage(Lang, cp) ? cp : CodePage();
}

String TRTFParser::DecodeText(StringView S) const {
  // A no-break space is a character already (the tokenizer's "\~"), no
  // byte to read again: in a double-byte code page it would begin a
  // character with the letter after it.
  String r;
  size_t from = 0;
  for (size_t nbsp; (nbsp = S.find(u'\u00A0', from)) != StringView::npos; from = nbsp + 1)
    r += RTFDecodeBytes(S.substr(from, nbsp - from), State->CodePage) + u'\u00A0';
  return r + RTFDecodeBytes(S.substr(from), State->CodePage);
}

String TRTFParser::TokenText() const {
  const TRTFToken& t = FTokenizer.Token;
  return t.CType == rtUString ? t.Name : DecodeText(t.Name);
}

void TRTFParser::Parse() {
  while (FTokenizer.NextToken()) {
    switch (FTokenizer.Token.CType) {
      case rtGroupStart:
        OpenGroup();
        break;
      case rtGroupEnd:
        CloseGroup();
        break;
      case rtString:
      case rtUString:
      case rtSemicolon:
        HandleText();
        break;
      case rtControlword:
        ControlWord();
        break;
      case rtControlSymbol:
        ControlSymbol();
        break;
      default:
        break;
    }
  }
  FlushText();
  if (!ParaText.empty()) EndParagraph();
  BeginBody();
  if (LinkAtEnd)
    for (std::unique_ptr<TRTFPara>& p : Window)
      if (p->Seq >= LinkAtEndFrom) LinkList(*p);
  CloseListRun();
  WriteWindow(true);
  RowPara = nullptr;
  // The notes, after the body's paragraphs and in their own list runs;
  // rows defined inside them are dropped.
  bool notes = false;
  for (std::unique_ptr<TRTFPara>& p : NoteParas) {
    if (p->IsRow) continue;
    if (!notes) {
      notes = true;
      if (HasBorderDiv) {
        OutStream.Add(u"</div>");
        HasBorderDiv = false;
      }
      OutStream.Add(u"<div class=\"notes\"><hr/>");
    }
    LinkList(*p);
  }
  CloseListRun();
  for (std::unique_ptr<TRTFPara>& p : NoteParas) {
    if (p->IsRow) continue;
    WriteBlock(*p);
    Release(std::move(p));
  }
  NoteParas.clear();
  if (HasBorderDiv) {
    OutStream.Add(u"</div>");
    HasBorderDiv = false;
  }
  if (notes) OutStream.Add(u"</div>");
  OutStream.Add(BottomHTML).Add(u"</div>");
  NumberNotes();
  // The style block was written before the first paragraph; words read
  // after it (margins, the background) may have changed it.
  if (FOneShot) {
    const String head = u"<style>\r\n" + Style() + u"\r\n</style>";
    // A streamed conversion hands text on only when no later word could
    // change the block: it is still at the front when it differs.
    if (head != WrittenStyle) Result.replace(0, WrittenStyle.size(), head);
    BodyStart = head.size();
  }
}

void TRTFParser::ParseTo(const TRTFWriteEvent& Write) {
  FStream = std::make_unique<TUtf8Writer>(
      [](void* W, const char* Data, size_t Size) { (*static_cast<const TRTFWriteEvent*>(W))({Data, Size}); },
      const_cast<void*>(static_cast<const void*>(&Write)));
  OutStream.Streamed = FOneShot;
  Parse();
  if (!FOneShot) Result = FramedHTML();
  StreamOut(true);
  FStream->Finish();
  FStream.reset();
}

bool TRTFParser::StyleIsFinal() const {
  // The words the block is made of: margins, the default font, the font
  // table it names, the page background. A mention in text or data only
  // makes the conversion hold its output, as an unstreamed one does.
  for (const char* word : {"\\marg", "\\deff", "\\fonttbl", "\\background"})
    if (FTokenizer.RestHolds(word)) return false;
  return true;
}

void TRTFParser::StreamOut(bool AtEnd) {
  FMostHeld = std::max(FMostHeld, Result.size());
  if (!AtEnd && (!FStyleFinal || Result.size() < kStreamUnits)) return;
  // Note marks are numbered at the end: the text from the first one on
  // waits.
  const size_t n = AtEnd || Marks.empty() ? Result.size() : Marks.front().first;
  if (n == 0) return;
  FStream->Add(StringView(Result).substr(0, n));
  Result.erase(0, n);
  for (auto& [first, last] : Marks) {
    first -= n;
    last -= n;
  }
}

void TRTFParser::BeginBody() {
  if (BodyBegun) return;
  BodyBegun = true;
  // A one-shot conversion returns the framed text: the style block goes
  // first.
  if (FOneShot) {
    WrittenStyle = u"<style>\r\n" + Style() + u"\r\n</style>";
    OutStream.Add(WrittenStyle);
    Framed = true;
    FStyleFinal = FStream && StyleIsFinal();
  }
  BodyStart = Result.size();
  OutStream.Add(u"<div class=\"part docbody\">");
}

void TRTFParser::HandleText() {
  if (State->Deleted) return;
  const String s = TokenText();
  AddText(HtmlEscape(s));
  if (!IsBlank(s)) ParaHasText = true;
}

void TRTFParser::PushGroup(const String& Name) {
  Stack.Push(State);
  State->GroupName = Name;
}

void TRTFParser::OpenGroup() {
  TRTFToken& t = FTokenizer.Token;
  // Braces that follow each other directly each save the state once.
  for (;;) {
    if (!FTokenizer.NextToken()) {
      PushGroup(String());
      return;
    }
    if (t.CType != rtGroupStart) break;
    PushGroup(String());
  }
  if (t.CType == rtGroupEnd) {
    PushGroup(String());
    CloseGroup();
    return;
  }
  bool optional = false;
  if (t.CType == rtControlSymbol && t.Name == u"*") {
    optional = true;
    if (!FTokenizer.NextToken()) {
      PushGroup(String());
      return;
    }
    if (t.CType == rtGroupStart || t.CType == rtGroupEnd) {
      // An optional destination without a name.
      PushGroup(String());
      SkipGroup();
      return;
    }
  }
  PushGroup(t.Name);
  const String& n = State->GroupName;
  if (n == u"rtf") return;
  if (n == u"colortbl") return ReadColorTable();
  if (n == u"fonttbl") return ReadFontTable();
  if (n == u"listtable") return ReadListTable();
  if (n == u"listoverridetable") return ReadListOverrideTable();
  if (n == u"stylesheet") return ReadStyleSheet();
  if (n == u"shp" || n == u"shppict" || n == u"pict") return AddText(ReadPicture());
  if (n == u"background") return ReadBackground();
  if (n == u"rtlch") return SetDirection(State->Span, true);
  if (n == u"ltrch") return SetDirection(State->Span, false);
  if (n == u"field" || n == u"fldrslt") return;
  if (n == u"fldinst") return FieldInstruction();
  if (n == u"nonshppict") return SkipGroup();
  if (n == u"htmltag") return ReadHtmlTag();
  if (n == u"footnote") return OpenFootnote();
  if (optional) return SkipGroup();
  // Page headers and footers of every kind stay out of the body.
  if (n == u"generator" || n == u"info" || n == u"header" || n == u"headerl" || n == u"headerr" ||
      n == u"headerf" || n == u"footer" || n == u"footerl" || n == u"footerr" || n == u"footerf")
    return SkipGroup();
  switch (t.CType) {
    case rtControlword:
      ControlWord();
      break;
    case rtString:
    case rtUString:
      HandleText();
      break;
    default:
      break;
  }
}

void TRTFParser::CloseGroup() {
  TRTFState* outer = Stack.Top();
  if (!outer) return;
  if (Note && Stack.Count() == Note->Depth) return CloseFootnote();
  if (State->GroupName == u"listtext") {
    FListText = u"<span style=\"" + State->Span.AsString() + u"\">" + PreserveSpaces(SectionText) + u"</span>";
    SectionText.clear();
  } else if (!SectionText.empty() && (!SameCSSText(State->Span, outer->Span) || State->CSBold != outer->CSBold ||
                                      State->CSItalic != outer->CSItalic)) {
    FlushText();
  }
  if (State->GroupName == u"field" && !Hyperlink.empty()) {
    FlushText();
    ParaText.push_back(u"</a>");
    Hyperlink.clear();
  }
  if (ParaHasText && State->GroupName != u"listtext" && !SameCSSText(State->Para, outer->Para)) {
    // The group's pending text belongs to the paragraph it formats.
    FlushText();
    EndParagraph();
  }
  PopGroup();
}

void TRTFParser::PopGroup() {
  Stack.Pop(State);
  FTokenizer.CodePage = State->CodePage;
  FTokenizer.Font = nullptr;
}

void TRTFParser::OpenFootnote() {
  if (State->Deleted) return SkipGroup();
  // A note within a note stays in its text.
  if (Note) return;
  FlushText();
  Note = std::make_unique<TBodyText>(TBodyText{std::move(ParaText), std::move(FListText), std::move(Hyperlink),
                                               ParaHasText, HasPard, InTRowd, RowPara, CellIndex, Stack.Count()});
  ParaText.clear();
  FListText.clear();
  Hyperlink.clear();
  ParaHasText = HasPard = InTRowd = false;
  RowPara = nullptr;
  CellIndex = 0;
  ++NoteCount;
  NoteIsEnd.push_back(false);
}

void TRTFParser::CloseFootnote() {
  if (!Hyperlink.empty()) {
    FlushText();
    ParaText.push_back(u"</a>");
  }
  FlushText();
  if (!ParaText.empty()) EndParagraph();
  TBodyText& body = *Note;
  ParaText = std::move(body.ParaText);
  FListText = std::move(body.ListText);
  Hyperlink = std::move(body.Hyperlink);
  ParaHasText = body.ParaHasText;
  HasPard = body.HasPard;
  InTRowd = body.InTRowd;
  RowPara = body.RowPara;
  CellIndex = body.CellIndex;
  Note.reset();
  PopGroup();
}

// Two noncharacters around the note's index: no decoded text holds them.
String TRTFParser::NoteMark(int32_t Index) { return u"\uFDD0" + IntToStr(Index) + u"\uFDD1"; }

bool TRTFParser::NoteFormat(StringView Suffix, TListStyleType& Format) {
  static constexpr std::pair<StringView, TListStyleType> kFormats[] = {
      {u"ar", lstDecimal}, {u"alc", lstLowerAlpha}, {u"auc", lstUpperAlpha}, {u"rlc", lstLowerRoman}, {u"ruc", lstUpperRoman}};
  for (const auto& [suffix, format] : kFormats)
    if (Suffix == suffix) {
      Format = format;
      return true;
    }
  return false;
}

void TRTFParser::NumberNotes() {
  if (Marks.empty()) return;
  std::vector<String> labels(NoteIsEnd.size() + 1);
  int32_t footnotes = 0, endnotes = 0;
  for (size_t i = 0; i < NoteIsEnd.size(); ++i)
    labels[i + 1] = NoteIsEnd[i] ? DOCXNumberText(EndnoteFormat, ++endnotes) : DOCXNumberText(FootnoteFormat, ++footnotes);
  // Each placeholder's text; a mark after the last note refers to none: it
  // stays a number.
  std::vector<String> texts;
  texts.reserve(Marks.size());
  size_t size = Result.size();
  for (const auto& [first, last] : Marks) {
    const int index = StrToIntDef(Result.substr(first + 1, last - first - 1), 0);
    texts.push_back(index > 0 && static_cast<size_t>(index) < labels.size() ? labels[static_cast<size_t>(index)]
                                                                            : IntToStr(index));
    size = size - (last + 1 - first) + texts.back().size();
  }
  // Replaced in place: the text between marks moves towards the front when
  // the numbers are shorter than their placeholders, towards the end when
  // longer.
  const size_t old = Result.size();
  if (size <= old) {
    size_t to = Marks[0].first, from = Marks[0].first;
    for (size_t m = 0; m < Marks.size(); ++m) {
      std::copy(Result.begin() + static_cast<ptrdiff_t>(from), Result.begin() + static_cast<ptrdiff_t>(Marks[m].first),
                Result.begin() + static_cast<ptrdiff_t>(to));
      to += Marks[m].first - from;
      std::copy(texts[m].begin(), texts[m].end(), Result.begin() + static_cast<ptrdiff_t>(to));
      to += texts[m].size();
      from = Marks[m].second + 1;
    }
    std::copy(Result.begin() + static_cast<ptrdiff_t>(from), Result.end(), Result.begin() + static_cast<ptrdiff_t>(to));
    Result.resize(size);
  } else {
    OutStream.Room(size - old);
    Result.resize(size);
    size_t to = size, from = old;
    for (size_t m = Marks.size(); m-- > 0;) {
      const size_t tail = from - (Marks[m].second + 1);
      to -= tail;
      std::copy_backward(Result.begin() + static_cast<ptrdiff_t>(Marks[m].second + 1),
                         Result.begin() + static_cast<ptrdiff_t>(from), Result.begin() + static_cast<ptrdiff_t>(to + tail));
      to -= texts[m].size();
      std::copy(texts[m].begin(), texts[m].end(), Result.begin() + static_cast<ptrdiff_t>(to));
      from = Marks[m].first;
    }
  }
  Marks.clear();
}

void TRTFParser::SkipNested() {
  int depth = 1;
  while (depth > 0 && FTokenizer.NextToken()) {
    if (FTokenizer.Token.CType == rtGroupStart)
      ++depth;
    else if (FTokenizer.Token.CType == rtGroupEnd)
      --depth;
  }
}

void TRTFParser::SkipNestedFrom() {
  const TRTFTokenType type = FTokenizer.Token.CType;
  if (type == rtGroupEnd) return;
  SkipNested();
  if (type == rtGroupStart) SkipNested();
}

void TRTFParser::SkipGroup() {
  TRTFToken& t = FTokenizer.Token;
  int depth = 1;
  bool reread = true;  // the current token belongs to the group
  for (;;) {
    if (!reread && !FTokenizer.NextToken()) return;
    reread = false;
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 1) return CloseGroup();
      --depth;
    } else if (IsText(t)) {
      const String text = Trim(TokenText());
      if (!StrStartsWith(text, u"HYPERLINK")) continue;
      String target = FastReplace(Copy(text, 11), u" \\\\l ", u"#");
      if (!target.empty() && target[0] == u'"') {
        while (target.find(u'"', 1) == String::npos && FTokenizer.NextToken()) {
          if (t.CType == rtGroupStart || t.CType == rtGroupEnd) {
            reread = true;  // the braces still count
            break;
          }
          AppendInstruction(target);
        }
      }
      AddHyperlink(LinkTarget(std::move(target)));
    }
  }
}

void TRTFParser::FieldInstruction() {
  TRTFToken& t = FTokenizer.Token;
  if (!FTokenizer.NextToken()) return;
  if (t.CType == rtGroupStart) return SkipGroup();
  if (t.CType == rtGroupEnd) return CloseGroup();
  if (!IsText(t)) return;
  const String text = TokenText();
  if (StrStartsWith(text, u"SYMBOL")) {
    String number = Copy(text, 8);
    const size_t space = number.find(u' ');
    if (space != String::npos) number.resize(space);
    // Only a number naming a character is written.
    if (const int32_t code = SymbolFieldCode(number)) {
      AddText(u"<span style=\"font-family: Symbol\">&#" + IntToStr(code) + u";</span>");
      ParaHasText = true;
    }
    return;
  }
  const String trimmed = Trim(text);
  if (!StrStartsWith(trimmed, u"HYPERLINK")) return;
  // The target goes on over the instruction's further tokens; nested groups
  // (field data) add nothing and their braces do not end it.
  String target = Copy(trimmed, 11);
  int depth = 0;
  bool closed = false;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 0) {
        closed = true;
        break;
      }
      --depth;
    } else if (depth == 0) {
      AppendInstruction(target);
    }
  }
  AddHyperlink(LinkTarget(FastReplace(target, u" \\\\l ", u"#")));
  if (closed) CloseGroup();
}

// A field instruction token read with the rules of text: escapes decoded in
// the current code page, Unicode words as their characters (the halves of
// a pair make the pair), their fallbacks skipped; formatting words add
// nothing.
void TRTFParser::AppendInstruction(String& Target) {
  const TRTFToken& t = FTokenizer.Token;
  if (IsText(t)) {
    Target += TokenText();
  } else if (t.CType == rtSemicolon) {
    Target += u';';
  } else if (t.CType == rtControlword && t.Name == u"u") {
    Target += static_cast<Char>(t.Param < 0 ? t.Param + 65536 : t.Param);
    FTokenizer.SkipUnicodeFallback();
  } else if (t.CType == rtControlword && t.Name == u"uc") {
    FTokenizer.UnicodeSymbolTail = t.Param;
  }
}

void TRTFParser::AddHyperlink(const String& Target) {
  // An empty target opens no link: nothing would close it.
  if (Target.empty() || State->Deleted) return;
  FlushText();
  ParaText.push_back(u"<a href=\"" + HtmlAttrEscape(Target) + u"\">");
  Hyperlink = Target;
}

void TRTFParser::ReadHtmlTag() {
  TRTFToken& t = FTokenizer.Token;
  FlushText();
  int depth = 0;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart) {
      ++depth;
    } else if (t.CType == rtGroupEnd) {
      if (depth == 0) return CloseGroup();
      --depth;
    } else if (IsText(t)) {
      ParaText.push_back(TokenText());
    } else if (t.CType == rtControlword && t.Name == u"tab") {
      ParaText.push_back(u"\t");
    }
  }
}

void TRTFParser::ControlSymbol() {
  TRTFToken& t = FTokenizer.Token;
  if (t.Name == u"*") {
    if (!FTokenizer.NextToken()) return;
    // An unknown destination word drops the rest of its group.
    if (t.CType != rtControlword || !ControlWord()) SkipGroup();
  } else if (t.Name == u"\r" || t.Name == u"\n") {
    FlushText();
    ParaText.push_back(u"<br/>");
  } else if (t.Name == u"~") {
    AddText(u"\u00A0");
  } else if (t.Name == u"-") {
    AddText(u"&#173;");
  } else if (t.Name == u"_") {
    AddText(u"&#8209;");
    ParaHasText = true;
  }
}

void TRTFParser::AddText(StringView S) {
  // Revision-deleted groups add nothing at all.
  if (!State->Deleted) SectionText += S;
}

void TRTFParser::FlushText() {
  if (SectionText.empty()) return;
  State->Span.RemoveSame(State->Para);
  String run = std::move(SectionText);
  SectionText.clear();
  if (run[0] == u'\u0301') {
    // A combining accent belongs to the character before it.
    if (ParaText.empty()) {
      ParaText.push_back(PreserveSpaces(run));
      return;
    }
    String& last = ParaText.back();
    if (StrEndsWith(last, u"</span>"))
      last.insert(last.size() - 7, 1, u'\u0301');
    else
      last += u'\u0301';
    run.erase(0, 1);
    if (run.empty()) return;
  }
  if (State->Span.GetValue(u"top").empty()) TextSize = State->Span.GetValue(u"font-size");
  TCSSStyleSet span = RunStyle();
  const String align = span.GetValue(u"vertical-align");
  String piece;
  if (align == u"sub" || align == u"super") {
    TCSSStyleSet s = span;
    s.SetValue(u"vertical-align", u"");
    s.SetValue(u"font-size", u"");
    const String tag = align.substr(0, 3);
    piece = u"<" + tag + s.AsStyleAttr() + u">" + PreserveSpaces(run) + u"</" + tag + u">";
  } else {
    const String css = span.AsString();
    piece = css.empty() ? PreserveSpaces(run) : u"<span style=\"" + css + u"\">" + PreserveSpaces(run) + u"</span>";
  }
  ParaText.push_back(std::move(piece));
}

int32_t TRTFParser::FontPoints(const String& Size) {
  return Size.size() < 3 ? 12 : StrToIntDef(Size.substr(0, Size.size() - 2), 12);
}

// The run's CSS: complex-script emphasis on right-to-left text, and text
// raised or lowered at a smaller size as a superscript or subscript.
TCSSStyleSet TRTFParser::RunStyle() const {
  TCSSStyleSet span = State->Span;
  if (span.GetValue(u"direction") == u"rtl") {
    if (State->CSBold) span.SetValue(u"font-weight", u"bold");
    if (State->CSItalic) span.SetValue(u"font-style", u"italic");
  }
  const String top = span.GetValue(u"top");
  // A shift of nothing ("up" 0) is no superscript either.
  if (!top.empty() && top != u"0pt;" && span.GetValue(u"position") == u"relative" &&
      !span.GetValue(u"font-size").empty()) {
    if (FontPoints(span.GetValue(u"font-size")) < FontPoints(State->ShiftBaseSize)) {
      span.SetValue(u"position", u"");
      span.SetValue(u"top", u"");
      span.SetValue(u"vertical-align", top[0] == u'-' ? u"super" : u"sub");
    }
  }
  return span;
}

void TRTFParser::EndParagraph() {
  if (!Note) {
    // Table text after a paragraph outside the table (a group that left
    // it has ended) starts a row of its own: the row defined before that
    // paragraph was written with the table it ended.
    if (State->InTable && RowPara && BodyLeftTable) {
      RowPara = nullptr;
      NewRowPara();
    }
    BodyLeftTable = !State->InTable;
  }
  auto para = std::make_unique<TRTFPara>();
  if (Note) {
    // A note's paragraphs are written after the body, outside its tables.
    para->IsNote = true;
    State->InTable = false;
  }
  State->ListText = std::move(FListText);
  FListText.clear();
  State->HasPard = HasPard;
  para->IsLastRow = State->IsLastRow;
  para->ListStartType = -1;
  // Paragraphs keep only what the writer needs, and runs of paragraphs
  // formatted alike share it: a document of millions of empty paragraphs
  // stays proportionate.
  para->Style = SharedState(*State);
  // The group goes on with the same formatting; the paragraph-end flags
  // start cleared.
  State->HasPard = State->IsCellEnd = State->IsRowEnd = State->IsNested = State->IsLastRow = false;
  State->ListText.clear();
  State->Border.BorderIndex = 0;
  if (!State->InTable && std::all_of(ParaText.begin(), ParaText.end(), [](const String& S) { return S.empty(); })) {
    ParaText.clear();
    ParaText.push_back(u"&nbsp;");
  }
  if (!Note && !LinkAtEnd) {
    const int32_t id = para->Style->ListID;
    const TRTFListOverride* ov = id == 0 || id == Run.Id ? nullptr : ListOverrideTable.Find(id);
    if (id != 0 && id != Run.Id && (!ov || !ov->Style || ov->Style->Levels.empty())) {
      LinkAtEnd = true;
      LinkAtEndFrom = NextSeq;
    } else {
      LinkList(*para);
    }
  }
  if (FOneShot && !Note && !LinkAtEnd && Window.empty() && !para->Style->InTable && para.get() != Run.Last) {
    // Nothing before it waits and nothing after it is needed: written from
    // its pieces, never held.
    BeginBody();
    WriteBlock(*para, &ParaText);
  } else {
    // Held: sized once, as growth slack would stay allocated with it.
    size_t length = 0;
    for (const String& s : ParaText) length += TRTFPackedText::PackedSize(s);
    para->Packed.Reserve(length);
    for (const String& s : ParaText) para->Packed.Append(s);
    if (Note)
      NoteParas.push_back(std::move(para));
    else
      AddBodyParagraph(std::move(para));
  }
  ParaText.clear();
  ParaHasText = false;
  HasPard = false;
  TextSize.clear();
  if (FStream) StreamOut(false);
}

void TRTFParser::EndParagraphWithText() {
  // Page and section breaks end the paragraph they stand in, so that the
  // words around them do not run together; a break right after a paragraph
  // end adds no empty one.
  if (SectionText.empty() && ParaText.empty() && !ParaHasText) return;
  FlushText();
  EndParagraph();
}

std::shared_ptr<TRTFState> TRTFParser::SharedState(const TRTFState& Source) {
  for (const std::shared_ptr<TRTFState>& s : RecentStates)
    if (s && SameParagraphState(*s, Source)) return s;
  auto s = std::make_shared<TRTFState>();
  CopyParagraphState(*s, Source);
  RecentStates[NextRecent++ % std::size(RecentStates)] = s;
  return s;
}

void TRTFParser::NewRowPara() {
  auto row = std::make_unique<TRTFPara>();
  row->IsRow = true;
  row->IsNote = Note != nullptr;
  TRTFState state;
  CopyParagraphState(state, *State);
  state.IsCellEnd = state.IsRowEnd = false;
  state.InTable = true;
  row->Style = SharedState(state);
  RowPara = row.get();
  if (Note) {
    NoteParas.push_back(std::move(row));
  } else {
    BodyLeftTable = false;
    AddBodyParagraph(std::move(row));
  }
}

TRTFCellProp* TRTFParser::CurrentCellProp() {
  if (!RowPara || CellIndex < 0) return nullptr;
  if (RowPara->Row.size() <= static_cast<size_t>(CellIndex)) RowPara->Row.resize(static_cast<size_t>(CellIndex) + 1);
  return &RowPara->Row[static_cast<size_t>(CellIndex)];
}

// --- Destinations ---------------------------------------------------------------

void TRTFParser::ReadFontTable() {
  TRTFToken& t = FTokenizer.Token;
  if (!FTokenizer.NextToken()) return;
  // A table without per-font braces is one entry.
  if (t.CType == rtControlword) {
    ReadFont(false);
    return;
  }
  for (;;) {
    if (t.CType == rtGroupStart) {
      ReadFont(true);
    } else if (t.CType == rtGroupEnd) {
      return CloseGroup();
    }
    if (!FTokenizer.NextToken()) return;
  }
}

void TRTFParser::ReadFont(bool Braced) {
  TRTFToken& t = FTokenizer.Token;
  String key, name;
  int32_t cp = 0;
  bool reread = !Braced;
  for (;;) {
    if (!reread && !FTokenizer.NextToken()) return;
    reread = false;
    if (t.CType == rtGroupStart) {
      SkipNested();
    } else if (t.CType == rtGroupEnd) {
      break;
    } else if (t.CType == rtControlword) {
      if (t.Name == u"f")
        key = IntToStr(t.Param);
      else if (t.Name == u"fhiminor")
        key = u"fhiminor";
      else if (t.Name == u"fcharset")
        cp = CharsetCodePage(t.Param);
    } else if (t.CType == rtString) {
      String s = CleanFontName(DecodeText(t.Name));
      if (!s.empty()) name = std::move(s);
    }
  }
  FontIndex.emplace(key, FontTable.size());
  FontTable.emplace_back(key, std::make_unique<TRTFFont>(name, cp));
  if (!Braced) CloseGroup();
}

TRTFFont* TRTFParser::FindFont(StringView Key) const {
  auto it = FontIndex.find(String(Key));
  return it == FontIndex.end() ? nullptr : FontTable[it->second].second.get();
}

void TRTFParser::ReadColorTable() {
  TRTFToken& t = FTokenizer.Token;
  int32_t rgb[3] = {0, 0, 0};
  bool words = false;
  while (FTokenizer.NextToken()) {
    switch (t.CType) {
      case rtGroupEnd:
        return CloseGroup();
      case rtGroupStart:
        SkipNested();
        break;
      case rtControlword: {
        words = true;
        const int32_t v = std::clamp<int32_t>(t.Param, 0, 255);
        if (t.Name == u"red")
          rgb[0] = v;
        else if (t.Name == u"green")
          rgb[1] = v;
        else if (t.Name == u"blue")
          rgb[2] = v;
        break;
      }
      case rtSemicolon:
        ColorTable.push_back(words ? static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]) : 0);
        break;
      default:
        if (!words) ColorTable.push_back(0);
        break;
    }
  }
}

String TRTFParser::ColorText(int32_t Index) const {
  String r = u"#";
  r += ColorToHex6(ColorTable[static_cast<size_t>(Index)]);
  return r;
}

void TRTFParser::ReadEntries(void (TRTFParser::*ReadEntry)()) {
  TRTFToken& t = FTokenizer.Token;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart)
      (this->*ReadEntry)();
    else if (t.CType == rtGroupEnd)
      return CloseGroup();
  }
}

void TRTFParser::ReadStyleSheet() { ReadEntries(&TRTFParser::ReadStyle); }

void TRTFParser::ReadEntryWords(const std::function<void(const TRTFToken&)>& Word) {
  TRTFToken& t = FTokenizer.Token;
  while (FTokenizer.NextToken()) {
    if (t.CType == rtGroupStart)
      SkipNested();
    else if (t.CType == rtGroupEnd)
      return;
    else if (t.CType == rtControlword)
      Word(t);
  }
}

void TRTFParser::ReadStyle() {
  auto style = std::make_unique<TRTFState>();
  String key;
  ReadEntryWords([&](const TRTFToken& t) {
    const String name = t.Name;
    if (name == u"s")
      key = u"s" + IntToStr(t.Param);
    else if (name == u"cs")
      key = u"cs" + IntToStr(t.Param);
    else if (name == u"u")
      FTokenizer.SkipUnicodeFallback();
    else if (name == u"outlinelevel")
      style->OutlineLevel = t.Param;
    else if (!ParagraphControl(name, t.Param, style->Para, style->Border))
      CharacterControl(name, t.Param, style->Span);
  });
  Styles.emplace(key, std::move(style));
}

// --- Output -----------------------------------------------------------------------

String TRTFParser::Style() const {
  String r = Format(u"@page {margin: %dpx %dpx %dpx %dpx;}",
                    {BodyMargins[0], BodyMargins[1], BodyMargins[2], BodyMargins[3]});
  r += u".docbody {";
  if (DefFont >= 0 && static_cast<size_t>(DefFont) < FontTable.size())
    r += u"font-family: '" + FontTable[static_cast<size_t>(DefFont)].second->FontName + u"'";
  if (!BodyBackground.empty()) r += u";background: " + BodyBackground;
  r += u"}";
  r += kMsoNormalRule;
  return r;
}

String TRTFParser::FramedHTML() {
  if (Framed) return std::move(Result);
  return u"<style>\r\n" + Style() + u"\r\n</style>" + Result;
}

String PreserveSpaces(const String& S) {
  if (S.find(u'<') != String::npos) return S;
  if (S.find(u'\t') == String::npos && S.find(u"  ") == String::npos) return S;
  String r = FastReplace(S, u"\t", u"    ");
  while (r.find(u"  ") != String::npos) r = FastReplace(r, u"  ", u"&nbsp; ");
  return r;
}

}  // namespace ht
