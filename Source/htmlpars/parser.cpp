#include "htmlpars/parser.h"

#include <algorithm>
#include <unordered_map>

#include "base/format.h"
#include "htdictionary/dictionary.h"
#include "htmlpars/attributes.h"
#include "htmlpars/tokenizer.h"
#include "htutils/charclass.h"
#include "htutils/lists.h"

namespace ht {

using namespace std::string_view_literals;

HT_IMPLEMENT_SIMPLE_CLASS(THtmlParser, TObject)

// The current tag's attributes are gathered here; the finished set is copied
// into an attribute list of its exact size (growing a node's own list
// attribute by attribute cost more allocations than the one copy). A name
// or value that the text holds as it is stored is only viewed there (the
// text stays put while a tag is read); others are copied into the slot's
// strings, which keep their buffers from tag to tag.
struct THtmlParser::TAttrIndex {
  struct TSlot {
    StringView NameView, ValueView;  // in the text, unless ...Own
    String NameText, ValueText;
    bool NameOwn = false, ValueOwn = false;
    StringView Name() const { return NameOwn ? StringView(NameText) : NameView; }
    StringView Value() const { return ValueOwn ? StringView(ValueText) : ValueView; }
    void SetValue(StringView V, bool InText) {
      ValueOwn = !InText;
      if (InText)
        ValueView = V;
      else
        SetText(ValueText, V.data(), V.size());
    }
  };
  std::unordered_map<String, int> Slots;  // folded name -> index in List
  std::vector<TSlot> List;
  int Count = 0;
};

namespace {

// Attributes of a tag up to this count are checked for repeats by a scan;
// the name index is built only for tags with more.
constexpr int kAttrScanLimit = 16;

// Texts shorter than this get a small tag table to start with.
constexpr size_t kFragmentText = 16384;

THtObjectDictionary* NewNameDictionary(int Capacity) {
  return new THtObjectDictionary(Capacity, true, KeyFieldOffset<&THtStringRec::Value>());
}

// Names are folded in place: the buffers are kept from item to item.
inline void FoldAscii(String& S) {
  for (Char& c : S)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
}

// The writers put the nested body's own tag out as "body"; read in a
// text, it is that body too.
inline void NameNestedBody(String& Tag, bool XMLMode) {
  if (!XMLMode && Tag == u"xbody"sv) Tag = u"body"sv;
}

inline bool IsContentItem(THTMLTokenType T) { return T == htString || (T >= htScript && T <= htCustom); }

}  // namespace

bool (*THtmlParser::RootKeepsCase)(THtmlNode* Root) = nullptr;

THtmlParser::THtmlParser(const String& S, bool AXMLMode, bool ABorrowText)
    : Tokenizer(nullptr),
      FXMLMode(AXMLMode),
      FCaseSensitive(AXMLMode),
      // A fragment (an element's HTML put back) has a few names: a table
      // of the size a page needs would be a large heap block, whose first
      // request after many frees has the allocator merge its small ones.
      TagList(NewNameDictionary(S.size() < kFragmentText ? 16 : 256)),
      IncorrectStack(new THtObjectList(false)),
      FAttrIndex(new TAttrIndex) {
  if (!AXMLMode) TagList->AddObject(new THtStringRec(u"*"));
  bool utf8Mark = S.size() > 3 && S[0] == 0x043F && S[1] == 0x00BB && S[2] == 0x0457;
  size_t skip = utf8Mark ? 3 : (S.size() > 1 && S[0] == 0xFEFF ? 1 : 0);
  // Without a mark the text goes to the tokenizer as it is: a conditional
  // expression here would copy the whole document once more.
  if (ABorrowText)
    Tokenizer = new THTMLTokenizer(StringView(S).substr(skip), AXMLMode, true);
  else
    Tokenizer = skip ? new THTMLTokenizer(S.substr(skip), AXMLMode) : new THTMLTokenizer(S, AXMLMode);
  Tokenizer->FXMLMode = AXMLMode;
  Tokenizer->TagList = TagList;
  if (utf8Mark) ChangeEncoding(heUTF8, 0);
}

THtmlParser::~THtmlParser() {
  delete Tokenizer;
  delete Attributes;
  delete TagList;
  delete IncorrectStack;
  delete FAttrIndex;
}

void THtmlParser::SetCaseSensitive(bool Value) {
  FCaseSensitive = Value;
  Tokenizer->FCaseSensitive = Value;
  // The list is reused for the next items.
  if (Attributes) Attributes->CaseSensitive = Value;
}

bool THtmlParser::ReadToken(bool AllowString) { return Tokenizer->NextToken(AllowString); }

bool THtmlParser::NextItem() {
  if (RepeatCurrent) {
    RepeatCurrent = false;
    return true;
  }
  if (Attributes) Attributes->Clear();
  Tag.clear();
  Value.clear();
  TagClosed = false;
  IsCloseTag = false;
  StringView endTag;
  if (Tokenizer->NextPlainEndTag(endTag)) {
    // The common end tag in one step; the same item as its tokens give.
    TagType = htIdent;
    IsCloseTag = true;
    SetText(Tag, endTag.data(), endTag.size());
    NameTag();
    StartPos = Tokenizer->Token.StartPos;
    return true;
  }
  const THTMLToken& t = Tokenizer->Token;
  // The token's text is taken, not copied: the buffers change places and
  // the next token overwrites the old one.
  String& tokenText = Tokenizer->Token.Name;
  // The common start tag's "<" and name come in one step.
  bool found = Tokenizer->NextPlainStartTag();
  if (found) {
    Tag.swap(tokenText);
    // The tokenizer folded the name already, unless its rule differs.
    if (!FCaseSensitive && Tokenizer->FCaseSensitive) FoldAscii(Tag);
    NameNestedBody(Tag, FXMLMode);
    TagType = htIdent;
  }
  bool ok = found || ReadToken(true);
  while (ok && !found) {
    if (IsContentItem(t.CType)) {
      TagType = t.CType;
      Value.swap(tokenText);
      TagClosed = true;
      found = true;
    } else if (t.CType == htTagStart) {
      ok = ReadToken(false);
      if (ok && t.CType == htTagClose) {
        IsCloseTag = true;
        ok = ReadToken(false);
      }
      if (!ok) break;
      if (t.CType == htIdent) {
        // Folded in place (an end tag's name comes unfolded).
        Tag.swap(tokenText);
        NameTag();
        TagType = htIdent;
        found = true;
      } else {
        // A dropped tag start ("</ div>"): what follows is not an end tag.
        IsCloseTag = false;
      }
    } else {
      ok = ReadToken(true);
    }
  }
  if (!found) return false;
  if (!Tag.empty()) {
    if (!ReadAttributes()) return false;
    if (!FXMLMode && !TagClosed && !IsCloseTag && (Tag == u"style"sv || Tag == u"script"sv))
      ReadRawElementEnd();
    if (!FXMLMode && !IsCloseTag && !IgnoreMetaEncoding && Tag == u"meta"sv) ApplyMetaCharset();
  }
  StartPos = Tokenizer->Token.StartPos;
  return true;
}

// Attributes of the current start tag, up to its ">". False when the text
// ends inside the tag (the item is dropped).
bool THtmlParser::ReadAttributes() {
  TAttrIndex* g = FAttrIndex;
  // Clearing an empty index would still wipe its buckets, on every tag.
  if (!g->Slots.empty()) g->Slots.clear();
  g->Count = 0;
  bool ok = ReadAttributeList();
  if (g->Count > 0) {
    if (!Attributes) Attributes = new THtAttributes(FCaseSensitive);
    THtAttributes* a = Attributes;
    const auto end = g->List.begin() + g->Count;
    if (g->Count > 1)
      std::sort(g->List.begin(), end, [a](const TAttrIndex::TSlot& x, const TAttrIndex::TSlot& y) {
        return a->CompareNames(x.Name(), y.Name()) < 0;
      });
    a->List.clear();
    a->List.reserve(static_cast<size_t>(g->Count));
    for (auto it = g->List.begin(); it != end; ++it) a->List.push_back({String(it->Name()), String(it->Value())});
    a->Count = g->Count;
  }
  return ok;
}

bool THtmlParser::ReadAttributeList() {
  const THTMLToken& t = Tokenizer->Token;
  auto skip = [&](bool AllowString, bool Directives) {
    bool ok;
    do {
      ok = ReadToken(AllowString);
    } while (ok && (t.CType == htSpace || t.CType == htComment || (Directives && t.CType == htDirective)));
    return ok;
  };
  if (!IsCloseTag) {
    // Most attributes are plain name="value" pairs: they are read straight
    // from the text, the rest token by token below.
    StringView name, value;
    while (Tokenizer->NextPlainAttribute(name, value)) AddAttribute(name, true, true, value, true);
  }
  bool ok = ReadToken(false);
  while (ok) {
    switch (t.CType) {
      case htIdent: {
        if (IsCloseTag) {
          ok = ReadToken(false);
          break;
        }
        SetAttrName(t.Name);
        if (!skip(false, true)) return false;
        if (t.CType != htEq) {
          AddAttribute(FAttrname, false, false, FAttrname, false);
          break;  // the current token is examined next
        }
        if (!skip(true, false)) return false;
        if (FXMLMode && t.CType != htString) {
          int at = Tokenizer->Position();
          throw EHtmlParserException(
              Format(SAttrValueExpected, {FAttrname, t.Name, Tokenizer->LineAt(at), at + 1}));
        }
        bool slash = false;
        if (t.CType == htTagClose) {
          slash = true;
          if (!ReadToken(false)) return false;
        } else {
          while (t.CType == htSpace || t.CType == htComment || t.CType == htDirective)
            if (!ReadToken(true)) return false;
        }
        if (t.CType == htString) {
          // The common quoted value goes from the token into the list.
          if (slash) {
            FAttrvalue.assign(1, u'/');
            FAttrvalue += t.Name;
          }
          AddAttribute(FAttrname, false, true, slash ? StringView(FAttrvalue) : StringView(t.Name), false);
          ok = ReadToken(false);
        } else if (t.CType == htIdent) {
          FAttrvalue.clear();
          if (slash) FAttrvalue += u'/';
          FAttrvalue += t.Name;
          // An unquoted value runs to a blank or the end of the tag.
          // A "<" in the value starts no tag: the name after it must not
          // decide whether a raw body follows this tag's ">".
          bool afterLt = false;
          String lastTag;
          for (;;) {
            if (afterLt) lastTag = Tokenizer->FLastTag;
            if (!ReadToken(false)) return false;
            if (afterLt) {
              Tokenizer->FLastTag = lastTag;
              afterLt = false;
            }
            THTMLTokenType c = t.CType;
            if (c == htSpace || c == htTagEnd || c == htScript || c == htStyle) break;
            if (c == htTagClose) {
              FAttrvalue += u'/';
            } else if (c == htEq) {
              FAttrvalue += u'=';
            } else if (c == htTagStart) {
              FAttrvalue += u'<';
              afterLt = true;
            } else {
              FAttrvalue += t.Name;
            }
          }
          AddAttribute(FAttrname, false, true, FAttrvalue, false);
        }
        // Any other first token leaves the attribute out.
        break;
      }
      case htTagStart:
        // A new tag begins before ">": it starts the next item.
        Tokenizer->StepBack();
        return true;
      case htTagEnd:
        return true;
      case htTagClose:
        TagClosed = true;
        ok = ReadToken(false);
        break;
      case htScript:
      case htStyle:
        Value = t.Name;
        TagType = t.CType;
        return true;
      default:
        ok = ReadToken(false);
        break;
    }
  }
  return false;
}

void THtmlParser::NameTag() {
  if (!FCaseSensitive) FoldAscii(Tag);
  NameNestedBody(Tag, FXMLMode);
}

void THtmlParser::SetAttrName(StringView Name) {
  SetText(FAttrname, Name.data(), Name.size());
  // A template placeholder's bare name keeps its case as its value.
  if (!FCaseSensitive && FAttrname.find(u'{') == String::npos) FoldAscii(FAttrname);
}

void THtmlParser::AddAttribute(StringView Name, bool NameInText, bool HasValue, StringView AValue,
                               bool ValueInText) {
  TAttrIndex* g = FAttrIndex;
  // The name goes straight into the next free slot, folded there; the slot
  // only counts once the name proves new.
  if (g->Count == static_cast<int>(g->List.size())) g->List.emplace_back();
  TAttrIndex::TSlot& slot = g->List[static_cast<size_t>(g->Count)];
  bool fold = false;
  if (!FCaseSensitive)
    for (Char c : Name)
      if (c >= u'A' && c <= u'Z') {
        fold = true;
        break;
      }
  slot.NameOwn = fold || !NameInText;
  if (slot.NameOwn) {
    SetText(slot.NameText, Name.data(), Name.size());
    if (fold) FoldAscii(slot.NameText);
  } else {
    slot.NameView = Name;
  }
  int found = FindAttrSlot(slot.Name());
  if (found >= 0) {
    // A bare name is its own value and replaces an earlier one; of valued
    // attributes the first occurrence wins.
    if (!HasValue) g->List[static_cast<size_t>(found)].SetValue(AValue, ValueInText);
    return;
  }
  // Appended in arrival order (names are unique here); ReadAttributes sorts.
  slot.SetValue(AValue, ValueInText);
  if (g->Count >= kAttrScanLimit) {
    if (g->Slots.empty())
      for (int i = 0; i < g->Count; ++i) g->Slots.emplace(g->List[static_cast<size_t>(i)].Name(), i);
    g->Slots.emplace(slot.Name(), g->Count);
  }
  ++g->Count;
}

// Index of an earlier attribute of the current tag named Name, or -1. A few
// names are compared one by one; beyond that the name index answers, so a
// tag with thousands of attributes stays linear.
int THtmlParser::FindAttrSlot(StringView Name) const {
  const TAttrIndex* g = FAttrIndex;
  if (g->Count <= kAttrScanLimit) {
    for (int i = 0; i < g->Count; ++i)
      if (g->List[static_cast<size_t>(i)].Name() == Name) return i;
    return -1;
  }
  auto it = g->Slots.find(String(Name));
  return it == g->Slots.end() ? -1 : it->second;
}

// After the start tag of a script or style element: gathers the body text
// when the tokenizer gave no raw body, then consumes the end tag. A missing
// end tag leaves the element with the rest of the text as its body.
void THtmlParser::ReadRawElementEnd() {
  TagClosed = true;
  const THTMLToken& t = Tokenizer->Token;
  for (;;) {
    if (!ReadToken(true)) return;
    if (t.CType == htIdent && SameText(t.Name, Tag)) break;
    if (t.CType == htString || t.CType == htStyle || t.CType == htCData)
      Value += t.Name;
  }
  while (ReadToken(true))
    if (t.CType == htTagEnd) break;
}

}  // namespace ht
