// The inline converter: emphasis, strike-through, sub- and superscript,
// code spans, links, images, references, notes, entities and raw tags in
// one piece of text.
//
// Every marker that needs a partner (a closing bracket, parenthesis, angle
// bracket, backtick or emphasis marker) finds it through a table of
// positions built once per text, so a text full of unmatched markers is
// still read in linear time; a marker without a partner is text.
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "htmarkdown/mdparser.h"
#include "htmarkdown/mdtext.h"
#include "htmlpars/serialize.h"
#include "htutils/faststring.h"
#include "htutils/faststringlist.h"

namespace ht {

namespace {

enum TMark : uint8_t { mkEM, mkStrong, mkStrike, mkSub, mkSup, mkCount };
constexpr StringView kOpenTag[mkCount] = {u"<em>", u"<strong>", u"<s>", u"<sub>", u"<sup>"};
constexpr StringView kCloseTag[mkCount] = {u"</em>", u"</strong>", u"</s>", u"</sub>", u"</sup>"};

// The units the inline converter acts on (those FindInlineMarker finds).
constexpr auto kSpecial = [] {
  std::array<bool, 128> t{};
  for (char c : std::string_view("\\&<>*_~^`[!")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

inline bool IsAsciiAlnum(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
}

// Letters and digits for the intraword underscore: ASCII ones and every
// character from U+00C0 on.
inline bool IsWordChar(Char C) { return IsAsciiAlnum(C) || C >= 0xC0; }

// A blank or a no-break space: what may not come before a closing marker.
inline bool IsBlankOrNbsp(Char C) { return IsMDBlank(C) || C == 0xA0; }
inline bool IsBlankOrNbsp(char C) { return IsMDBlank(static_cast<Char>(C)); }  // ASCII

inline bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The converter reads UTF-16 units, or the ASCII bytes of a long line of a
// streamed source as they are (no copy of the line as UTF-16); its output
// is UTF-16 either way. Bytes go out widened a block at a time: escaping
// and copying are per unit, and no ASCII byte is half of a character.
template <class T>
using TText = std::basic_string_view<T>;

template <class F>
void Widened(std::string_view S, F&& Use) {
  Char block[512];
  while (!S.empty()) {
    const size_t n = std::min(S.size(), std::size(block));
    for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(S[i]);
    Use(StringView(block, n));
    S.remove_prefix(n);
  }
}

inline void AddText(TFastString& Out, StringView S) { Out.Add(S); }
void AddText(TFastString& Out, std::string_view S) {
  Widened(S, [&](StringView W) { Out.Add(W); });
}
// Plain text is copied without a call into the escaper, whose set-up costs
// more than these short pieces do.
inline void EscapeText(StringView S, TFastString& Out) {
  if (IsPlainAscii(S.data(), S.data() + S.size()))
    Out.Add(S);
  else
    EscapeTextInto(S, Out);
}
void EscapeText(std::string_view S, TFastString& Out) {
  Widened(S, [&](StringView W) { HtmlEscapeInto(W, Out); });
}
inline void AttrEscapeText(StringView S, TFastString& Out) {
  if (IsPlainAscii(S.data(), S.data() + S.size()))
    Out.Add(S);
  else
    HtmlAttrEscapeInto(S, Out);
}
void AttrEscapeText(std::string_view S, TFastString& Out) {
  Widened(S, [&](StringView W) { HtmlAttrEscapeInto(W, Out); });
}
inline StringView WideText(StringView S) { return S; }
String WideText(std::string_view S) { return String(S.begin(), S.end()); }

// IsRawTag of bytes: it reads the name and the unit after it only.
inline bool IsRawTagText(StringView Inner) { return IsRawTag(Inner); }
bool IsRawTagText(std::string_view Inner) {
  size_t n = !Inner.empty() && Inner[0] == '/' ? 1 : 0;
  while (n < Inner.size() && (IsAsciiAlnum(static_cast<Char>(Inner[n])) || Inner[n] == '-')) ++n;
  return IsRawTag(WideText(Inner.substr(0, n + 1)));
}

// The bracketed text of a link, inline or by reference: escaped, but for
// the tags of known elements, which stay markup as they do outside links.
// One search for each ">" keeps a text of many "<" linear.
template <class T>
void EscapeLinkText(TText<T> S, TFastString& Out) {
  size_t from = 0, gt = 0;
  bool gtFound = false;
  for (size_t lt = S.find(T('<')); lt != TText<T>::npos; lt = S.find(T('<'), lt + 1)) {
    if (!gtFound || gt <= lt) {
      gt = S.find(T('>'), lt + 1);
      gtFound = true;
    }
    if (gt == TText<T>::npos) break;
    if (!IsRawTagText(S.substr(lt + 1, gt - lt - 1))) continue;
    EscapeText(S.substr(from, lt - from), Out);
    AddText(Out, S.substr(lt, gt + 1 - lt));
    from = gt + 1;
    lt = gt;
  }
  EscapeText(S.substr(from), Out);
}

// Past the pairs of a run of at least four backticks at P that each have
// another two behind them: the place of the last two, or three.
template <class T>
[[gnu::noinline]] const T* PastTickPairs(const T* P, const T* E) {
  return P + 2 * ((SkipRun(P + 4, E, u'`') - P - 4) / 2 + 1);
}

// A title without its own quotes.
template <class T>
TText<T> Unquote(TText<T> S) {
  if (S.empty()) return S;
  Char q = S.front();
  Char close = q == u'(' ? u')' : q;
  if (q != u'"' && q != u'\'' && q != u'(') return S;
  S.remove_prefix(1);
  if (!S.empty() && S.back() == close) S.remove_suffix(1);
  return S;
}

// The index of the first entry of the sorted List at or past From. The
// search goes on from where the last one ended, as the converter asks in
// text order, so the searches of one text cost linear time together; a
// question behind the last answer searches the list. Steps counts the
// entries passed over.
size_t SeekFrom(const std::vector<int>& List, size_t& At, int From, uint64_t& Steps) {
  if (At > 0 && List[At - 1] >= From) {
    At = static_cast<size_t>(std::lower_bound(List.begin(), List.end(), From) - List.begin());
    ++Steps;
  }
  while (At < List.size() && List[At] < From) {
    ++At;
    ++Steps;
  }
  return At;
}

// Sorted offsets where a one- or two-character pattern occurs, found in
// one pass on first use from the converter's place then (Floor): it only
// moves forward and never asks behind itself, so nothing before that place
// is read.
template <Char C, Char C2 = 0>
class TPositions {
 public:
  TPositions(uint64_t& ASteps, std::vector<int>& APos) : FSteps(ASteps), FPos(APos) {}
  // The first occurrence at or after From, or -1.
  template <class T>
  int Next(TText<T> Text, int From, int Floor) {
    if (!FBuilt) Build(Text, Floor);
    const size_t i = SeekFrom(FPos, FAt, From, FSteps);
    return i == FPos.size() ? -1 : FPos[i];
  }

 private:
  template <class T>
  void Build(TText<T> Text, int Floor) {
    FBuilt = true;
    FSteps += Text.size() - static_cast<size_t>(Floor);
    FPos.clear();
    const T* const b = Text.data();
    const T* const e = b + Text.size();
    for (const T* p = FindAnyOf<C>(b + Floor, e, b); p < e; p = FindAnyOf<C>(p + 1, e, b))
      if (C2 == 0 || (p + 1 < e && static_cast<Char>(p[1]) == C2)) FPos.push_back(static_cast<int>(p - b));
  }
  uint64_t& FSteps;
  bool FBuilt = false;
  size_t FAt = 0;
  std::vector<int>& FPos;
};

// Where a marker of "*", "_", "~" or "^" can close: the marker follows a
// non-blank character (and "_" ends a word). Two-character runs are kept
// apart, so "**" asks only for a later "**". Whether a closer follows a
// place needs only the last closer of each kind, found on first use by a
// scan from the end that stops there; single "~" and "^" keep every place,
// as their text must hold no blank up to the closer.
class TClosers {
 public:
  TClosers(uint64_t& ASteps, std::vector<int>& ATilde, std::vector<int>& ACaret, std::vector<int>& ABlanks)
      : FSteps(ASteps), FPos{&ATilde, &ACaret}, FBlanks(ABlanks) {}
  // The offset of the last closing CC, or -1.
  template <class T>
  int LastDouble(TText<T> Text, Char C) {
    int& last = FLast[Slot(C) * 2 + 1];
    if (last == kUnknown) last = LastCloser(Text, C, true);
    return last;
  }
  // Whether a closing C (doubled when Two) starts at or after From; for
  // "~" and "^" the marked text must hold no blank, as H~2~O and x^2^.
  template <class T>
  bool Has(TText<T> Text, Char C, bool Two, int From) {
    const int k = Slot(C) * 2 + (Two ? 1 : 0);
    if (Two || (C != u'~' && C != u'^')) {
      if (FLast[k] == kUnknown) FLast[k] = LastCloser(Text, C, Two);
      return FLast[k] >= From;
    }
    const int list = C == u'~' ? 0 : 1;
    const std::vector<int>& pos = List(Text, C, Two, list);
    const size_t i = SeekFrom(pos, FAt[list], From, FSteps);
    if (i == pos.size()) return false;
    if (!FBlanksBuilt) {
      FBlanksBuilt = true;
      FSteps += Text.size();
      FBlanks.clear();
      for (size_t j = 0; j < Text.size(); ++j)
        if (IsBlankOrNbsp(Text[j])) FBlanks.push_back(static_cast<int>(j));
    }
    const size_t blank = SeekFrom(FBlanks, FBlankAt, From, FSteps);
    return blank == FBlanks.size() || FBlanks[blank] > pos[i];
  }

 private:
  static constexpr int kUnknown = -2;
  static int Slot(Char C) { return C == u'*' ? 0 : C == u'_' ? 1 : C == u'~' ? 2 : 3; }
  template <class T>
  static bool Closes(TText<T> Text, size_t I, Char C, bool Two) {
    const size_t n = Text.size();
    if (static_cast<Char>(Text[I]) != C || IsBlankOrNbsp(Text[I - 1])) return false;
    if (Two && (I + 1 >= n || static_cast<Char>(Text[I + 1]) != C)) return false;
    const size_t after = I + (Two ? 2 : 1);
    return !(C == u'_' && after < n && IsAsciiAlnum(Text[after]));
  }
  // Every unit from the end back to the closer found is a step; those
  // that are not C are passed a block at a time.
  template <class T>
  int LastCloser(TText<T> Text, Char C, bool Two) {
    const T* const b = Text.data();
    for (size_t i = Text.size(); i > 1;) {
      const T* const q = FindLast(b + 1, b + i, C);
      if (!q) {
        FSteps += i - 1;
        break;
      }
      const size_t at = static_cast<size_t>(q - b);
      FSteps += i - at;
      if (Closes(Text, at, C, Two)) return static_cast<int>(at);
      i = at;
    }
    return -1;
  }
  template <class T>
  const std::vector<int>& List(TText<T> Text, Char C, bool Two, int K) {
    if (!FBuilt[K]) {
      FBuilt[K] = true;
      FSteps += Text.size();
      FPos[K]->clear();
      for (size_t i = 1; i < Text.size(); ++i)
        if (Closes(Text, i, C, Two)) FPos[K]->push_back(static_cast<int>(i));
    }
    return *FPos[K];
  }
  uint64_t& FSteps;
  int FLast[8] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
  bool FBuilt[2] = {};
  std::vector<int>* FPos[2];  // single "~" and "^"
  size_t FAt[2] = {};
  bool FBlanksBuilt = false;
  std::vector<int>& FBlanks;
  size_t FBlankAt = 0;
};

inline bool IsAsciiPunct(Char C) {
  return (C >= u'!' && C <= u'/') || (C >= u':' && C <= u'@') || (C >= u'[' && C <= u'`') ||
         (C >= u'{' && C <= u'~');
}

// The matching "]" of each "[", by depth; a character after a backslash
// neither opens nor closes. Built on first use from the converter's place
// then (Floor), as TPositions: the pairs from there on do not depend on
// the brackets before it, only on whether a backslash before it takes the
// first character.
class TBrackets {
 public:
  TBrackets(uint64_t& ASteps, std::vector<int>& AOpen, std::vector<int>& AClose, std::vector<int>& AStack)
      : FSteps(ASteps), FOpen(AOpen), FClose(AClose), FStack(AStack) {}
  // Offset of the "]" that matches the "[" at Open, or -1.
  template <class T>
  int Match(TText<T> Text, int Open, int Floor) {
    if (!FBuilt) Build(Text, Floor);
    const size_t i = SeekFrom(FOpen, FAt, Open, FSteps);
    return i < FOpen.size() && FOpen[i] == Open ? FClose[i] : -1;
  }

 private:
  // The openers in text order, each with its closer (-1 while open).
  template <class T>
  void Build(TText<T> Text, int Floor) {
    FBuilt = true;
    FSteps += Text.size() - static_cast<size_t>(Floor);
    std::vector<int>& open = FStack;
    open.clear();
    FOpen.clear();
    FClose.clear();
    const T* const b = Text.data();
    const T* const e = b + Text.size();
    // A run of backslashes pairs off from its start: an odd one takes the
    // character at Floor.
    const T* from = b + Floor;
    while (from > b && from[-1] == u'\\') --from;
    from = b + Floor + ((b + Floor - from) % 2);
    for (const T* p = FindAnyOf<u'\\', u'[', u']'>(from, e, b); p < e; p = FindAnyOf<u'\\', u'[', u']'>(p, e, b)) {
      if (*p == u'\\') {
        if (++p < e) ++p;
        continue;
      }
      if (*p == u'[') {
        open.push_back(static_cast<int>(FOpen.size()));
        FOpen.push_back(static_cast<int>(p - b));
        FClose.push_back(-1);
      } else if (!open.empty()) {
        FClose[static_cast<size_t>(open.back())] = static_cast<int>(p - b);
        open.pop_back();
      }
      ++p;
    }
  }
  uint64_t& FSteps;
  bool FBuilt = false;
  size_t FAt = 0;
  std::vector<int>& FOpen;
  std::vector<int>& FClose;
  std::vector<int>& FStack;
};

// The parser's lists a converter builds its tables in, for the
// converter's lifetime: the next set after those of the converters around
// it. A table empties its list when it is built, so a text that builds
// none (most) costs nothing more.
class TListsLease {
 public:
  explicit TListsLease(TMDParser& AParser) : P(AParser), FDepth(P.InlineListsUsed++) {
    if (P.InlineLists.size() == FDepth)
      P.InlineLists.push_back(std::make_unique<std::array<std::vector<int>, TMDParser::kInlineLists>>());
    FLists = P.InlineLists[FDepth].get();
  }
  TListsLease(const TListsLease&) = delete;
  TListsLease& operator=(const TListsLease&) = delete;
  ~TListsLease() { P.InlineListsUsed = FDepth; }
  std::vector<int>& operator[](size_t K) { return (*FLists)[K]; }

 private:
  TMDParser& P;
  size_t FDepth;
  std::array<std::vector<int>, TMDParser::kInlineLists>* FLists;
};

// Writes the link HTML of a reference to Out when its label is defined,
// and answers whether it is; Nested allows an image as the link text.
bool WriteRefLink(TMDParser& Parser, StringView Text, StringView Label, bool Image, bool Nested, TFastString& Out);

// The converter of one text, of units or of ASCII bytes. A nested converter
// (for an image that is the text of a link) takes no linked image itself,
// so nesting stops there.
template <class T>
class TInline {
 public:
  using TView = TText<T>;
  // Appends to AOut: the renderer's output itself, so no text is held
  // twice.
  TInline(TMDParser& AParser, TView AText, bool ATopLevel, TFastString& AOut)
      : P(AParser), S(AText), b(AText.data()), e(AText.data() + AText.size()), FTopLevel(ATopLevel), out(AOut) {}

  void Run();

 private:
  void Flush(const T* Upto) { Write(run, Upto); }
  // Appends the units [From, To). A streamed conversion's long text goes on
  // in pieces (never between the units of a pair), so no output buffer
  // grows with it.
  void Write(const T* From, const T* To) {
    while (FStreamed && To - From > kPieceUnits) {
      const T* cut = From + kPieceUnits;
      if (IsHighSurrogate(static_cast<Char>(cut[-1]))) --cut;
      AddText(out, TView(From, static_cast<size_t>(cut - From)));
      From = cut;
      HandOn();
    }
    if (To > From) AddText(out, TView(From, static_cast<size_t>(To - From)));
  }
  // Hands the output on once it is long, unless its end is a tag that
  // may yet be taken back (Toggle); after that no earlier length is met
  // again, so the mark of the innermost tag is dropped.
  void HandOn() {
    if (FStreamed && out.TotalLength() >= kPieceUnits && out.TotalLength() != FInnerStart && P.HandOnOutput())
      FInnerStart = -1;
  }
  int Off(const T* Ptr) const { return static_cast<int>(Ptr - b); }
  // Writes the character (a whole surrogate pair) at Q through HtmlEscape;
  // answers the position after it.
  const T* CopyEscaped(const T* Q);
  bool IsOpen(TMark M) const;
  // Whether the marker at p acts: it closes M when M is open, and opens it
  // only when a partner follows and it does not stand between two
  // punctuation characters ('*', "_"); otherwise it is text.
  bool Opens(TMark M, Char C, bool Two) {
    if (IsOpen(M)) return true;
    const T* after = p + (Two ? 2 : 1);
    if (p > b && after < e && IsAsciiPunct(static_cast<Char>(p[-1])) && IsAsciiPunct(static_cast<Char>(*after)) &&
        static_cast<Char>(*after) != C)
      return false;
    return FClosers.Has(S, C, Two, Off(after) + (C == u'~' || C == u'^' ? 1 : 0));
  }
  // Marker: the marker's own text, one or two of C.
  void Toggle(TMark M, Char C, int Marker);
  // A doubled marker at p that opens M and is followed at once by another
  // that would close it around nothing: Toggle would write both pairs back
  // as text ("****", "~~~~"), which this does without the tag written and
  // taken back, four units a step through a long run.
  bool EmptyPair(TMark M, Char C) {
    if (IsOpen(M) || e - p < 4 || static_cast<Char>(p[2]) != C || static_cast<Char>(p[3]) != C) return false;
    // Each next four of the run meet the same tests, all but whether a
    // closer still follows: that is one comparison with the last closer.
    // The run is measured once: the steps that follow are the whole fours
    // left of it that start no later than that.
    const T* from = p;
    const int last = FClosers.LastDouble(S, C) - 2 - (C == u'~' ? 1 : 0);
    const ptrdiff_t fours = (SkipRun(p + 4, e, C) - (p + 4)) / 4;
    const int q = Off(p + 4);
    const ptrdiff_t steps = 1 + (last >= q ? std::min<ptrdiff_t>((last - q) / 4 + 1, fours) : 0);
    p += 4 * steps;
    P.InlineSteps += static_cast<uint64_t>(steps + fours);
    Write(from, p);
    SetInnerMarker(C, 2);
    FInnerStart = -1;
    Mirror();
    return true;
  }
  void Mirror();
  void CloseAll();
  void CodeSpan();
  void Bracket(bool Image);

  // Writes the link HTML of a reference, or nothing when it is not
  // defined. Bytes are widened only for a label of a length some
  // definition has, so the brackets of a long line that define nothing
  // cost no copies.
  bool RefLink(TView Text, TView Label, bool Image) {
    if constexpr (std::is_same_v<T, char>)
      if (!P.HasLabelOfLength((Label.empty() ? Text : Label).size())) return false;
    return WriteRefLink(P, WideText(Text), WideText(Label), Image, FTopLevel, out);
  }
  void SetInnerMarker(Char C, int N) {
    FMarkerText[0] = FMarkerText[1] = C;
    FInnerMarker = StringView(FMarkerText, static_cast<size_t>(N));
  }

  // A piece fits one chunk of a streamed conversion's output, so the same
  // few pages take a long text piece after piece.
  static constexpr int32_t kPieceUnits = TMDParser::kHandOnUnits;
  TMDParser& P;
  TView S;
  const T* b;
  const T* e;
  bool FTopLevel;
  const T* p = nullptr;
  const T* run = nullptr;
  TFastString& out;
  // The renderer's own output of a streamed conversion: it may be handed
  // on in the middle of the text (a nested converter's may not, as the
  // outer one keeps lengths of it).
  const bool FStreamed = FTopLevel && &out == P.OutStream && P.Streaming();
  TMark FStack[mkCount] = {};  // open markers, outermost first
  int FDepth = 0;
  // For the innermost open marker: its own text (empty for a tag opened
  // again), and the output length right after its tag, so one that would
  // close around nothing is put back as text.
  StringView FInnerMarker;
  Char FMarkerText[2] = {};
  int32_t FInnerStart = -1;
  TListsLease FLists{P};
  TPositions<u')'> FParen{P.InlineSteps, FLists[0]};
  TPositions<u'>'> FAngle{P.InlineSteps, FLists[1]};
  TPositions<u'`'> FTick{P.InlineSteps, FLists[2]};
  TPositions<u'`', u'`'> FTicks{P.InlineSteps, FLists[3]};
  TBrackets FBrackets{P.InlineSteps, FLists[4], FLists[5], FLists[6]};
  TClosers FClosers{P.InlineSteps, FLists[7], FLists[8], FLists[9]};
};

// The inline conversion of Text as a string of its own.
String InlineHtml(TMDParser& Parser, StringView Text, bool TopLevel) {
  TFastString html(256);
  TInline<Char>(Parser, Text, TopLevel, html).Run();
  return html.AsString();
}


template <class T>
const T* TInline<T>::CopyEscaped(const T* Q) {
  size_t n = Q + 1 < e && IsHighSurrogate(static_cast<Char>(Q[0])) && IsLowSurrogate(static_cast<Char>(Q[1])) ? 2 : 1;
  EscapeText(TView(Q, n), out);
  return Q + n;
}

template <class T>
bool TInline<T>::IsOpen(TMark M) const {
  for (int k = 0; k < FDepth; ++k)
    if (FStack[k] == M) return true;
  return false;
}

template <class T>
void TInline<T>::Mirror() {
  if (!FTopLevel) return;
  P.fEM = IsOpen(mkEM);
  P.fBold = IsOpen(mkStrong);
  P.fStrikeout = IsOpen(mkStrike);
}

// Opens M, or closes it; markers opened inside it are closed before it and
// opened again after it, so the tags always nest. A marker that would close
// its partner around nothing ("****", "~~~~") leaves both as text: an empty
// element shows nothing, so the characters would be lost.
template <class T>
void TInline<T>::Toggle(TMark M, Char C, int Marker) {
  int at = -1;
  for (int k = 0; k < FDepth; ++k)
    if (FStack[k] == M) at = k;
  if (at < 0) {
    FStack[FDepth++] = M;
    out.Add(kOpenTag[M]);
    SetInnerMarker(C, Marker);
    FInnerStart = out.TotalLength();
  } else if (at == FDepth - 1 && out.TotalLength() == FInnerStart) {
    // A tag opened again after an outer one closed only goes; a marker's
    // own pair comes back as text.
    out.DeletefromEnd(static_cast<int32_t>(kOpenTag[M].size()));
    if (!FInnerMarker.empty()) {
      out.Add(FInnerMarker);
      for (int k = 0; k < Marker; ++k) out.AddChar(C);
    }
    --FDepth;
    FInnerStart = -1;
  } else {
    for (int k = FDepth - 1; k >= at; --k) out.Add(kCloseTag[FStack[k]]);
    for (int k = at + 1; k < FDepth; ++k) {
      out.Add(kOpenTag[FStack[k]]);
      FStack[k - 1] = FStack[k];
    }
    --FDepth;
    FInnerMarker = StringView();
    FInnerStart = at < FDepth ? out.TotalLength() : -1;
  }
  Mirror();
}

template <class T>
void TInline<T>::CloseAll() {
  if (FDepth > 0 && out.TotalLength() == FInnerStart) {
    out.DeletefromEnd(static_cast<int32_t>(kOpenTag[FStack[FDepth - 1]].size()));
    out.Add(FInnerMarker);
    --FDepth;
    FInnerStart = -1;
  }
  while (FDepth > 0) out.Add(kCloseTag[FStack[--FDepth]]);
  Mirror();
}

// One backtick opens a span up to the next backtick, two up to the next
// pair; without a partner, or around nothing ("````"), the backticks are
// plain text.
template <class T>
void TInline<T>::CodeSpan() {
  // Four backticks: the first pair closes on the second around nothing, so
  // it is text; a long run goes two at a time without a search each, up
  // to the last pair that still has another two behind it.
  const T* from = p;
  if (e - p >= 4 && p[1] == u'`' && p[2] == u'`' && p[3] == u'`') {
    p = PastTickPairs(p, e);
    Write(from, p);
    return;
  }
  const bool two = p + 1 < e && p[1] == u'`';
  const int width = two ? 2 : 1;
  int close = two ? FTicks.Next(S, Off(p) + width, Off(p)) : FTick.Next(S, Off(p) + width, Off(p));
  if (close < 0 || close == Off(p) + width) {
    AddText(out, TView(p, static_cast<size_t>(width)));
    p += width;
    return;
  }
  out.Add(u"<code>");
  EscapeText(TView(p + width, static_cast<size_t>(close - Off(p) - width)), out);
  out.Add(u"</code>");
  p = b + close + width;
}

template <class T>
void TInline<T>::Bracket(bool Image) {
  const T* open = Image ? p + 1 : p;
  int close = FBrackets.Match(S, Off(open), Off(p));
  if (close < 0) {
    // An unmatched bracket is plain text.
    AddText(out, TView(p, static_cast<size_t>(open + 1 - p)));
    p = open + 1;
    return;
  }
  const bool note = !Image && open + 1 < e && open[1] == u'^';
  TView text(open + 1, static_cast<size_t>(close - Off(open) - 1));
  const T* after = b + close + 1;
  // A destination or label follows "]" directly: "[text] (prose)" is a
  // reference followed by prose.
  const T* q = after;

  if (q < e && *q == u'(') {
    int paren = FParen.Next(S, Off(q) + 1, Off(p));
    if (paren >= 0) {
      // Escaped straight into the output: no copy of the destination,
      // title or text.
      TView dest(q + 1, static_cast<size_t>(paren - Off(q) - 1)), title;
      const size_t quote = static_cast<size_t>(FindAnyOf<u'"'>(dest.data(), dest.data() + dest.size(), b) - dest.data());
      const bool hasTitle = quote != dest.size();
      if (hasTitle) {
        title = Unquote(dest.substr(quote));
        dest = dest.substr(0, quote);
      }
      out.Add(Image ? StringView(u"<img src=\"") : StringView(u"<a href=\""));
      AttrEscapeText(dest, out);
      out.AddChar(u'"');
      if (hasTitle) {
        out.Add(u" title=\"");
        AttrEscapeText(title, out);
        out.AddChar(u'"');
      }
      if (Image) {
        if (!text.empty()) {
          out.Add(u" alt=\"");
          AttrEscapeText(text, out);
          out.AddChar(u'"');
        }
        out.Add(u"/>");
      } else {
        out.AddChar(u'>');
        if (FTopLevel && text.size() >= 2 && text[0] == '!' && text[1] == '[')
          TInline(P, text, false, out).Run();
        else
          EscapeLinkText(text, out);
        out.Add(u"</a>");
      }
      p = b + paren + 1;
      return;
    }
  }

  // A defined reference or a note is written straight into the output.
  bool written;
  const T* end = after;
  int labelClose = q < e && *q == u'[' ? FBrackets.Match(S, Off(q), Off(p)) : -1;
  if (labelClose >= 0) {
    TView label(q + 1, static_cast<size_t>(labelClose - Off(q) - 1));
    written = RefLink(text, label, Image);
    end = b + labelClose + 1;
  } else if (note) {
    const auto label = WideText(text.substr(1));
    out.Add(u"<a href=\"#\" title=\"");
    HtmlAttrEscapeInto(label, out);
    out.Add(u"\">[");
    HtmlEscapeInto(label, out);
    out.Add(u"]</a>");
    written = true;
  } else {
    written = RefLink(text, TView(), Image);
  }
  if (!written) {
    // An undefined reference: the "[" (and the "!") are plain text, and the
    // bracketed text is read as any other.
    AddText(out, TView(p, static_cast<size_t>(open + 1 - p)));
    p = open + 1;
    return;
  }
  p = end;
}

template <class T>
void TInline<T>::Run() {
  p = run = b;
  P.InlineSteps += S.size();
  while (p < e) {
    // Markers often follow one another: the next unit is tried first.
    if (static_cast<Char>(*p) >= 128 || !kSpecial[static_cast<Char>(*p)]) {
      p = FindInlineMarker(p, e, b);
      if (p == e) break;
    }
    ++P.InlineSteps;
    const Char c = static_cast<Char>(*p);
    switch (c) {
      case u'\\':
        // Only ASCII punctuation is escaped; before anything else (a
        // Windows path, a letter) the backslash is text.
        if (p + 1 < e && IsAsciiPunct(static_cast<Char>(p[1]))) {
          Flush(p);
          p = CopyEscaped(p + 1);
          break;
        }
        ++p;
        continue;
      case u'&': {
        // A character reference of up to six letters, digits or "#" is
        // copied as it is.
        const T* q = p + 1;
        while (q < e && q - p <= 7 && (IsAsciiAlnum(static_cast<Char>(*q)) || *q == u'#')) ++q;
        if (q < e && *q == u';' && q - p >= 2 && q - p <= 7) {
          p = q + 1;
          continue;
        }
        Flush(p);
        out.Add(u"&amp;");
        ++p;
        break;
      }
      case u'<': {
        int close = p + 1 < e && p[1] == u' ' ? -1 : FAngle.Next(S, Off(p) + 1, Off(p));
        Flush(p);
        if (close < 0) {
          out.Add(u"&lt;");
          ++p;
          break;
        }
        const T* i0 = p + 1;
        const T* i1 = b + close;
        while (i0 < i1 && IsMDBlank(static_cast<Char>(*i0))) ++i0;
        while (i1 > i0 && IsMDBlank(static_cast<Char>(i1[-1]))) --i1;
        const TView inner(i0, static_cast<size_t>(i1 - i0));
        if (IsAutoLink(inner)) {
          out.Add(u"<a href=\"");
          AttrEscapeText(inner, out);
          out.Add(u"\">");
          EscapeText(inner, out);
          out.Add(u"</a>");
        } else if (IsRawTagText(inner)) {
          out.AddChar(u'<');
          AddText(out, inner);
          out.AddChar(u'>');
        } else {
          // Not a tag: the "<" is text and what follows is read as text.
          out.Add(u"&lt;");
          ++p;
          break;
        }
        p = b + close + 1;
        break;
      }
      case u'>':
        if (p > b && p[-1] == u' ') {
          Flush(p);
          out.Add(u"&gt;");
        } else {
          ++p;
          continue;
        }
        ++p;
        break;
      case u'*':
      case u'_': {
        if (!IsOpen(mkEM) && !IsOpen(mkStrong)) {
          Char n = p + 1 < e ? static_cast<Char>(p[1]) : Char(u' ');
          if (n == u'\n' || n == u'\r' || n == u' ' || n == 0xA0 ||
              (c == u'_' && p > b && IsWordChar(static_cast<Char>(p[-1])))) {
            ++p;
            continue;
          }
        }
        bool two = p + 1 < e && p[1] == c;
        if (!Opens(two ? mkStrong : mkEM, c, two)) {
          p += two ? 2 : 1;
          continue;
        }
        Flush(p);
        if (two && EmptyPair(mkStrong, c)) break;
        Toggle(two ? mkStrong : mkEM, c, two ? 2 : 1);
        p += two ? 2 : 1;
        break;
      }
      case u'~': {
        bool two = p + 1 < e && p[1] == u'~';
        if (!Opens(two ? mkStrike : mkSub, c, two)) {
          p += two ? 2 : 1;
          continue;
        }
        Flush(p);
        if (two && EmptyPair(mkStrike, c)) break;
        if (two) {
          Toggle(mkStrike, c, 2);
          p += 2;
        } else {
          Toggle(mkSub, c, 1);
          ++p;
          if (p < e) p = CopyEscaped(p);
        }
        break;
      }
      case u'^':
        if (!Opens(mkSup, c, false)) {
          ++p;
          continue;
        }
        Flush(p);
        Toggle(mkSup, c, 1);
        ++p;
        if (p < e) p = CopyEscaped(p);
        break;
      case u'`':
        Flush(p);
        CodeSpan();
        break;
      case u'!':
        if (p + 1 < e && p[1] == u'[') {
          Flush(p);
          Bracket(true);
          break;
        }
        ++p;
        continue;
      case u'[':
        Flush(p);
        Bracket(false);
        break;
    }
    run = p;
    HandOn();
  }
  Flush(e);
  CloseAll();
}

bool WriteRefLink(TMDParser& Parser, StringView Text, StringView Label, bool Image, bool Nested, TFastString& Out) {
  StringView v;
  if (!Parser.FindLinkDefinition(Label.empty() ? Text : Label, v)) return false;
  size_t space = v.find(u' ');
  StringView dest = v.substr(0, space);
  const String title = space == StringView::npos ? String() : Trim(v.substr(space + 1));
  const StringView titleText = Unquote<Char>(title);
  if (dest.size() >= 2 && dest.front() == u'<' && dest.back() == u'>') dest = dest.substr(1, dest.size() - 2);
  Out.Add(Image ? StringView(u"<img src=\"") : StringView(u"<a href=\""));
  AttrEscapeText(dest, Out);
  Out.AddChar(u'"');
  if (!titleText.empty()) {
    Out.Add(u" title=\"");
    AttrEscapeText(titleText, Out);
    Out.AddChar(u'"');
  }
  if (Image) {
    if (!Text.empty()) {
      Out.Add(u" alt=\"");
      AttrEscapeText(Text, Out);
      Out.AddChar(u'"');
    }
    Out.Add(u"/>");
  } else {
    // The text escaped as an inline link's, or the image it holds converted.
    Out.AddChar(u'>');
    if (Nested && Text.substr(0, 2) == u"![")
      TInline<Char>(Parser, Text, false, Out).Run();
    else
      EscapeLinkText(Text, Out);
    Out.Add(u"</a>");
  }
  return true;
}

}  // namespace

String TMDParser::Escape(const String& s) { return InlineHtml(*this, s, true); }

void TMDParser::WriteEscaped(StringView S) { TInline<Char>(*this, S, true, *OutStream).Run(); }

void TMDParser::WriteEscaped(std::string_view S) { TInline<char>(*this, S, true, *OutStream).Run(); }

String TMDParser::MakeRefLink(const String& Text, const String& Label, bool Image) {
  TFastString html(256);
  WriteRefLink(*this, Text, Label, Image, true, html);
  return html.AsString();
}

bool TMDParser::FindLinkDefinition(StringView Label, StringView& Value) const {
  // Labels fold ASCII letters only, so the length is known before folding.
  if (FLabelLengths.find(Label.size()) == FLabelLengths.end()) return false;
  auto it = FLinkIndex.find(LowerCase(Label));
  if (it == FLinkIndex.end()) return false;
  Value = StringView(fLinks->Get(it->second)).substr(Label.size() + 1);
  return true;
}

}  // namespace ht
