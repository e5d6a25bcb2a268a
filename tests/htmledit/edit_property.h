// The editor's undo property, shared by a unit test (seeded runs of a few
// hundred operations) and a fuzz target (runs of any length driven by the
// input): random editing operations at random places, in blocks; after
// each block, undoing all of it gives back the document before it and
// redoing all of it the document after it. After every operation the body
// must be a tree that HTML can hold (it reads back unchanged after writing
// and parsing) and no exception may have escaped the command. A caller may
// compare the boxes with a whole layout's at the end of each block too.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/exceptions.h"
#include "editor/htmledit/history.h"
#include "editor/htmledit/htmledit.h"
#include "framework/clipboard.h"
#include "framework/framework.h"
#include "framework/headless.h"
#include "htmldraw/interaction/docselection.h"
#include "htmldraw/table/tableelements.h"
#include "support/reread.h"

namespace ht::test::editproperty {

using test::Reread;

// The starting documents: plain text, inline formatting, lists and tables,
// the shape of a documentation page, and nothing (the editor's empty
// paragraph).
struct TStartDocument {
  const char* Name;
  const char16_t* Body;
  friend void PrintTo(const TStartDocument& D, std::ostream* Os) { *Os << D.Name; }
};

inline const TStartDocument kStartDocuments[] = {
    {"plain", u"<p>Plain text one two three.</p><p>Second paragraph with more words here.</p><p>Third.</p>"},
    {"inline", u"<p>Some <b>bold</b>, <i>italic</i> and <u>under</u> <a href=\"https://example.org/a\">link</a> text."
               u"</p><p><span style=\"color:red\">red <b>both</b> kept</span> end</p>"},
    {"lists and tables",
     u"<ul><li>one</li><li>two</li></ul><ol><li>first<ul><li>inner</li></ul></li><li>second</li></ol>"
     u"<table border=\"1\"><tr><th>h1</th><th>h2</th></tr><tr><td>c1</td><td>c2</td></tr></table><p>after</p>"},
    {"page", u"<h1>Guide</h1><p>Intro with <code>code</code> and <a href=\"#s\">a link</a>.</p><h2 id=\"s\">Setup</h2>"
             u"<ol><li>Install <b>it</b></li><li>Run it</li></ol><pre>make all\n  run</pre>"
             u"<blockquote><p>A note.</p></blockquote><table><thead><tr><th>Option</th><th>Use</th></tr></thead>"
             u"<tbody><tr><td>-v</td><td>verbose</td></tr></tbody></table><p>End of page.</p>"},
    {"empty", u""},
};

// Small HTML fragments pasted as a browser puts them on the clipboard.
inline const char16_t* const kFragments[] = {
    u"<p>para one</p><p>para two</p>",
    u"plain words",
    u"<b>bold</b> and <i>italic</i>",
    u"<ul><li>x</li><li>y</li></ul>",
    u"<table><tr><td>t1</td><td>t2</td></tr></table>",
    u"<a href=\"https://example.org/x\">link</a>",
    u"<h2>head</h2><p>body</p>",
    u"a<br>b",
    u"<img src=\"x.png\" style=\"float:left\" width=\"20\" height=\"40\">",
};

// Tags of elements that end a paragraph when the reader meets them.
inline bool ClosesParagraph(const String& Tag) {
  static const char16_t* const tags[] = {u"p", u"div", u"ul", u"ol", u"li", u"table", u"h1", u"h2", u"h3",
                                         u"h4", u"h5", u"h6", u"blockquote", u"pre", u"dl", u"hr", u"dd", u"dt"};
  for (const char16_t* t : tags)
    if (Tag == t) return true;
  return false;
}

inline bool OnlyWhite(const String& S) {
  for (Char c : S)
    if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t') return false;
  return true;
}

// The first place where the tree under Root is one HTML cannot hold: a
// block in a paragraph, anything but cells in a row, anything but rows and
// row groups in a table, a list item outside a list (an item in an item
// too), a block standing straight in a list (a reader keeps it, but the
// commands treat the list's content as items and lose it). Lists nested
// straight in a list are kept by every reader. Empty when valid.
inline String InvalidPlace(THtNode* Root) {
  for (THtNode* n = Root->NextNode(); n; n = n->NextNode()) {
    THtNode* p = n->Parent();
    if (!p) continue;
    const String& tag = n->Tag();
    const String& up = p->Tag();
    const bool text = tag.empty();
    auto where = [&] { return u"<" + (text ? String(u"#text") : tag) + u"> in <" + up + u">"; };
    if (up == u"p" && !text && ClosesParagraph(tag)) return where();
    if (up == u"tr" && tag != u"td" && tag != u"th" && !(text && OnlyWhite(n->FContent))) return where();
    if ((up == u"table" || up == u"tbody" || up == u"thead" || up == u"tfoot") && tag != u"tr" &&
        !(up == u"table" && (tag == u"tbody" || tag == u"thead" || tag == u"tfoot" || tag == u"caption" ||
                             tag == u"colgroup" || tag == u"col")) &&
        !(text && OnlyWhite(n->FContent)))
      return where();
    if (tag == u"li" && up != u"ul" && up != u"ol") return where();
    if ((up == u"ul" || up == u"ol") && tag != u"ul" && tag != u"ol" && tag != u"li" && ClosesParagraph(tag))
      return where();
    if ((tag == u"td" || tag == u"th") && up != u"tr") return where();
    if (tag == u"tr" && up != u"table" && up != u"tbody" && up != u"thead" && up != u"tfoot") return where();
    if ((tag == u"tbody" || tag == u"thead" || tag == u"tfoot") && up != u"table") return where();
  }
  return String();
}

// One run: an editor on a form, the operations, the checks. Random numbers
// come from Next (below N); a fuzz target gives its input's bytes.
class TRun {
 public:
  TRun(TCustomForm* Form, THtmlEditor* Editor, std::function<uint32_t(uint32_t)> Next)
      : FForm(Form), FEd(Editor), FNext(std::move(Next)) {}

  // What went wrong first, with the operations of its block; empty while
  // every check holds.
  const String& Failure() const { return FFailure; }
  // The operations of the current block, one a line.
  String Log() const {
    String r;
    for (const String& s : FLog) r += s + u"\n";
    return r;
  }
  // The bodies seen after every operation (for the oldest-state check).
  std::vector<String> Seen;
  bool RecordSeen = false;
  // Where set: how the boxes differ from those of a whole layout (empty
  // where they agree), asked after a block's operations, its undo and its
  // redo.
  std::function<String()> LayoutDiffers;

  String Body() { return FEd->Doc()->Body()->InnerHTML(); }

  // Count operations in one block; then undo all, compare, redo all,
  // compare. False at the first broken property.
  bool Block(int Count, bool Exact = true) {
    FLog.clear();
    FEd->History->Clear();
    FEd->RedoHistory->Clear();
    // Each operation starts from the body the one before it left, written
    // once.
    TWritten now{Body(), FEd->Doc()->Body()->OuterHTML()};
    const String before = now.Inner;
    std::map<int, std::pair<String, size_t>>& kept = FKept;
    kept = {{0, {before, 0}}};
    for (int i = 0; i < Count; ++i) {
      if (!Operation(now)) return false;
      kept[FEd->History->Count()] = {now.Inner, FLog.size()};
    }
    const String after = now.Inner;
    if (!Boxes(u"the block")) return false;
    if (!Exact) return true;
    // The body as the last undo left it is the one the next undo starts
    // from.
    String was = FEd->Doc()->Body()->OuterHTML();
    for (int guard = 0; FEd->CanUndo() && guard < 10000; ++guard) {
      if (!Guarded(u"undo", [&] { FEd->Undo(); })) return false;
      String undone = FEd->Doc()->Body()->OuterHTML();
      if (undone == was) return Fail(u"an undo that changes nothing:\n" + was);
      was = std::move(undone);
      const auto k = kept.find(FEd->History->Count());
      if (k != kept.end() && Body() != k->second.first)
        return Fail(u"undo back to the state after operation " + IntToStr(static_cast<int>(k->second.second)) +
                    u" of the block gives\n" + Body() + u"\ninstead of\n" + k->second.first +
                    u"\n(the block left\n" + after + u")");
    }
    if (Body() != before) return Fail(u"undo of the block gives\n" + Body() + u"\ninstead of\n" + before);
    if (!CaretInDocument()) return Fail(u"caret outside the document after undo");
    if (!Boxes(u"the undo of the block")) return false;
    for (int guard = 0; FEd->CanRedo() && guard < 10000; ++guard)
      if (!Guarded(u"redo", [&] { FEd->Redo(); })) return false;
    if (Body() != after) return Fail(u"redo of the block gives\n" + Body() + u"\ninstead of\n" + after);
    return Boxes(u"the redo of the block");
  }

  // One random operation and the checks after it.
  bool Operation() {
    TWritten now{Body(), FEd->Doc()->Body()->OuterHTML()};
    return Operation(now);
  }

 private:
  // The body as written: its content, and the element itself (its own
  // attributes count as a change too: a line height on it).
  struct TWritten {
    String Inner, Whole;
  };

  // The operation on the body Now holds, which it leaves holding the body
  // after it.
  bool Operation(TWritten& Now) {
    const uint32_t kind = FNext(100);
    String name;
    const String was = std::move(Now.Inner);
    const String wasWhole = std::move(Now.Whole);
    const THtEditorState* last = FEd->History->Last();
    const bool stylesPending = FEd->Doc()->Changed;
    bool ok = Guarded(u"", [&] { name = Apply(kind); });
    if (!ok) return false;
    Now = {Body(), FEd->Doc()->Body()->OuterHTML()};
    const String& body = Now.Inner;
    const bool unchanged = Now.Whole == wasWhole;
    // A command that leaves the document as it was leaves no style pass
    // waiting either: what it marked stays as the mark left it until a
    // paint, and the next key's layout in place would read that. (The
    // boxes compared after a block come from a paint, which runs the
    // pass first.)
    if (unchanged && !stylesPending && FEd->Doc()->Changed)
      return Fail(u"a style pass left waiting by " + name + u", which changed nothing:\n" + body);
    // A change records a state of its own; only typing on in one text
    // adds to the state before it.
    if (body != was && FEd->History->Last() == last && !(last && last->Operation == eopTyping))
      return Fail(u"change without an undo state by " + name + u":\n" + was + u"\nbecame\n" + body);
    // And a command that changed nothing leaves nothing to undo, as the
    // undo action asks (keys that together change nothing each did).
    if (unchanged && FKeys <= 1 && FEd->CanUndo() && FEd->History->Last() != last)
      return Fail(u"undo state without a change by " + name + u":\n" + body);
    if (RecordSeen) Seen.push_back(body);
    if (String bad = InvalidPlace(FEd->Doc()->Body()); !bad.empty())
      return Fail(u"tree HTML cannot hold after " + name + u": " + bad + u"\n" + body + u"\n(before it\n" + was +
                  u")");
    // The reader gives the same tree for the same text: a body read back
    // once (an operation that changed nothing) is not read again.
    if (body != FReadBack) {
      if (const String again = Reread(body); again != body)
        return Fail(u"body changes on reading back after " + name + u":\n" + body + u"\nreads as\n" + again +
                    u"\n(before it\n" + was + u")");
      FReadBack = body;
    }
    if (!CaretInDocument()) return Fail(u"caret outside the document after " + name);
    return true;
  }


  template <class F>
  bool Guarded(const String& What, F&& Do) {
    try {
      Do();
      return true;
    } catch (const Exception& e) {
      return Fail(u"exception from " + What + (FLog.empty() ? String() : FLog.back()) + u": " + e.Message());
    } catch (const std::exception& e) {
      return Fail(u"exception from " + What + (FLog.empty() ? String() : FLog.back()) + u": " +
                  UTF8ToString(e.what()));
    }
  }

  bool Boxes(const String& After) {
    if (!LayoutDiffers) return true;
    const String diff = LayoutDiffers();
    return diff.empty() || Fail(u"boxes that a whole layout places otherwise after " + After + u":\n" + diff +
                                u"\nin\n" + Body());
  }

  bool Fail(const String& What) {
    String ops;
    for (const String& s : FLog) ops += u"  " + s + u"\n";
    FFailure = What + u"\noperations of the block:\n" + ops;
    return false;
  }

  bool CaretInDocument() {
    THtDocument* d = FEd->Doc();
    for (const TElement* e = FEd->Current(); e; e = e->Parent())
      if (e == d) return true;
    return !FEd->Current();
  }

  std::vector<TElement*> Texts() {
    std::vector<TElement*> r;
    for (TElement* e = FEd->Doc()->NextElement(); e; e = e->NextElement())
      if (auto* t = ObjectAs<TTextElement>(e); t && !t->IsLineBreak() && t->Container && t->FirstRun())
        r.push_back(t);
    return r;
  }

  // A text and a character in it: index and position, for the log.
  TTextElement* RandomText(int& Index, int& Pos) {
    const std::vector<TElement*> texts = Texts();
    if (texts.empty()) return nullptr;
    Index = static_cast<int>(FNext(static_cast<uint32_t>(texts.size())));
    auto* t = static_cast<TTextElement*>(texts[Index]);
    Pos = 1 + static_cast<int>(FNext(static_cast<uint32_t>(t->Text().size() + 1)));
    return t;
  }

  // Where the caret stands, for the log.
  String CaretText() {
    TTextElement* t = FEd->CurrentIsText() ? FEd->CurrentText() : nullptr;
    return t ? u" at \"" + t->Text() + u"\" char " + IntToStr(FEd->Caret.CurrentChar) : String();
  }

  String PlaceCaret() {
    int i = 0, p = 0;
    TTextElement* t = RandomText(i, p);
    FEd->Doc()->Selection->Clear();
    if (!t) return u"caret nowhere";
    FEd->CarettoElement(t, p, true, false);
    return u"caret at text " + IntToStr(i) + u" char " + IntToStr(p);
  }

  String Select() {
    int i = 0, p = 0, j = 0, q = 0;
    TTextElement* a = RandomText(i, p);
    TTextElement* b = RandomText(j, q);
    if (!a || !b) return u"no selection";
    TDocSelection* sel = FEd->Doc()->Selection;
    sel->Clear();
    FEd->CarettoElement(b, q, true, false);
    sel->StartPos = p;
    sel->SetStartElement(a);
    sel->EndPos = q;
    sel->SetEndElement(b);
    return u"select text " + IntToStr(i) + u" char " + IntToStr(p) + u" to text " + IntToStr(j) + u" char " +
           IntToStr(q);
  }

  void Press(uint16_t Key, TShiftState Shift, const String& Text) {
    ++FKeys;
    if (!FEd->IsFocused()) FEd->SetFocus();
    // A later key of an operation may start a state where the ones before
    // it added to the last (typed on in one text, then past a link's end
    // into a new text): that state stands for the body they left.
    const int states = FEd->History->Count();
    String was;
    if (FKeys > 1) was = Body();
    HeadlessPlatform().KeyPress(FForm, Key, Shift, Text);
    if (FKeys > 1 && FEd->History->Count() > states) FKept[states] = {std::move(was), FLog.size()};
    // Every key press is a document the user saw.
    if (RecordSeen) Seen.push_back(Body());
  }

  TTableElement* CaretTable() {
    TElement* c = FEd->Current();
    return c ? ObjectAs<TTableElement>(c->UpTo(u"table")) : nullptr;
  }

  TTableCell* CaretCell() {
    TElement* c = FEd->Current();
    return c ? ObjectAs<TTableCell>(c->UpTo({u"td", u"th"})) : nullptr;
  }

  // The keys of the map that edit, besides typing (undo and redo are the
  // property's own).
  String MapKey() {
    struct TKey {
      uint16_t Key;
      TShiftState Shift;
      const char16_t* Name;
    };
    static const TKey keys[] = {
        {'M', {ssCtrl}, u"Ctrl+M"},
        {'M', {ssCtrl, ssShift}, u"Ctrl+Shift+M"},
        {'E', {ssCtrl}, u"Ctrl+E"},
        {'L', {ssCtrl}, u"Ctrl+L"},
        {'R', {ssCtrl}, u"Ctrl+R"},
        {'1', {ssCtrl, ssAlt}, u"Ctrl+Alt+1"},
        {'3', {ssCtrl, ssAlt}, u"Ctrl+Alt+3"},
        {'2', {ssCtrl}, u"Ctrl+2"},
        {'A', {ssCtrl, ssShift}, u"Ctrl+Shift+A"},
        {'K', {ssCtrl, ssShift}, u"Ctrl+Shift+K"},
        {'C', {ssCtrl, ssAlt}, u"Ctrl+Alt+C"},
        {vkSpace, {ssCtrl, ssShift}, u"Ctrl+Shift+Space"},
        {vkMinus, {ssCtrl}, u"Ctrl+Minus"},
        {vkPeriod, {ssCtrl, ssAlt}, u"Ctrl+Alt+Period"},
        {vkDelete, {ssShift}, u"Shift+Delete"},
        {vkInsert, {ssShift}, u"Shift+Insert"},
        {'X', {ssCtrl}, u"Ctrl+X"},
        {'C', {ssCtrl}, u"Ctrl+C"},
        {vkTab, {}, u"Tab"},
        {vkLeft, {ssShift}, u"Shift+Left"},
        {vkRight, {ssCtrl, ssShift}, u"Ctrl+Shift+Right"},
        {vkDown, {ssShift}, u"Shift+Down"},
        {vkEnd, {ssShift}, u"Shift+End"},
        {vkHome, {}, u"Home"},
        {vkUp, {}, u"Up"},
    };
    const TKey& k = keys[FNext(std::size(keys))];
    Press(k.Key, k.Shift, k.Key == vkTab ? String(u"\t") : String());
    return k.Name;
  }

  String Apply(uint32_t Kind) {
    FLog.push_back(String());
    FKeys = 0;
    String& name = FLog.back();
    // Most operations act at a fresh place; the rest at the last one.
    if (Kind < 70 && FNext(3) != 0) name = (FNext(3) == 0 ? Select() : PlaceCaret()) + u", ";
    if (Kind < 18) {
      static const char16_t* const words[] = {u"x", u"vfnx", u"ab c", u" ", u"Q."};
      const String w = words[FNext(std::size(words))];
      for (Char c : w)
        Press(c >= u'a' && c <= u'z' ? uint16_t(c - u'a' + u'A') : c == u' ' ? vkSpace : 0, {}, String(1, c));
      name += u"type \"" + w + u"\"";
    } else if (Kind < 26) {
      Press(vkReturn, {}, u"\r");
      name += u"Enter";
    } else if (Kind < 29) {
      Press(vkReturn, {ssShift}, u"\r");
      name += u"Shift+Enter";
    } else if (Kind < 35) {
      name += u"Backspace" + CaretText();
      Press(vkBack, {}, u"\b");
    } else if (Kind < 41) {
      name += u"Delete" + CaretText();
      Press(vkDelete, {}, String());
    } else if (Kind < 50) {
      static const uint16_t keys[] = {'B', 'I', 'U'};
      const uint16_t k = keys[FNext(3)];
      Press(k, {ssCtrl}, String());
      name += String(u"Ctrl+") + Char(k);
    } else if (Kind < 55) {
      switch (FNext(3)) {
        case 0: FEd->SetListStyle(u"ul", u"disc"); name += u"SetListStyle(ul)"; break;
        case 1: FEd->SetListStyle(u"ol", u"decimal"); name += u"SetListStyle(ol)"; break;
        default: FEd->UnListSelection(); name += u"UnListSelection";
      }
    } else if (Kind < 62) {
      const String f = kFragments[FNext(std::size(kFragments))];
      SetClipboard(nullptr);
      const std::string u = StringToUTF8(u"Version:0.9\r\nSourceURL:https://example.org/\r\n<html><body>\r\n"
                                         u"<!--StartFragment-->" + f + u"<!--EndFragment-->\r\n</body></html>");
      HeadlessClipboard()->Place({{"HTML Format", TClipboardBytes(u.begin(), u.end())}});
      Press('V', {ssCtrl}, String());
      name += u"paste " + f;
    } else if (Kind < 66) {
      const int cols = 1 + static_cast<int>(FNext(3)), rows = static_cast<int>(FNext(3));
      const int header = static_cast<int>(FNext(2));
      FEd->AddTable(cols, rows, u"border=\"1\"", u"&nbsp;", header);
      name += u"AddTable(" + IntToStr(cols) + u", " + IntToStr(rows) + u", header " + IntToStr(header) + u")";
    } else if (Kind < 70) {
      name += TableCommand();
    } else if (Kind < 80) {
      name += BlockCommand();
    } else if (Kind < 88) {
      name += PlaceCaret();
    } else if (Kind < 92) {
      name += Select();
    } else {
      name += MapKey();
    }
    return name;
  }

  // Rows and columns through the table interface, as the table actions
  // and the pointer's insertion marks do it; cells merged, rows deleted.
  String TableCommand() {
    TTableElement* table = CaretTable();
    TTableCell* cell = CaretCell();
    if (!table || !cell) return u"table command outside a table";
    switch (FNext(5)) {
      case 0:
        FEd->DocChanged(table, eopOther, true);
        table->InsertRow(cell->Row + 1, u"\u00A0");
        FEd->Refresh(true);
        return u"insert row";
      case 1:
        FEd->DocChanged(table, eopOther, true);
        table->InsertCol(cell->Col + 1, u"\u00A0", u"100");
        FEd->Refresh(true);
        return u"insert column";
      case 2: FEd->DeleteTableRow(table, cell->Row); return u"DeleteTableRow";
      case 3: {
        TDocSelection* sel = FEd->Doc()->Selection;
        TTableCell* other = nullptr;
        if (TTableRow* r = table->Row(static_cast<int>(FNext(static_cast<uint32_t>(table->RowCount)))))
          for (THtNode* n : *r->ChildNodeList())
            if ((other = ObjectAs<TTableCell>(n))) break;
        if (!other) return u"merge without cells";
        sel->Clear();
        sel->CellMode = true;
        sel->SetStartElement(cell);
        sel->SetEndElement(other);
        FEd->MergeSelectedCells();
        return u"MergeSelectedCells";
      }
      default: {
        TDocSelection* sel = FEd->Doc()->Selection;
        sel->Clear();
        sel->CellMode = true;
        sel->SetStartElement(cell);
        sel->SetEndElement(cell);
        FEd->UnMergeSelectedCell();
        return u"UnMergeSelectedCell";
      }
    }
  }

  String BlockCommand() {
    switch (FNext(11)) {
      case 0: {
        const int level = 1 + static_cast<int>(FNext(6));
        FEd->SetHeaderLevel(level);
        return u"SetHeaderLevel(" + IntToStr(level) + u")";
      }
      case 1: FEd->SetAlignment(u"center"); return u"SetAlignment(center)";
      case 2: FEd->SetLineHeight(u"150%"); return u"SetLineHeight";
      case 3: FEd->IncreaseIdent(); return u"IncreaseIdent";
      case 4: FEd->DecreaseIdent(); return u"DecreaseIdent";
      case 5: FEd->AddHR(); return u"AddHR";
      case 6: FEd->SetBlockDirection(FNext(2) == 0); return u"SetBlockDirection";
      case 7: FEd->SetHeaderLevel(0); return u"SetHeaderLevel(0)";
      case 8: FEd->SetSelectionCSS(u"background-color: #eee"); return u"SetSelectionCSS";
      case 9: FEd->SetVerticalAlignment(u"middle"); return u"SetVerticalAlignment";
      default: {
        // A floated picture taller than a line: its band reaches the lines
        // and blocks after it.
        const String side = FNext(2) == 0 ? u"left" : u"right";
        FEd->AddImageAtCursor(u"x.png", 20, 40, side);
        return u"AddImageAtCursor(" + side + u")";
      }
    }
  }

  TCustomForm* FForm;
  THtmlEditor* FEd;
  std::function<uint32_t(uint32_t)> FNext;
  std::vector<String> FLog;
  String FFailure;
  // The last body that read back as itself.
  String FReadBack;
  // Keys pressed by the current operation.
  int FKeys = 0;
  // The body each count of kept states stands for, and the operation
  // after which it stood: undoing down to that count must give it back,
  // which names the first inexact state.
  std::map<int, std::pair<String, size_t>> FKept;
};

}  // namespace ht::test::editproperty
