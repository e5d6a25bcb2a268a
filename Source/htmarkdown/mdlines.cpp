// Reading and classifying lines: TMDParser's constructor, the extension
// registry and the link definitions.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>

#include "htmarkdown/mdparser.h"
#include "htmarkdown/mdtext.h"
#include "htutils/faststring.h"
#include "htutils/faststringlist.h"
#include "htutils/lists.h"

namespace ht {

HT_IMPLEMENT_CLASS(TMDExtension, TMDExtensionClassOf<TMDExtension>, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(TMDParser, TObject)

bool TMDExtension::ProcessLine(TMDParser*, int32_t&) { return false; }

namespace {

bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
bool IsAsciiAlnum(Char C) { return IsAsciiLetter(C) || (C >= u'0' && C <= u'9'); }

// The HTML element names a raw tag may have, sorted; a name with a hyphen
// is a custom element. Anything else in angle brackets is text. A constant
// table, searched by halves: a set built on first use would take a
// hundred-odd allocations, fresh pages in a process converting once.
constexpr StringView kElementNames[] = {
    u"a", u"abbr", u"address", u"area", u"article", u"aside", u"audio", u"b", u"base", u"bdi",
    u"bdo", u"big", u"blockquote", u"body", u"br", u"button", u"canvas", u"caption", u"center",
    u"cite", u"code", u"col", u"colgroup", u"data", u"datalist", u"dd", u"del", u"details", u"dfn",
    u"dialog", u"dir", u"div", u"dl", u"dt", u"em", u"embed", u"fieldset", u"figcaption", u"figure",
    u"font", u"footer", u"form", u"frame", u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6",
    u"head", u"header", u"hgroup", u"hr", u"html", u"i", u"iframe", u"img", u"input", u"ins",
    u"kbd", u"label", u"legend", u"li", u"link", u"main", u"map", u"mark", u"math", u"menu",
    u"meta", u"meter", u"nav", u"noscript", u"object", u"ol", u"optgroup", u"option", u"output",
    u"p", u"param", u"picture", u"pre", u"progress", u"q", u"rp", u"rt", u"ruby", u"s", u"samp",
    u"script", u"section", u"select", u"small", u"source", u"span", u"strike", u"strong",
    u"style", u"sub", u"summary", u"sup", u"svg", u"table", u"tbody", u"td", u"template",
    u"textarea", u"tfoot", u"th", u"thead", u"time", u"title", u"tr", u"track", u"tt", u"u",
    u"ul", u"var", u"video", u"wbr"};
static_assert(std::is_sorted(std::begin(kElementNames), std::end(kElementNames)));
constexpr size_t kLongestElementName = 10;  // "blockquote", "figcaption"
static_assert(std::all_of(std::begin(kElementNames), std::end(kElementNames),
                          [](StringView N) { return N.size() <= kLongestElementName; }));

// Name holds ASCII letters, digits and hyphens.
bool IsElementName(StringView Name) {
  if (Name.find(u'-') != StringView::npos) return true;
  if (Name.size() > kLongestElementName) return false;
  Char lower[kLongestElementName];
  for (size_t i = 0; i < Name.size(); ++i)
    lower[i] = Name[i] >= u'A' && Name[i] <= u'Z' ? static_cast<Char>(Name[i] + (u'a' - u'A')) : Name[i];
  return std::binary_search(std::begin(kElementNames), std::end(kElementNames), StringView(lower, Name.size()));
}

}  // namespace

bool IsRawTag(StringView Inner) {
  if (!Inner.empty() && (Inner[0] == u'!' || Inner[0] == u'?')) return true;
  if (!Inner.empty() && Inner[0] == u'/') Inner.remove_prefix(1);
  size_t n = 0;
  while (n < Inner.size() && (IsAsciiAlnum(Inner[n]) || Inner[n] == u'-')) ++n;
  if (n == 0 || !IsAsciiLetter(Inner[0])) return false;
  if (n < Inner.size() && !IsMDBlank(Inner[n]) && Inner[n] != u'/') return false;
  return IsElementName(Inner.substr(0, n));
}


namespace {

// The registered extension classes; made on the first registration and
// freed with the program.
std::unique_ptr<std::vector<CMDExtension>>& ExtensionClasses() {
  static std::unique_ptr<std::vector<CMDExtension>> list;
  return list;
}

inline bool IsBlankChar(Char C) { return IsMDBlank(C); }

bool IsBlankLine(StringView S) {
  for (Char c : S)
    if (!IsBlankChar(c)) return false;
  return true;
}

// True when S holds at least one C and nothing but C and spaces.
bool OnlyCharAndSpaces(StringView S, Char C) {
  bool seen = false;
  for (Char c : S) {
    if (c == C)
      seen = true;
    else if (c != u' ')
      return false;
  }
  return seen;
}

// One level per tab and per run of four spaces at the start of S.
uint32_t IdentOf(StringView S) {
  uint32_t ident = 0;
  int spaces = 0;
  for (Char c : S) {
    if (c == u'\t') {
      ++ident;
      spaces = 0;
    } else if (c == u' ') {
      if (++spaces == 4) {
        ++ident;
        spaces = 0;
      }
    } else {
      break;
    }
  }
  return ident;
}

bool StartsWithFence(StringView T) {
  return T.size() >= 3 && (T[0] == u'~' || T[0] == u'`') && T[1] == T[0] && T[2] == T[0];
}

// The length of the run of fence characters T starts with.
size_t FenceLength(StringView T) {
  return T.empty() ? 0 : static_cast<size_t>(SkipRun(T.data(), T.data() + T.size(), T[0]) - T.data());
}

// Strips the quote markers at the start of S: each ">" adds a level, and up
// to three spaces after it go with it. Answers the depth (0 when S does not
// start with ">").
uint32_t StripQuoteMarkers(StringView& S) {
  size_t p = 0, n = S.size();
  uint32_t depth = 0;
  while (p < n && S[p] == u'>') {
    ++depth;
    ++p;
    for (int k = 0; k < 3 && p < n && S[p] == u' '; ++k) ++p;
  }
  S.remove_prefix(p);
  return depth;
}

// A raw HTML block starts with a tag, and no automatic link up to the
// first ">". A comment or declaration ("<!") is never a link, though its
// one word may hold a dot ("<!--since=v1.2-->").
bool StartsHTMLBlock(StringView S) {
  if (S.size() < 2 || S[0] != u'<') return false;
  if (S[1] == u'!') return true;
  StringView inner = S.substr(1, S.find(u'>') - 1);
  return IsRawTag(inner) && !IsAutoLink(TrimView(inner));
}

// The text before the first "." holds a digit and nothing but digits,
// spaces and tabs.
bool IsOrderedItem(StringView S) {
  // Only the prefix is read: any other character before a "." decides.
  bool digit = false;
  for (Char c : S) {
    if (c >= u'0' && c <= u'9')
      digit = true;
    else if (c != u' ' && c != u'\t')
      return c == u'.' && digit;
  }
  return false;
}

}  // namespace

// Half a cache line a record: ReadAllLines holds one per line.
static_assert(sizeof(TMDLine) <= 32);

StringView TMDLine::Lang() const {
  if (LType != mlCodeblock) return StringView();
  const StringView t = TrimView(s);
  return StartsWithFence(t) ? TrimView(t.substr(FenceLength(t))) : StringView();
}

void TMDParser::RegisterExtenstion(CMDExtension AExtensionClass) {
  auto& list = ExtensionClasses();
  if (!list) list = std::make_unique<std::vector<CMDExtension>>();
  list->push_back(AExtensionClass);
}

TMDParser::TMDParser(String AText) : fLinks(new TStringList), FOwnText(std::move(AText)), FText(FOwnText) { Start(); }

TMDParser::TMDParser(StringView AText, TMDInPlace) : fLinks(new TStringList), FText(AText) { Start(); }

void TMDParser::Start() {
  FJoinBound = FText.size();
  if (const auto& classes = ExtensionClasses(); classes && !classes->empty()) {
    FExtensions = new THtObjectList(true);
    for (CMDExtension c : *classes) FExtensions->Add(c->Create());
  }
  if (FExtensions)
    ReadAllLines();
  else
    ReadTextDefinitions();
}

void TMDParser::ReadAllLines() {
  // The definitions are read again with the lines.
  fLinks->Clear();
  FLinkIndex.clear();
  FLabelLengths.clear();
  RestartLines();
  decltype(Lines)().swap(Lines);
  Lines.reserve(CountOf(FText.data(), FText.data() + FText.size(), u'\n') + 1);
  ReadLines(FText);
  MarkTableHeaders(0, Lines.size());
  FLinesRead = true;
}

// Lines end at CR, LF or CR LF; each is a view into Text.
size_t TMDParser::ReadLines(StringView Text, size_t MaxLines) {
  const Char* p = Text.data();
  const Char* const e = p + Text.size();
  for (size_t n = 0; p < e && n < MaxLines; ++n) {
    const Char* start = p;
    p = FindAnyOf<u'\r', u'\n'>(p, e, Text.data());
    AddLine(StringView(start, static_cast<size_t>(p - start)));
    if (p < e && *p++ == u'\r' && p < e && *p == u'\n') ++p;
  }
  return static_cast<size_t>(p - Text.data());
}

void TMDParser::RestartLines() {
  Lines.clear();
  LastQuoteLevel = 0;
  InHTMLBlock = false;
  FInFence = false;
  FFenceInQuote = false;
  FFenceChar = 0;
  FFenceLength = 0;
}

TMDParser::~TMDParser() {
  delete OutStream;
  delete fLinks;
  delete FExtensions;
}

void TMDParser::AddLinkDefinition(StringView Label, StringView Value) {
  String label = LowerCase(Label);
  if (FLinkIndex.find(label) != FLinkIndex.end()) return;
  FLabelLengths.insert(label.size());
  String entry = label;
  entry += u'=';
  entry.append(Value);
  FLinkIndex.emplace(std::move(label), fLinks->Add(entry));
}

// Lines of a fenced block keep their text and are code, up to a fence of
// the opening character, at least as long and with nothing after it, so a
// block can show a fenced example inside a longer fence.
void TMDParser::ClassifyFenced(TMDLine& L) {
  if (FFenceInQuote && !L.s.empty() && L.s[0] == u'>') L.QuoteLevel = StripQuoteMarkers(L.s);
  // Most lines of a block start with text: a fence line starts with its
  // character or a blank before it.
  if (L.s.empty() || (L.s[0] != FFenceChar && !IsMDBlank(L.s[0]))) return;
  if (ClosesFence(L.s.data(), L.s.data() + L.s.size(), FFenceChar, FFenceLength)) {
    L.LType = mlCodeblock;
    FInFence = false;
  }
}

void TMDParser::AddLine(StringView ALine) {
  if (!FInFence && !InHTMLBlock && !ALine.empty() && IsPlainLead(ALine[0])) {
    AddPlainLine(ALine);
    return;
  }
  Lines.emplace_back();
  TMDLine& L = Lines.back();
  L.s = ALine;
  L.QuoteLevel = static_cast<uint32_t>(LastQuoteLevel);
  if (FInFence) {
    ClassifyFenced(L);
    return;
  }
  bool quoted = !L.s.empty() && L.s[0] == u'>';
  if (quoted) {
    L.QuoteLevel = StripQuoteMarkers(L.s);
    LastQuoteLevel = static_cast<int32_t>(std::min<uint32_t>(L.QuoteLevel, INT32_MAX));
  }
  if (IsBlankLine(L.s)) {
    L.LType = mlBlankLine;
    InHTMLBlock = false;
    if (!quoted) LastQuoteLevel = 0;
    return;
  }
  TMDLine* prev = Lines.size() > 1 ? &Lines[Lines.size() - 2] : nullptr;
  if (!InHTMLBlock) {
    L.Ident = IdentOf(L.s);
    StringView t = TrimView(L.s);
    // A line that belongs to a fenced block is never turned into a heading
    // by an underline below it.
    bool prevIsCode = prev && prev->LType == mlCodeblock;
    // A line of one character and spaces is one of its first non-space.
    size_t at = 0;
    while (L.s[at] == u' ') ++at;  // not all spaces: the line is not blank
    const Char lead = L.s[at];
    if (L.Ident == 0 && lead == u'=' && OnlyCharAndSpaces(L.s, u'=')) {
      L.LType = mlH1Line;
      if (prev && !prevIsCode) {
        prev->LType = mlH1Line;
        Lines.pop_back();
        return;
      }
    } else if (L.Ident == 0 && StartsWithFence(t)) {
      L.LType = mlCodeblock;
      FFenceChar = t[0];
      FFenceLength = FenceLength(t);
      FInFence = true;
      FFenceInQuote = L.QuoteLevel > 0;
      FFenceLine = Count() - 1;
      return;
    } else if (L.Ident == 0 && lead == u'-' && OnlyCharAndSpaces(L.s, u'-')) {
      if (!prev || prevIsCode || prev->LType == mlBlankLine) {
        L.LType = mlHRuler;
      } else {
        prev->LType = mlH2Line;
        Lines.pop_back();
        return;
      }
    } else if (L.Ident == 0 && (lead == u'_' || lead == u'*') && OnlyCharAndSpaces(L.s, lead)) {
      L.LType = mlHRuler;
    } else if (L.Ident == 0 && t[0] == u'#') {
      size_t n = 0;
      while (n < t.size() && t[n] == u'#') ++n;
      size_t end = t.size();
      while (end > n && t[end - 1] == u'#') --end;
      L.LType = mlHeader;
      L.Param = static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF));
      L.s = t.substr(n, end - n);
    } else if (t.size() >= 2 && (t[0] == u'+' || t[0] == u'*' || t[0] == u'-') && t[1] == u' ') {
      L.LType = mlList;
    } else if (IsOrderedItem(L.s)) {
      L.LType = mlOrderedList;
    } else if (L.Ident == 0 && t[0] == u'[' && t.find(u"]:") != StringView::npos) {
      size_t open = L.s.find(u'['), close = L.s.find(u"]:");
      if (open < close) {
        AddLinkDefinition(L.s.substr(open + 1, close - open - 1), TrimView(L.s.substr(close + 2)));
        Lines.pop_back();
        return;
      }
    } else if (L.Ident == 0 && L.s[0] == u'|') {
      L.LType = L.s.find(u"---") != StringView::npos ? mlTableHeader : mlTableRow;
    }
    if (L.Ident == 0 && (!prev || prev->LType == mlBlankLine) && StartsHTMLBlock(L.s))
      InHTMLBlock = true;
  }
  if (InHTMLBlock) {
    L.LType = mlHTML;
  } else {
    size_t n = L.s.size();
    L.AddLineBreak = n >= 2 && IsBlankChar(L.s[n - 1]) && IsBlankChar(L.s[n - 2]);
  }
  if (!L.s.empty() && L.s.back() == u'\\') {
    L.AddLineBreak = true;
    L.BackslashBreak = true;
    L.s.remove_suffix(1);
  }
}

// What AddLine makes of such a line, without the tests of the block
// starts it cannot be.
template <class V>
void TMDParser::AddPlainLine(V ALine) {
  TMDLine& L = Lines.emplace_back();
  L.QuoteLevel = static_cast<uint32_t>(LastQuoteLevel);
  const size_t n = ALine.size();
  L.AddLineBreak = n >= 2 && IsBlankChar(static_cast<Char>(ALine[n - 1])) && IsBlankChar(static_cast<Char>(ALine[n - 2]));
  if (ALine.back() == '\\') {
    L.AddLineBreak = true;
    L.BackslashBreak = true;
    ALine.remove_suffix(1);
  }
  if constexpr (std::is_same_v<V, StringView>)
    L.s = ALine;
  else
    L.SetBytes(ALine);
}
template void TMDParser::AddPlainLine(std::string_view);

// A row whose next line of another kind is the separator is a header row.
void TMDParser::MarkTableHeaders(size_t From, size_t To) {
  // A row just past To does not end a run: the line before it is no row.
  TMDLineType nextOther = To < Lines.size() ? Lines[To].LType : mlNone;
  for (size_t i = To; i-- > From;) {
    TMDLine& L = Lines[i];
    if (L.LType == mlTableRow)
      L.IsTableHeader = nextOther == mlTableHeader;
    else
      nextOther = L.LType;
  }
}

}  // namespace ht
