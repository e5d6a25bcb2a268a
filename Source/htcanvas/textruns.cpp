#include "htcanvas/textruns.h"

#include <vector>

#include "htutils/strutils.h"

namespace ht {

HT_IMPLEMENT_CLASS(THtTextRun, THtTextRunClassOf<THtTextRun>, TObject)
HT_IMPLEMENT_SIMPLE_CLASS(THtTextRuns, THtObjectList)

namespace {

// East Asian line breaking: characters that must not start a line, and
// characters that must not end one.
const StringView kNoLineStart =
    u"!),.:;?]}\uFF0C\u3001\u3002\u2014\u02C7\u0401\u3003\u3005\uFF5E\u2026\u2019\u201D"
    u"\u3015\u3009\u300B\u300D\u300F\u3017\u3011";
const StringView kNoLineEnd = u"([{\u2018\u201C";

bool InList(Char C, StringView List) { return CharPosFrom(C, List, 1) > 0; }

bool IsAsciiLetter(Char C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }
bool IsAsciiAlnum(Char C) { return IsDigit(C) || IsAsciiLetter(C); }

bool IsIdeograph(Char C) {
  return (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0xF900 && C <= 0xFAFF) ||
         (C >= 0x3000 && C <= 0x30FF);
}

bool IsAsciiPunct(Char C) {
  return (C >= 0x21 && C <= 0x2F) || (C >= 0x3A && C <= 0x40) || (C >= 0x5B && C <= 0x60) ||
         (C >= 0x7B && C <= 0x7E);
}

// Characters that end a word.
bool IsWordStop(Char C) {
  return C == 0x09 || C == 0x0A || C == 0x0D || C == 0x20 || (C >= 0x21 && C <= 0x26) ||
         (C >= 0x28 && C <= 0x2F) || (C >= 0x3A && C <= 0x3F) || C == 0xA0;
}

// Characters a group of punctuation continues over.
bool IsPunctGroupChar(Char C) {
  if (C >= 0x01 && C <= 0x3F)
    return C != 0x09 && C != 0x0A && C != 0x0D && C != 0x20 && !IsDigit(C);
  return (C >= 0x5B && C <= 0x60) || (C >= 0x7B && C <= 0x7E);
}

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// One run of s as SplitTextRuns cuts it.
struct TRunCut {
  size_t Start = 0, Count = 0;
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
};

// Cuts the run of s that starts at Start (< s.size()).
TRunCut CutRun(const String& s, const size_t Start) {
  const size_t n = s.size();
  const size_t start = Start;
  size_t i = Start;
  const THtTextRunFlags kBreakingSpace{trfSpace, trfBlank, trfBreakBefore, trfBreakAfter};
  const Char c = s[i];
  THtTextRunFlags flags;
  THtTextRunBidi bidi = bdLTR;
  // A word of one direction; plain Latin letters go on a left-to-right word
  // without the look-up.
  const auto word = [&](THtTextRunBidi Bidi) {
    bidi = Bidi;
    ++i;
    if (bidi == bdLTR)
      while (i < n && IsAsciiLetter(s[i])) ++i;
    while (i < n) {
      const Char d = s[i];
      if (IsWordStop(d) || IsIdeograph(d)) break;
      if (GetCharBidi(d) == bidi) {
        ++i;
      } else if (bidi == bdLTR && (d == u'\'' || IsDigit(d) || d == u'_' || d == u'`')) {
        ++i;
      } else if (IsHighSurrogate(d)) {
        // A surrogate pair is never split between two runs.
        ++i;
        if (i < n && IsLowSurrogate(s[i])) ++i;
      } else {
        break;
      }
    }
  };
  // Most runs start with a letter, which is none of the kinds below.
  if (IsAsciiLetter(c)) {
    word(bdLTR);
  } else if (c == 0x09) {
    while (i < n && s[i] == 0x09) ++i;
    flags = kBreakingSpace;
    flags.Include(trfTab);
    bidi = bdNeutral;
  } else if (c == 0x0A || c == 0x0D) {
    ++i;
    // CR LF and LF CR are one break.
    if (i < n && (s[i] == 0x0A || s[i] == 0x0D) && s[i] != c) ++i;
    flags = kBreakingSpace;
    flags.Include(trfLineBreak);
    bidi = bdNeutral;
  } else if (c == 0x20) {
    while (i < n && s[i] == 0x20) ++i;
    flags = kBreakingSpace;
    bidi = bdNeutral;
  } else if (c == 0xA0) {
    while (i < n && s[i] == 0xA0) ++i;
    flags = THtTextRunFlags{trfSpace};
    bidi = bdNeutral;
  } else if (IsDigit(c)) {
    bidi = bdWeakLRT;
    ++i;
    while (i < n) {
      const Char d = s[i];
      if (d == 0) break;
      if (IsAsciiAlnum(d)) {
        ++i;
      } else if (d == u',' || d == u'.') {
        // A separator inside a number: alphanumerics on both sides.
        if (IsAsciiAlnum(s[i - 1]) && i + 1 < n && IsAsciiAlnum(s[i + 1]))
          ++i;
        else
          break;
      } else if (GetCharBidi(d) == bdLTR) {
        ++i;
      } else {
        break;
      }
    }
  } else if (IsAsciiPunct(c)) {
    bidi = bdNeutral;
    ++i;
    if (c == u'/') {
      flags = THtTextRunFlags{trfBreakBefore};
    } else if (c == u'!' || c == u'%' || c == u',' || c == u'-' || c == u'?') {
      flags = THtTextRunFlags{trfBreakAfter};
      if ((c == u',' || c == u'-') && i < n && IsDigit(s[i]) && start > 0 &&
          IsDigit(s[start - 1])) {
        // A separator between digits is no break opportunity.
        flags.Clear();
        bidi = bdWeakLRT;
      } else if (c == u'-' && i < n && IsDigit(s[i])) {
        // A minus sign stays with the number it starts.
        flags.Clear();
      }
    } else {
      while (i < n && IsPunctGroupChar(s[i])) ++i;
    }
  } else if (IsIdeograph(c)) {
    ++i;
    if (!InList(c, kNoLineStart)) flags.Include(trfBreakBefore);
    if (!InList(c, kNoLineEnd) && !(i < n && InList(s[i], kNoLineStart)))
      flags.Include(trfBreakAfter);
  } else {
    word(GetCharBidi(c));
  }
  TRunCut cut;
  cut.Start = start;
  cut.Count = i - start;
  cut.Flags = flags;
  cut.Bidi = bidi;
  return cut;
}

}  // namespace

void SplitTextRuns(const String& s, THtTextRuns* Runs, const THtTextRunClass* RunClass) {
  if (!Runs) return;
  if (!RunClass) RunClass = THtTextRun::StaticClass();
  const size_t n = s.size();
  if (n == 0) return;
  auto add = [Runs, RunClass](const TRunCut& Cut) {
    THtTextRun* run = RunClass->Create();
    run->Start = static_cast<int32_t>(Cut.Start + 1);
    run->Count = static_cast<int32_t>(Cut.Count);
    run->Flags = Cut.Flags;
    run->Bidi = Cut.Bidi;
    Runs->Add(run);
  };
  const TRunCut first = CutRun(s, 0);
  if (first.Count == n) {
    // A text of one run (a word, or the blank between two elements).
    if (Runs->Capacity() < Runs->Count() + 1) Runs->SetCapacity(Runs->Count() + 1);
    add(first);
    return;
  }
  // The cuts wait here, so the list takes room for all the runs at once:
  // grown run by run, a text's list left a pool block a buffer per step.
  thread_local std::vector<TRunCut> cuts;
  cuts.clear();
  cuts.push_back(first);
  for (size_t i = first.Count; i < n; i += cuts.back().Count) cuts.push_back(CutRun(s, i));
  const int total = Runs->Count() + static_cast<int>(cuts.size());
  if (Runs->Capacity() < total) Runs->SetCapacity(total);
  for (const TRunCut& cut : cuts) add(cut);
}

}  // namespace ht
