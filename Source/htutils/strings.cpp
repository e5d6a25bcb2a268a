/*
 * Builds name=value lookup, delimited text and line splitting on a few virtual storage methods,
 * most of which raise here until a descendant overrides them. Put and Add end in InsertObject and
 * Delete, and searches compare through CompareStrings, so a descendant's rule governs them. Bulk
 * loaders clear and refill the list between BeginUpdate and EndUpdate, whose shared counter and
 * pending flag merge the notifications into one OnChange.
 */
#include "htutils/strings.h"

#include "base/exceptions.h"
#include "base/format.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(TStrings, TObject)

void TStrings::AbstractError() const { throw EAbstractError(SAbstractError); }

int TStrings::Count() const { AbstractError(); }
const String& TStrings::Get(int) const { AbstractError(); }
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}
void TStrings::InsertObject(int, const String&, TObject*) { AbstractError(); }
void TStrings::Delete(int) { AbstractError(); }
void TStrings::Clear() { AbstractError(); }

void TStrings::Put(int Index, const String& S) {
  // The object is fetched first because Delete takes it out with the line; reinserting it keeps it
  // attached to the new text.
  TObject* o = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, o);
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  const int index = Count();
  InsertObject(index, S, AObject);
  return index;
}

void TStrings::Exchange(int Index1, int Index2) {
  // Copies are needed: Get returns references, and Put deletes the lines behind them. Put keeps
  // the object of its index, so the objects are swapped separately.
  const String s1 = Get(Index1), s2 = Get(Index2);
  TObject* o1 = GetObject(Index1);
  TObject* o2 = GetObject(Index2);
  Put(Index1, s2);
  PutObject(Index1, o2);
  Put(Index2, s1);
  PutObject(Index2, o1);
}

int TStrings::IndexOf(StringView S) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::CompareStrings(StringView S1, StringView S2) const { return CompareText(S1, S2); }

int TStrings::IndexOfName(StringView Name) const {
  for (int i = 0; i < Count(); ++i) {
    const String& s = Get(i);
    const size_t p = s.find(NameValueSeparator);
    // Only the first separator splits a line, so "a=1=2" has the name "a"; a line without one
    // never matches.
    if (p != String::npos && CompareStrings(StringView(s).substr(0, p), Name) == 0) return i;
  }
  return -1;
}

String TStrings::Names(int Index) const {
  const String& s = Get(Index);
  const size_t p = s.find(NameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(StringView Name) const {
  const int i = IndexOfName(Name);
  if (i < 0) return String();
  const String& s = Get(i);
  // IndexOfName returned a line with a separator, so find succeeds. An absent name and an empty
  // value both give an empty string.
  return s.substr(s.find(NameValueSeparator) + 1);
}

void TStrings::SetValue(StringView Name, const String& Value) {
  const int i = IndexOfName(Name);
  const String line = String(Name) + NameValueSeparator + Value;
  if (Value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(line);
  } else {
    Put(i, line);
  }
}

String TStrings::DelimitedText() const { return DelimitedWith(Delimiter, QuoteChar, StrictDelimiter); }
void TStrings::SetDelimitedText(StringView Value) { SetDelimitedWith(Value, Delimiter, QuoteChar, StrictDelimiter); }
String TStrings::CommaText() const { return DelimitedWith(u',', u'"', false); }
void TStrings::SetCommaText(StringView Value) { SetDelimitedWith(Value, u',', u'"', false); }

String TStrings::DelimitedWith(Char Delim, Char Quote, bool Strict) const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    const String& s = Get(i);
    // An empty item among several is written as a pair of quotes: the lines a, empty and b give
    // a,"",b.
    bool quote = s.empty() && Count() > 1;
    for (Char c : s)
      if (c == Delim || c == Quote || (!Strict && c <= u' ')) quote = true;
    if (i) r += Delim;
    if (quote) {
      r += Quote;
      for (Char c : s) {
        if (c == Quote) r += Quote;
        r += c;
      }
      r += Quote;
    } else {
      r += s;
    }
  }
  return r;
}

void TStrings::SetDelimitedWith(StringView Value, Char Delim, Char Quote, bool Strict) {
  BeginUpdate();
  try {
    ReadDelimited(Value, Delim, Quote, Strict);
  } catch (...) {
    EndUpdate();
    throw;
  }
  FPendingChange = true;
  EndUpdate();
}

void TStrings::ReadDelimited(StringView Value, Char Delim, Char Quote, bool Strict) {
  Clear();
  auto blank = [&](Char c) { return !Strict && c > 0 && c <= u' '; };
  size_t i = 0;
  while (i < Value.size() && blank(Value[i])) ++i;
  while (i < Value.size()) {
    String item;
    if (Value[i] == Quote) {
      ++i;
      while (i < Value.size()) {
        if (Value[i] == Quote) {
          if (i + 1 < Value.size() && Value[i + 1] == Quote) {
            item += Quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Value[i++];
      }
    } else {
      while (i < Value.size() && Value[i] != Delim && !blank(Value[i])) item += Value[i++];
    }
    // An unquoted item is empty only when i stands on Delim, which is consumed below, so the loop
    // advances. The text ",a" gives an empty string and "a".
    Add(item);
    while (i < Value.size() && blank(Value[i])) ++i;
    if (i < Value.size() && Value[i] == Delim) {
      ++i;
      while (i < Value.size() && blank(Value[i])) ++i;
      // A delimiter at the end stands for one more empty string.
      if (i >= Value.size()) Add(String());
    }
  }
}

String TStrings::Text() const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += u'\n';
  }
  return r;
}

void TStrings::SetText(const String& Value) {
  BeginUpdate();
  try {
    Clear();
    size_t start = 0;
    for (size_t i = 0; i < Value.size(); ++i) {
      if (Value[i] != u'\r' && Value[i] != u'\n') continue;
      Add(Value.substr(start, i - start));
      // CR LF counts as one break: for "a", CR, LF, "b" the break at index 1 adds "a", start
      // becomes 3, and "b" is added after the loop.
      if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    if (start < Value.size()) Add(Value.substr(start));
  } catch (...) {
    EndUpdate();
    throw;
  }
  // A SetText notifies even when the text was the same (one change).
  FPendingChange = true;
  EndUpdate();
}

void TStrings::Assign(const TStrings& Source) {
  // Clear would empty the source when both are the same list. Attached objects are not carried
  // over, since Add passes nil.
  if (&Source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (int i = 0; i < Source.Count(); ++i) Add(Source.Get(i));
    FEncoding = Source.FEncoding;
  } catch (...) {
    EndUpdate();
    throw;
  }
  FPendingChange = true;
  EndUpdate();
}

void TStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0 && FPendingChange) {
    // Cleared before the call, so an update begun and ended inside the handler does not fire again
    // for this change.
    FPendingChange = false;
    if (OnChange) OnChange(this);
  }
}

void TStrings::Changed() {
  if (FUpdateCount > 0) {
    FPendingChange = true;
    return;
  }
  if (OnChange) OnChange(this);
}

}  // namespace ht
