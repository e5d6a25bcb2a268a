// Fuzz target of the editor's character formatting: a document (the input's
// text before its first zero byte, or, when that is shorter than two bytes,
// a generated one with lists, a table and nested inline formatting) is
// loaded into a headless editor, and the bytes after the zero (or the
// input's last 64 bytes) drive random selections and caret placements, the
// text style setters, tag and untag commands with random tags and attribute
// texts (quotes, "<" and "&" included), CSS declarations, case changes,
// clearing, the format painter, Undo and Redo. After each step the caret
// and the selection are in the tree, and when the loaded document read
// back as itself, the edited one still does: written out and parsed again
// it is written as the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../tests/support/engine_startup.h"
// libFuzzer's plain schedule (exitleakcheck.h).
#define HT_FUZZ_PLAIN_SCHEDULE
#include "editorfuzz.h"
#include "editor/htmledit/htmledit.h"
#include "framework/framework.h"
#include "htmldraw/interaction/docselection.h"

using namespace ht;
using namespace ht::editorfuzz;

namespace {

String Generated(uint8_t Kind) {
  String s = u"<html><body>";
  for (int i = 0; i < 20 + Kind % 20; ++i) {
    switch ((i + Kind) % 5) {
      case 0: s += u"<p>plain words and more words " + IntToStr(i) + u"</p>"; break;
      case 1: s += u"<p>a <b>bold <i>nested</i> text</b> and <strong>strong</strong> end</p>"; break;
      case 2: s += u"<ul><li>one <sub>sub</sub></li><li><span style=\"color:red\">two</span></li></ul>"; break;
      case 3: s += u"<table><tr><td>cell <u>x</u></td><td>y <img src=\"i.png\" width=8 height=8></td></tr></table>"; break;
      default: s += u"<p style=\"font-family:Alpha\">Stra\u00DFe. <em>SENTENCE</em> two<br>line</p>";
    }
  }
  return s + u"</body></html>";
}

// Checked: the last body that read back as itself; a step that left the
// body as it was (a selection, a style set for the next key) is not read
// back again.
void CheckInvariants(THtmlEditor* Ed, bool RoundTrips, String& Checked) {
  THtDocument* d = Ed->Doc();
  if (!d) return;
  if (TElement* c = Ed->Current()) {
    CHECK(InTree(d, c));
    const int pos = Ed->Caret.CurrentChar;
    if (auto* t = ObjectAs<TTextElement>(c))
      CHECK(pos >= 0 && pos <= static_cast<int>(t->Text().size()) + 1);
    else
      CHECK(pos >= 0 && pos <= 2);
  }
  TDocSelection* sel = d->Selection;
  if (sel->StartElement) CHECK(InTree(d, sel->StartElement));
  if (sel->EndElement) CHECK(InTree(d, sel->EndElement));
  if (RoundTrips && WithinReaderDepth(d)) {
    String html = d->Body()->InnerHTML();
    if (html == Checked) return;
    CHECK(Reread(html) == html);
    Checked = std::move(html);
  }
}

const char16_t* const kTags[] = {u"b",   u"i",    u"u",      u"s",   u"span", u"font", u"sub", u"sup",
                                 u"em",  u"strong", u"del",  u"ins", u"small", u"",    u"1x",  u"b c"};
const char16_t* const kAttributes[] = {
    u"",
    u"style=\"color: red\"",
    u"style='font-family: \"Times New Roman\"'",
    u"class=k title=\"a &amp; <b>\"",
    u"style=\"font-weight:normal\"",
    u"\"",
    u"<",
    u"style=\"color: red}</p><b>\" id='q\"'",
    u"a=&"};
const char16_t* const kCSS[] = {u"color: red",
                                u"font-weight: normal",
                                u"font-family: \"Times New Roman\"; font-size: 12pt",
                                u"text-decoration: underline",
                                u"vertical-align: super",
                                u"background-color: #ff0",
                                u"content: '<&>'; color: blue}",
                                u"no declaration",
                                u""};
const char16_t* const kFonts[] = {u"Alpha", u"O'Brien", u"Times \"New\" Roman", u"a;b</style><b>", u"", u"back\\slash"};

void SetStyle(THtmlEditor* Ed, TInput& In) {
  THtEditorTextStyle& s = Ed->TextStyle;
  const bool on = In.Next() & 1;
  switch (In.Next() % 13) {
    case 0: s.SetBold(on); break;
    case 1: s.SetItalic(on); break;
    case 2: s.SetUnderline(on); break;
    case 3: s.SetStrikeOut(on); break;
    case 4: s.SetSubscript(on); break;
    case 5: s.SetSuperScript(on); break;
    case 6: s.SetColor(0xFF000000u | In.Next() * 0x10101u); break;
    case 7: s.SetBGColor(static_cast<uint32_t>(In.Next()) << 24 | 0x00FF00u); break;
    case 8: s.SetFontName(In.Pick(kFonts)); break;
    case 9: s.SetFontSize(static_cast<float>(In.Next()) / 3); break;
    case 10: {
      const float size = static_cast<float>(In.Next()) / 7;
      s.SetFontSizeValue(size, static_cast<TMeasureUnit>(In.Next() % 12));
      break;
    }
    case 11: s.SetTextTransform(static_cast<TCSSTextTransform>(In.Next() % 4)); break;
    default: s.SetAlignment(static_cast<THAlign>(In.Next() % 8)); break;
  }
}

void Step(THtmlEditor* Ed, TInput& In) {
  switch (In.Next() % 12) {
    case 0:
    case 1: SelectRandomly(Ed, In); break;
    case 2:
    case 3: SetStyle(Ed, In); break;
    case 4: {
      const char16_t* tag = In.Pick(kTags);
      Ed->TagSelection(tag, In.Pick(kAttributes));
      break;
    }
    case 5: {
      const char16_t* tag = In.Pick(kTags);
      Ed->UntagSelection(tag, In.Pick(kAttributes));
      break;
    }
    case 6: Ed->SetSelectionCSS(In.Pick(kCSS)); break;
    case 7: Ed->SetSelectionCase(static_cast<TTextCaseAction>(In.Next() % 5)); break;
    case 8: Ed->ClearSelectionFormatting(); break;
    case 9:
      Ed->GetFormatFromSelection();
      Ed->SetSelectionCSS(Ed->FFormatPainter);
      break;
    case 10: Ed->Undo(); break;
    default: Ed->AddChar(static_cast<Char>(u'a' + In.Next() % 26)); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  StartOnce();
  if (Size > 100000) return 0;
  String html;
  TInput commands = SplitInput(Data, Size, Generated, html);

  TOwned<TCustomForm> form = MakeOwned<TCustomForm>();
  THtmlEditor* ed = NewEditorOn(form.get());
  ed->HTML()->SetText(html);
  THtDocument* d = ed->Doc();
  const String loaded = d && d->Body() ? d->Body()->InnerHTML() : String();
  const bool roundTrips = d && d->Body() && Reread(loaded) == loaded && TablePartsInPlace(d);
  String checked = loaded;
  CheckInvariants(ed, false, checked);
  const bool trace = getenv("EDITORFORMAT_TRACE") != nullptr;
  for (int steps = 0; commands.More() && steps < 20; ++steps) {
    if (trace) fprintf(stderr, "op %d\n", commands.P[commands.I] % 12);
    try {
      Step(ed, commands);
    } catch (const EHtmlEditorException&) {
    }
    if (trace && d && d->Body()) {
      const std::string b = StringToUTF8(d->Body()->InnerHTML());
      fprintf(stderr, "step %d: ", steps);
      fwrite(b.data(), 1, b.size(), stderr);
      fprintf(stderr, "\n");
    }
    CheckInvariants(ed, roundTrips, checked);
  }
  return 0;
}
