// The link, header and symbol actions, the symbol picker's grid, and the
// action classes by name.
#include "actions_test_util.h"
#include "fhtmlcomp/htpanel.h"
#include "htmldraw/replaced/imageelement.h"

namespace ht::test {
namespace {

// --- links ---------------------------------------------------------------------------------------

TEST_F(ActionsTest, TheLinkAtTheCaretIsEditedInOneUndoStep) {
  auto* link = Add<THtActionAddUrl>();
  // Caret counts texts from 0 and characters from 1, so (1, 2) lands in the second text, "there",
  // just before its "h".
  LoadBody(u"<p>go <a href=\"http://a/\" title=\"T\" target=\"_blank\">there</a></p>");
  const String before = BodyHTML();
  Caret(1, 2);
  // The answer has to be queued before Execute, which takes it in place of a user's input; its
  // values follow the order of the prompts: URL, title, target.
  HP().QueueInputQuery(std::vector<String>{u"http://b/", u"", u"_self"});
  ASSERT_TRUE(link->Execute());
  ASSERT_EQ(HP().QueriesAsked.size(), 1u);
  EXPECT_EQ(HP().QueriesAsked[0].Caption, u"Edit URL");
  EXPECT_EQ(HP().QueriesAsked[0].Prompts, (std::vector<String>{u"URL:", u"Title:", u"Target:"}));
  EXPECT_EQ(HP().QueriesAsked[0].Values, (std::vector<String>{u"http://a/", u"T", u"_blank"}));
  // Attributes are written in alphabetical order, so target precedes title whatever the source
  // order. The emptied title stays as title="" on this existing link, while a new link with an
  // empty title gets no such attribute.
  EXPECT_EQ(BodyHTML(), u"<p>go <a href=\"http://b/\" target=\"_self\" title=\"\">there</a></p>");
  EXPECT_EQ(After, std::vector<std::string>{"THtActionAddUrl"});
  // The address, title and target all changed, yet one history entry must hold them, so that the
  // single Undo below restores the whole tag.
  EXPECT_EQ(editor->History->Count(), 1);
  editor->Undo();
  EXPECT_EQ(BodyHTML(), before);
  // Cancel: nothing.
  Caret(1, 2);
  // The first Execute left its name in After; without clearing it the check that a cancelled
  // dialog reports nothing would fail.
  After.clear();
  HP().QueueInputQuery(std::nullopt);
  ASSERT_TRUE(link->Execute());
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_TRUE(After.empty());
}

// The "between spaces" case has the caret before character 5, the no-break space, so no word
// touches it and the URL itself becomes the link's text. The plain space before the link turns
// into a no-break space there. In the text only & is escaped, while in href the quotes are escaped
// too.
TEST_F(ActionsTest, NewLinksWrapTheWordTheImageOrGoInWithTheirUrlAsText) {
  auto* link = Add<THtActionAddUrl>();
  struct TCase {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;  // -1: the caret on the image
    std::vector<String> Answer;
    const char16_t* Expected;
  } cases[] = {
      {u"word", u"<p>one two</p>", 0, 6, {u"http://x/", u"", u""}, u"<p>one <a href=\"http://x/\">two</a></p>"},
      {u"title and target", u"<p>one</p>", 0, 2, {u"u", u"A & B", u"_top"},
       u"<p><a href=\"u\" target=\"_top\" title=\"A &amp; B\">one</a></p>"},
      {u"quote", u"<p>one</p>", 0, 2, {u"a\"b", u"", u""}, u"<p><a href=\"a&quot;b\">one</a></p>"},
      {u"between spaces", u"<p>one \u00A0 two</p>", 0, 5, {u"http://y/?a=1&b=\"2\"", u"", u""},
       u"<p>one&nbsp;<a href=\"http://y/?a=1&amp;b=&quot;2&quot;\">http://y/?a=1&amp;b=\"2\"</a>&nbsp; two</p>"},
      {u"image", u"<p>x<img src=\"a.png\" width=\"10\" height=\"10\">y</p>", -1, 0, {u"http://i/", u"", u""},
       u"<p>x<a href=\"http://i/\"><img height=\"10\" src=\"a.png\" width=\"10\"/></a>y</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    // Taken from the loaded document instead of the fixture, because writing it out normalises it:
    // attributes are sorted and a no-break space becomes &nbsp;.
    const String before = BodyHTML();
    if (c.Text >= 0) {
      Caret(c.Text, c.Char);
    } else {
      editor->SetFocus();
      // An image has no text position for a caret, so it is made the current element, after the
      // editor has the focus.
      editor->SetCurrent(ByTag(u"img"));
    }
    After.clear();
    HP().QueueInputQuery(c.Answer);
    ASSERT_TRUE(link->Execute());
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_FALSE(editor->Selected());  // a selection the action made is gone
    EXPECT_FALSE(editor->CaretDisabled());
    EXPECT_EQ(After, std::vector<std::string>{"THtActionAddUrl"});
    while (editor->CanUndo()) editor->Undo();
    // Undoing until nothing is left must lead back to the loaded state, however many steps the
    // action recorded.
    EXPECT_EQ(BodyHTML(), before);
  }
}

// --- headings ------------------------------------------------------------------------------------

TEST_F(ActionsTest, HeaderLevelComesFromTheTriggeringControlsTag) {
  // The action has no level of its own. The button is tied to it through SetAction, so that Click
  // runs the action with the button as the triggering control, whose Tag gives the level: 2 makes
  // an h2, 0 a plain paragraph.
  auto* header = Add<THtActionSetHeader>();
  auto* button = NewObject<TButton>(form.get());
  button->SetParent(form.get());
  button->SetBounds(200, 320, 40, 20);
  button->SetAction(header);
  struct TCase {
    const char16_t* Name;
    const char16_t* Fixture;
    int Text, Char;
    int64_t Tag;
    const char16_t* Expected;
    // How many entries After must hold: 0 where the document stays as it was, as for an h3 asked
    // to become an h3 or text directly in a table cell.
    size_t Reports;
  } cases[] = {
      {u"paragraph to h2", u"<p>one</p>", 0, 2, 2, u"<h2>one</h2>", 1},
      {u"h1 to paragraph", u"<h1>one</h1>", 0, 2, 0, u"<p>one</p>", 1},
      {u"same tag", u"<h3>one</h3>", 0, 2, 3, u"<h3>one</h3>", 0},
      {u"table cell", u"<table><tr><td>one</td></tr></table>", 0, 2, 2, u"<table><tbody><tr><td>one</td></tr></tbody></table>", 0},
      {u"body text", u"plain words<br>more", 0, 2, 2, u"<h2>plain words</h2><br/>more", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    LoadBody(c.Fixture);
    const String before = BodyHTML();
    Caret(c.Text, c.Char);
    // Set before the click, since the level is read when the action runs. For loose body text only
    // the run up to the <br> becomes the heading.
    button->Tag = c.Tag;
    After.clear();
    button->Click();
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    EXPECT_EQ(After.size(), c.Reports);
    while (editor->CanUndo()) editor->Undo();
    EXPECT_EQ(BodyHTML(), before);
  }
  // Executed without a triggering control: nothing.
  LoadBody(u"<p>one</p>");
  Caret(0, 2);
  // Execute still returns true here, so its result does not tell whether the document changed.
  ASSERT_TRUE(header->Execute());
  EXPECT_EQ(BodyHTML(), u"<p>one</p>");
}

// --- the symbol picker ---------------------------------------------------------------------------

int Count(const String& S, const String& Part) {
  int n = 0;
  // The search resumes one character after each match, so overlapping matches would count
  // separately.
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

TEST(GlyphGrid, RowsOf21CellsWithHintsUpwardsFromTheFifthRow) {
  // Codes up to 32 get no cell. With these two in front, the 21 letters still have to fill exactly
  // one row, which shows that skipped codes take up no place in it.
  std::vector<uint32_t> codes{9, 32};  // skipped
  for (uint32_t c = 65; c < 65 + 21; ++c) codes.push_back(c);
  String one = GlyphGridHTML(u"F", codes);
  EXPECT_EQ(one.substr(0, 48), u"<style>.x {font-family: 'F'}</style> <table><tr>");
  EXPECT_EQ(Count(one, u"<tr>"), 1);
  EXPECT_EQ(Count(one, u"<td "), 21);
  EXPECT_NE(one.find(u"<td class=\"x\" width=\"35\"><div class=\"xhint--bottom\" data-xhint=\"&#65;\">&#65;</div></td>\r\n"),
            String::npos);
  EXPECT_EQ(one.substr(one.size() - 13), u"</tr></table>");
  // The 22nd glyph opens the second row. Code 85 is 65 + 20, the last cell of the first row, so
  // the row break must directly follow it and come before code 200.
  codes.push_back(200);
  const String two = GlyphGridHTML(u"F", codes);
  EXPECT_EQ(Count(two, u"</tr><tr>"), 1);
  EXPECT_LT(two.find(u"&#85;</div></td>\r\n</tr><tr><td"), two.find(u"&#200;"));
  // Row 5 starts with the 85th cell.
  std::vector<uint32_t> many;
  // Four rows of 21 make 84 cells. Cell 84 is 256 + 83 = 339 and still has its hint below; cell 85
  // is 340, the first of row 5, with its hint above.
  for (uint32_t c = 0x100; c < 0x100 + 85; ++c) many.push_back(c);
  const String five = GlyphGridHTML(u"F", many);
  EXPECT_NE(five.find(u"xhint--bottom\" data-xhint=\"&#339;\""), String::npos);  // cell 84
  EXPECT_NE(five.find(u"xhint--top\" data-xhint=\"&#340;\""), String::npos);     // cell 85
  EXPECT_EQ(Count(five, u"xhint--top"), 1);
}

TEST(GlyphGrid, FamilyNamesAreEscapedAndLargeFontsCostOneCellEach) {
  for (const char16_t* name : {u"O'Brien", u"a<b", u"x</style><script>", u"back\\slash"}) {
    const String g = GlyphGridHTML(name, {65});
    const String style = g.substr(0, g.find(u"</style>"));
    EXPECT_EQ(Count(g, u"</style>"), 1) << StringToUTF8(name);
    // Just the two quotes that delimit the family name may remain; a third would end the CSS
    // string early.
    EXPECT_EQ(Count(style, u"'"), 2) << StringToUTF8(name);
    // The search starts at 1 to step over the "<" of the style tag itself.
    EXPECT_EQ(style.find(u'<', 1), String::npos) << StringToUTF8(name);
  }
  std::vector<uint32_t> codes;
  // Codes 33 to 60032 all lie above the skipped range, so each one costs a cell, the surrogate
  // values 55296 to 57343 included.
  for (uint32_t c = 33; c < 33 + 60000; ++c) codes.push_back(c);
  int64_t cells = 0;
  const String g = GlyphGridHTML(u"Big", codes, &cells);
  EXPECT_EQ(cells, 60000);
  // Breaks stand between rows, hence the minus one: 59999 / 21 gives 2857 breaks for 2858 rows.
  EXPECT_EQ(Count(g, u"</tr><tr>"), (60000 - 1) / 21);
}

TEST_F(ActionsTest, GenerateMapHTMLListsTheFontsCharactersAndRaisesForUnknownFamilies) {
  THtCharMap map;
  const String g = map.GenerateMapHTML(u"DejaVu Sans");
  EXPECT_EQ(map.SymbolFont, u"DejaVu Sans");
  const std::vector<uint32_t> cps = FontFamilyCodePoints(u"DejaVu Sans");
  // upper_bound needs the code points in ascending order; what lies past 32 is what the grid
  // writes, so the two counts must agree.
  EXPECT_EQ(map.CellsWritten, int64_t(cps.end() - std::upper_bound(cps.begin(), cps.end(), 32u)));
  EXPECT_NE(g.find(u"data-xhint=\"&#65;\""), String::npos);
  EXPECT_THROW(map.GenerateMapHTML(u"No Such Family 42"), EOSError);
}

// Plays the user in the picker: chooses Font, clicks the glyph Code (0:
// none) and presses OK or Cancel.
void PickIn(TCustomForm& F, const String& Font, uint32_t Code, bool Ok) {
  auto* combo = ObjectAs<TComboBox>(F.FindComponent(u"FontCombo"));
  ASSERT_NE(combo, nullptr);
  // "Symbol" heads the list even on a system that does not have the font.
  EXPECT_EQ(combo->Items()[0].Text, u"Symbol");
  int chosen = -1;
  for (int i = 0; i < combo->Count(); ++i)
    if (combo->Items()[size_t(i)].Text == Font) combo->Choose(chosen = i);
  // A failed ASSERT leaves only this function, not the test that called it, and the dialog's
  // buttons then go unpressed.
  ASSERT_GE(chosen, 0) << StringToUTF8(Font) << " is not offered";
  auto* map = ObjectAs<THtPanel>(F.FindComponent(u"Map"));
  ASSERT_NE(map, nullptr);
  if (Code) {
    String want;
    // A code beyond 16 bits is looked up as a surrogate pair. For 0x1D400 the remainder is 0xD400,
    // which gives 0xD800 + 0x35 = 0xD835 and 0xDC00 + 0 = 0xDC00.
    if (Code > 0xFFFF) {
      want += Char(0xD800 + ((Code - 0x10000) >> 10));
      want += Char(0xDC00 + ((Code - 0x10000) & 0x3FF));
    } else {
      want += Char(Code);
    }
    TElement* glyph = nullptr;
    for (TElement* e = map->Doc(); e && !glyph; e = e->NextElement())
      if (e->Tag() == u"div" && e->GetAttribute(u"data-xhint") == want) glyph = e;
    ASSERT_NE(glyph, nullptr);
    // The click on the cell comes first, so that a handler taking any element would show up; only
    // the div with the hint counts as a choice.
    map->OnElementClick(glyph->Parent());  // the cell: ignored
    map->OnElementClick(glyph);
  }
  auto* button = ObjectAs<TButton>(F.FindComponent(Ok ? u"OKButton" : u"CancelButton"));
  ASSERT_NE(button, nullptr);
  button->Click();
}

TEST_F(ActionsTest, TheChosenSymbolGoesInAsASpanInItsFont) {
  auto* addChar = Add<THtActionAddChar>();
  // Choosing a font lays out a cell for each of its characters, so the
  // cases take the smallest of the pinned families (about 2,000 characters
  // against DejaVu Sans's 6,000); two families show the span takes the
  // chosen one, and U+1D400 one beyond the 16-bit range.
  struct TCase {
    const char16_t* Font;
    uint32_t Code;
    bool Ok;
    const char16_t* Expected;
  } cases[] = {
      {u"Liberation Mono", 'A', true, u"<p style=\"font-family: 'Liberation Mono'\">o<span style=\"font-family: 'Liberation Mono';\">A</span>ne</p>"},
      {u"DejaVu Math TeX Gyre", 0x1D400, true,
       u"<p style=\"font-family: 'Liberation Mono'\">o<span style=\"font-family: 'DejaVu Math TeX Gyre';\">&#x01D400;</span>ne</p>"},
      {u"Liberation Mono", 'A', false, u"<p style=\"font-family: 'Liberation Mono'\">one</p>"},
      {u"Liberation Mono", 0, true, u"<p style=\"font-family: 'Liberation Mono'\">one</p>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    // The picker opens on the text's family: a small one, for speed.
    LoadBody(u"<p style=\"font-family: 'Liberation Mono'\">one</p>");
    Caret(0, 2);
    int shown = 0;
    // The handler runs inside Execute, while the picker is open, and captures this iteration's
    // locals by reference, so it is set anew for each case.
    HP().OnModal = [&](TCustomForm& F) {
      ++shown;
      EXPECT_EQ(F.Caption(), u"Symbol");
      EXPECT_GE(F.Width(), 900);
      EXPECT_GE(F.Height(), 700);
      PickIn(F, c.Font, c.Code, c.Ok);
    };
    After.clear();
    ASSERT_TRUE(addChar->Execute());
    // The checks inside the handler prove nothing if no dialog opens, so the count makes sure it
    // ran exactly once.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BodyHTML(), String(c.Expected));
    // A report needs both OK and a chosen glyph; pressing OK with nothing clicked leaves the text
    // alone, just as Cancel does.
    EXPECT_EQ(After.size(), c.Ok && c.Code ? 1u : 0u);
  }
}

// "Symbol" is not installed here: the picker opens on the family of the
// text at the caret when the system has it, else on DejaVu Sans, never on
// an empty grid.
TEST_F(ActionsTest, ThePickerOpensOnAnInstalledFont) {
  auto* addChar = Add<THtActionAddChar>();
  // Both expectations below rest on this font being absent, so the test stops here if it is
  // installed.
  ASSERT_FALSE(FontFamilyPresent(u"Symbol"));
  struct TCase {
    const char16_t* Body;
    const char16_t* Font;
  } cases[] = {
      {u"<p style=\"font-family: 'Liberation Mono'\">one</p>", u"Liberation Mono"},
      {u"<p style=\"font-family: 'No Such Family 42'\">one</p>", u"DejaVu Sans"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Font));
    LoadBody(c.Body);
    Caret(0, 2);
    HP().OnModal = [&](TCustomForm& F) {
      auto* combo = ObjectAs<TComboBox>(F.FindComponent(u"FontCombo"));
      ASSERT_NE(combo, nullptr);
      ASSERT_GE(combo->ItemIndex(), 0);
      EXPECT_EQ(combo->Items()[size_t(combo->ItemIndex())].Text, String(c.Font));
      auto* map = ObjectAs<THtPanel>(F.FindComponent(u"Map"));
      ASSERT_NE(map, nullptr);
      int glyphs = 0;
      // The walk ends at the first glyph found, as one is enough to show that the grid is not
      // empty.
      for (TElement* e = map->Doc(); e && glyphs == 0; e = e->NextElement())
        if (e->Tag() == u"div" && e->HasAttribute(u"data-xhint")) ++glyphs;
      EXPECT_GT(glyphs, 0);
      auto* cancel = ObjectAs<TButton>(F.FindComponent(u"CancelButton"));
      ASSERT_NE(cancel, nullptr);
      // Cancelling closes the picker without touching the document.
      cancel->Click();
    };
    addChar->Execute();
  }
}

// --- class names ---------------------------------------------------------------------------------

TEST(ActionClasses, EveryActionOfTheDemoListIsCreatedByName) {
  // Has to come before the lookups by name, which find only registered classes.
  RegisterHtEditActions();
  TOwned<TComponent> owner(NewObject<TComponent>(nullptr));
  const char16_t* names[] = {
      u"THtActionNew", u"THtFileOpen", u"THtFileSave", u"THtFileSaveAs", u"THtActionCopy", u"THtActionCut",
      u"THtActionPaste", u"THtActionPasteImage", u"THtActionUndo", u"THtActionFontBold", u"THtActionFontItalic",
      u"THtActionFontUnderline", u"THtActionFontStrikeout", u"THtActionSubscript", u"THtActionSuperscript",
      u"THtActionAlignLeft", u"THtActionAlignRight", u"THtActionAlignCenter", u"THtActionAlignFull",
      u"THtActionUnorderedList", u"THtActionOrderedList", u"THtActionIncreaseIndent", u"THtActionDecreaseIndent",
      u"THtActionAddUrl", u"THtActionSetHeader", u"THtActionMarkdownHighlight", u"THtActionPascalHighlight",
      u"THtActionHTMLHighlight", u"THtActionAddChar", u"THtTableAddRow", u"THtTableDeleteRow",
      u"THtTableInsertCol", u"THtTableDeleteCol", u"THtTableIncColspan", u"THtTableDecColspan",
      u"THtActionRedo", u"TActionList"};
  for (const char16_t* n : names) {
    TComponent* c = CreateRegisteredComponent(n, owner.get());
    ASSERT_NE(c, nullptr) << StringToUTF8(n);
    EXPECT_EQ(c->ClassName(), String(n));
    // The owner passed in must be recorded, since the test frees none of the components itself and
    // leaves them to it.
    EXPECT_EQ(c->Owner(), owner.get());
  }
  // Edit actions stay enabled without a handler; published properties set
  // by name reach them.
  auto* bold = static_cast<THtEditAction*>(CreateRegisteredComponent(u"THtActionFontBold", owner.get()));
  EXPECT_FALSE(bold->DisableIfNoHandler);
  // The value arrives as text and has to be converted to the property's integer type.
  EXPECT_TRUE(SetPropertyText(bold, u"ShortCut", u"16450"));
  EXPECT_EQ(bold->ShortCut(), 16450);
}

}  // namespace
}  // namespace ht::test
