// The "input" element: its kinds and attributes, the check boxes, radios
// and buttons it draws, the overlay edits of text inputs on a headless
// host, what the user does coming back as attributes and events, and
// printing.
#include <gtest/gtest.h>

#include "formtestutil.h"

namespace ht::test {
namespace {

// Each row lays out a fresh one-input document and compares the kind kept in InputType. Matching
// ignores case (CheckBox is a check box), reset and color count as buttons, and an unknown type
// ends up as text, just as a missing one does.
TEST_F(FormTest, KindsByType) {
  struct TCase {
    // Null stands for an input with no type attribute at all, which the loop builds from separate
    // markup and names "none" in the trace.
    const char16_t* Type;
    TInputType Kind;
  } cases[] = {
      {u"check", itCheck},   {u"checkbox", itCheck}, {u"CheckBox", itCheck}, {u"radio", itRadio},
      {u"button", itButton}, {u"submit", itButton},  {u"reset", itButton},   {u"color", itButton},
      {u"email", itText},    {u"tel", itText},       {u"password", itText},  {u"whatever", itText},
      {nullptr, itText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type ? StringToUTF8(c.Type) : "none");
    Lay(c.Type ? u"<input id=i type='" + String(c.Type) + u"'>" : String(u"<input id=i>"));
    EXPECT_EQ(Input(u"i")->InputType, c.Kind);
  }
  // Without a type, the mere presence of "checked" turns the input into a check box. An explicit
  // type=radio wins over that rule.
  Lay(u"<input id=a checked><input id=b type=radio checked>");
  EXPECT_EQ(Input(u"a")->InputType, itCheck);
  EXPECT_TRUE(Input(u"a")->Checked());
  EXPECT_EQ(Input(u"b")->InputType, itRadio);
}

TEST_F(FormTest, AttributesOfButtonsAndSizes) {
  Lay(u"<input id=s type=submit><input id=r type=reset><input id=v type=submit value=Go>"
      u"<input id=w size=20><input id=d type=checkbox disabled><input id=bad size='3;color:red'>");
  // A submit or reset button without a value gets a default caption. The value attribute replaces
  // it.
  EXPECT_EQ(Input(u"s")->Content(), u"Submit");
  EXPECT_EQ(Input(u"r")->Content(), u"Reset");
  EXPECT_EQ(Input(u"v")->Content(), u"Go");
  // The size attribute becomes declaration text in the element's own style. That is why a value
  // such as "3;color:red" has to be refused whole: copied through, it would bring in a second
  // declaration.
  EXPECT_NE(Input(u"w")->VirtualSelfStyle().find(u"width: 20em"), String::npos);
  // 20em at the default 16 px font is 20 x 16 = 320.
  EXPECT_EQ(Input(u"w")->FStyle->Width().ToIntPixels(), 320);
  EXPECT_TRUE(Input(u"d")->Disabled());
  EXPECT_FALSE(Input(u"s")->Disabled());
  // A size that is no number adds nothing to the style.
  EXPECT_EQ(Input(u"bad")->VirtualSelfStyle(), u"");
}

TEST_F(FormTest, IntrinsicSizesAndBaselines) {
  Lay(u"<input id=c type=checkbox><input id=z type=checkbox style='zoom:1.5'>"
      u"<input id=b type=submit style='font-size:10px'><input id=t>");
  int w = 0, h = 0;
  // Starts as the opposite of what the check box must report, so the true below can only come from
  // the call.
  bool ratio = false;
  ASSERT_TRUE(Input(u"c")->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(14, 14));
  EXPECT_TRUE(ratio);
  ASSERT_TRUE(Input(u"z")->HasIntrinsicSize(w, h, ratio));
  // Zoom scales the intrinsic size itself: 14 x 1.5 = 21.
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(21, 21));
  THtLineBlock* r = Input(u"c")->FirstRun();
  ASSERT_NE(r, nullptr);
  // The baseline of a check box lies nine tenths of the way down its run, so the box reaches
  // slightly below the line of text next to it.
  EXPECT_FLOAT_EQ(r->Ascent, 0.9f * r->LogicalHeight);
  // "Submit": six characters of 5 px at 10 px, + 16; font size + 4.
  ASSERT_TRUE(Input(u"b")->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(46, 14));
  // The flag still held true from the check boxes, so this also shows that the call writes it in
  // the negative case. A button may stretch one way without the other.
  EXPECT_FALSE(ratio);
  TInputElement* t = Input(u"t");
  ASSERT_TRUE(t->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 150);
  auto* font = ObjectAs<TElementStyle>(t->FStyle)->GetFont();
  // A text input aligns on the text within it: the font's ascent plus 4, corrected by the border
  // and padding at the top.
  EXPECT_FLOAT_EQ(t->FirstRun()->Ascent, font->Ascent + 4 - t->BorderTop + t->PaddingTop);
  // The border's top width comes off, the top padding is added.
  Lay(u"<input id=t style='border:3px solid;padding:2px 0 0 0'>");
  // The style and font have to be fetched again, because Lay replaced the document that owned the
  // earlier ones.
  font = ObjectAs<TElementStyle>(Input(u"t")->FStyle)->GetFont();
  EXPECT_FLOAT_EQ(Input(u"t")->FirstRun()->Ascent, font->Ascent + 4 - 3 + 2);
}

// Form controls are border boxes: a CSS width or height alone is the outer
// size, padding and border included (a page's 40 px "Go" button stays
// 40 px), as it is with both set. Content boxes add them.
TEST_F(FormTest, BorderBoxSizeWithOneSideSet) {
  struct Case {
    const char16_t* style;
    float width, height;  // of the border box
  };
  // In the second row the 40 px hold 2 x 3 padding and 2 x 2 border, leaving 30 for the content.
  // In the fifth, 4 px cannot hold 3 + 3 of padding, so the box grows to 6. The content-box row
  // adds the padding outside: 40 + 6 = 46.
  const Case cases[] = {
      {u"width:40px;padding:3px", 40, 0},
      {u"width:40px;padding:3px;border:2px solid", 40, 0},
      {u"height:30px;padding:3px", 0, 30},
      {u"width:40px;height:30px;padding:3px", 40, 30},
      {u"width:4px;padding:3px", 6, 0},  // the padding alone, never less
      {u"box-sizing:content-box;width:40px;padding:3px", 46, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.style));
    // A submit button is drawn by its element while a text input has an overlay edit. Both have to
    // follow the same box rule.
    for (const char16_t* type : {u"submit", u"text"}) {
      Lay(String(u"<input id=i type=") + type + u" style='" + c.style + u"'>");
      const TRectF r = Input(u"i")->Rects(0);
      // A 0 in the table marks a side that the row's CSS leaves open. Its size depends on the
      // control's type, so it is not compared.
      if (c.width) {
        EXPECT_FLOAT_EQ(r.Width(), c.width) << StringToUTF8(type);
      }
      if (c.height) {
        EXPECT_FLOAT_EQ(r.Height(), c.height) << StringToUTF8(type);
      }
    }
  }
}

TEST_F(FormTest, CheckBoxDrawsAndToggles) {
  // The 20 px block moves the box away from the top of the page, so that a drawing position which
  // ignored the line's own offset would show up.
  Lay(u"<div style='height:20px'></div><input id=c type=checkbox checked onchange=changed>");
  TInputElement* c = Input(u"c");
  // The value of a check box is its state as text, "true" or "false", and not the value attribute.
  EXPECT_EQ(c->Value(), u"true");
  EXPECT_TRUE(c->FStyle->CurrentPC.Contains(pcChecked));
  const TRectF line = c->Rects(0);
  // The box is painted one pixel lower than its line rectangle: top and bottom both gain 1, left
  // and right stay.
  EXPECT_EQ(Drawn({"DrawCheck"}), "DrawCheck r=(" + ProbeNum(line.Left) + "," + ProbeNum(line.Top + 1) + "," +
                                     ProbeNum(line.Right) + "," + ProbeNum(line.Bottom + 1) +
                                     ") dpi=96 checked=1 active=0 hover=0 disabled=0");
  // The button-up itself, with what it leaves for the document.
  doc->NeedRepaint = false;
  // Both flags are cleared first, since parsing and layout may have left them set. What is read
  // afterwards then comes from the button-up.
  doc->Changed = false;
  bool ignore = false;
  // The toggle happens on the release, so this call alone, with no press before it, already
  // unchecks the box.
  c->DoMouseDown(0, 0, false, ignore, {});
  EXPECT_TRUE(doc->Changed);
  EXPECT_TRUE(doc->NeedRepaint);
  ClickAt(c);
  ClickAt(c);
  // Three toggles from the checked start: off by the direct call, on by the first click, off by
  // the second.
  EXPECT_FALSE(c->Checked());
  EXPECT_EQ(c->Value(), u"false");
  EXPECT_FALSE(c->FStyle->CurrentPC.Contains(pcChecked));
  // Unchecking removes the attribute instead of writing "false", because the presence of "checked"
  // is what makes a box checked when parsed.
  EXPECT_FALSE(c->HasAttribute(u"checked"));
  // One change event per toggle, three in all, whether it came from the direct call or from a
  // click.
  EXPECT_EQ(adapter.Calls, std::vector<String>(3, u"run input change changed"));
  ClickAt(c);
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(c->GetAttribute(u"checked"), u"true");
}

// The box follows the paint offsets (here a scrolled container's) and
// the pointer: hovered, then pressed.
TEST_F(FormTest, CheckBoxFollowsTheOffsetsAndThePointer) {
  Lay(u"<div id=s style='overflow:auto;height:50px;width:200px'><div style='height:100px'></div>"
      u"<input id=c type=checkbox></div><input id=d type=checkbox>");
  El(u"s")->SetScrollTop(30);
  // Brings the elements' positions up to date with the new scroll offset before anything is
  // painted.
  doc->UpdatePositions();
  const TRectF line = Input(u"c")->Rects(0);
  // Rects(0) does not include the scrolling, so the 30 px are taken off here by hand. The + 1 is
  // the usual one pixel drop of a drawn box.
  EXPECT_NE(Drawn({"DrawCheck"}).find("DrawCheck r=(" + ProbeNum(line.Left) + "," + ProbeNum(line.Top - 30 + 1) +
                                      "," + ProbeNum(line.Right) + "," + ProbeNum(line.Bottom - 30 + 1) + ")"),
            std::string::npos);
  const TRectF r = Input(u"d")->GetBoundingClientRect();
  doc->OnMouseMove(static_cast<int>(r.Left + 3), static_cast<int>(r.Top + 3), {});
  EXPECT_NE(Drawn({"DrawCheck"}).find("active=0 hover=1"), std::string::npos);
  // There is no release after this press, so the box is still held down when the next paint looks
  // at it.
  doc->OnMouseDown(static_cast<int>(r.Left + 3), static_cast<int>(r.Top + 3), true, {ssLeft});
  EXPECT_NE(Drawn({"DrawCheck"}).find("active=1 hover=1"), std::string::npos);
}

TEST_F(FormTest, ReadOnlyAndDisabledBoxesDoNotToggle) {
  Lay(u"<input id=r type=checkbox readonly><input id=d type=checkbox disabled><input id=q type=radio disabled>");
  for (const char16_t* id : {u"r", u"d", u"q"}) {
    SCOPED_TRACE(StringToUTF8(id));
    ClickAt(Input(id));
    EXPECT_FALSE(Input(id)->Checked());
  }
  // A refused click runs no change script either.
  EXPECT_TRUE(adapter.Calls.empty());
  // Read-only blocks the toggle without changing the look: one of the two check boxes is still
  // drawn as enabled, while the disabled radio is drawn as disabled.
  EXPECT_NE(Drawn({"DrawCheck"}).find("disabled=0"), std::string::npos);
  EXPECT_NE(Drawn({"DrawRadio"}).find("disabled=1"), std::string::npos);
}

TEST_F(FormTest, RadioGroupsSpanTheDocumentByExactName) {
  Lay(u"<form><input id=a type=radio name=g checked><input id=x type=checkbox name=g checked></form>"
      u"<form><input id=b type=radio name=g></form>"
      u"<input id=c type=radio name=G checked><input id=n1 type=radio checked><input id=n2 type=radio>");
  // The second form's radio is clicked. The one in the first form loses its mark and its
  // attribute, so a form element is no boundary for a group.
  ClickAt(Input(u"b"));
  EXPECT_TRUE(Input(u"b")->Checked());
  EXPECT_EQ(Input(u"b")->GetAttribute(u"checked"), u"true");
  EXPECT_FALSE(Input(u"a")->Checked());
  EXPECT_FALSE(Input(u"a")->HasAttribute(u"checked"));
  // Every input of the name, in any form; another case is another name.
  EXPECT_FALSE(Input(u"x")->Checked());
  // This radio is named "G" and the clicked one "g", so it belongs to another group.
  EXPECT_TRUE(Input(u"c")->Checked());
  // Radios without a name group with nothing.
  ClickAt(Input(u"n2"));
  EXPECT_TRUE(Input(u"n1")->Checked());
  EXPECT_TRUE(Input(u"n2")->Checked());
}

// Names are compared as text: quotes and expression syntax in a name
// select nothing else.
TEST_F(FormTest, RadioNamesWithQuotesAndSyntaxStayInTheirGroup) {
  // Pasted into a quoted query, the first name would read @name="x" or @name!="", which matches
  // other named inputs as well. The radio "o" and the check box "k" would then lose their marks.
  Lay(u"<input id=a type=radio name='x\" or @name!=\"' checked><input id=o type=radio name=other checked>"
      u"<input id=k type=checkbox name=k checked><input id=b type=radio name='x\" or @name!=\"'>"
      u"<input id=q type=radio name='a\"b' checked><input id=q2 type=radio name='a\"b'>");
  ClickAt(Input(u"b"));
  EXPECT_FALSE(Input(u"a")->Checked());
  EXPECT_TRUE(Input(u"o")->Checked());
  EXPECT_TRUE(Input(u"k")->Checked());
  // The same for a single quote mark inside the name, which would end a quoted string halfway.
  ClickAt(Input(u"q2"));
  EXPECT_FALSE(Input(u"q")->Checked());
  EXPECT_TRUE(Input(u"q2")->Checked());
}

TEST_F(FormTest, AppearanceAndOpacity) {
  Lay(u"<input type=radio style='appearance:none'><input type=checkbox style='opacity:0'>"
      u"<input type=submit style='opacity:0'><input type=radio>");
  const std::string log = Drawn({"DrawCheck", "DrawRadio", "DrawButton"});
  // No line break means at most one line in the log. Together with the next check, which asks for
  // DrawRadio at position 0, exactly one control was drawn: the last radio.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 0) << log;
  EXPECT_EQ(log.rfind("DrawRadio", 0), 0u) << log;
}

// A radio of another appearance is an ordinary element: its background
// is painted. Check boxes and plain radios paint none.
TEST_F(FormTest, OnlyRadiosOfAnotherAppearancePaintTheirBackground) {
  Lay(u"<input type=radio style='appearance:none;background:#ff0000'>"
      u"<input type=radio style='background:#00ff00'><input type=checkbox style='background:#0000ff'>");
  const std::string log = Drawn({"FillPath", "DrawRadio"});
  EXPECT_NE(log.find("brush=FFFF0000"), std::string::npos) << log;
  EXPECT_EQ(log.find("brush=FF00FF00"), std::string::npos) << log;
  EXPECT_EQ(log.find("brush=FF0000FF"), std::string::npos) << log;
  // One drawn radio: the plain one.
  EXPECT_NE(log.find("DrawRadio"), std::string::npos) << log;
  // The first and the last occurrence are at the same place, so there is just one.
  EXPECT_EQ(log.find("DrawRadio"), log.rfind("DrawRadio")) << log;
}

TEST_F(FormTest, ButtonDrawsItsCaptionCentred) {
  // Padding is set to 0 so that only the centring decides where the caption starts.
  Lay(u"<input id=b type=submit style='font-size:10px;padding:0'>");
  const std::string log = Drawn({"DrawButton", "DrawString"});
  const TRectF line = Input(u"b")->Rects(0);
  EXPECT_NE(log.find("DrawButton r=(" + ProbeNum(line.Left)), std::string::npos) << log;
  // (46 - 30) / 2 from the left.
  EXPECT_NE(log.find("DrawString \"Submit\" at=(" + ProbeNum(line.Left + 8)), std::string::npos) << log;
  // With a background the button face is the element's own.
  Lay(u"<input type=submit style='background:red'>");
  // The themed face is left out entirely here, since it would cover the background the page asked
  // for.
  EXPECT_EQ(Drawn({"DrawButton"}), "");
}

// --- overlays -------------------------------------------------------------------------------------

TEST_F(FormTest, TextInputGetsAHiddenEditShownOnFirstPaint) {
  std::vector<std::pair<TElement*, TControl*>> created;
  // Build is used instead of Lay because the handler below has to be in place before CalcSize,
  // which is what creates the edit.
  Build(u"<div style='height:30px'></div><input id=t value=hello style='font-size:12px;padding:0;border:0'>");
  // Where the edit is made: the content box on the surface as the box
  // pass has it, ContentWidth wide.
  TRectF made, expected;
  // The bounds are taken inside the handler, at the moment of creation. Later position updates may
  // move the edit and would hide a wrong start.
  doc->OnCreateControl = [&](THtDocument*, TElement* E, TControl*& C) {
    created.emplace_back(E, C);
    made = TRectF{C->X(), C->Y(), C->X() + C->Width(), C->Y() + C->Height()};
    // InnerRect is relative to the element's surface, hence the surface offsets. The 16 is the
    // content height at this 12 px font.
    expected = TRectF{E->SurfaceLeft() + E->InnerRect().Left, E->SurfaceTop() + E->InnerRect().Top,
                      E->SurfaceLeft() + E->InnerRect().Left + E->ContentWidth,
                      E->SurfaceTop() + E->InnerRect().Top + 16};
  };
  doc->CalcSize(800, 600);
  EXPECT_EQ(made, expected) << ProbeRect(made);
  EXPECT_FLOAT_EQ(made.Width(), 150);
  TInputElement* t = Input(u"t");
  auto* edit = ObjectAs<TEdit>(t->Control);
  ASSERT_NE(edit, nullptr);
  // A single entry: layout creates the edit once and reports it once, together with its element.
  EXPECT_EQ(created, (std::vector<std::pair<TElement*, TControl*>>{{t, edit}}));
  EXPECT_EQ(edit->Owner(), host);
  EXPECT_EQ(edit->Parent(), host);
  EXPECT_EQ(edit->Text(), u"hello");
  EXPECT_EQ(edit->Height(), 16);
  // Layout only creates the edit. It stays hidden until the document is painted.
  EXPECT_FALSE(edit->Visible());
  Drawn({});
  EXPECT_TRUE(edit->Visible());
  // The laid-out content box, 150 wide.
  t->UpdatePositions();
  // The 30 px block above pushes the edit down by its own height.
  EXPECT_EQ(edit->Y(), 30);
  EXPECT_EQ(edit->Width(), 150);
  EXPECT_EQ(t->OuterRect.Height(), 16);
}

TEST_F(FormTest, NoOverlayWhenPagedOrDesigning) {
  Lay(u"<input id=t>", true);
  EXPECT_EQ(Input(u"t")->Control, nullptr);
  // A host in design state must not gain live child controls, so the element keeps drawing the
  // input itself.
  host->SetDesigning(true);
  Lay(u"<input id=t>");
  EXPECT_EQ(Input(u"t")->Control, nullptr);
  host->SetDesigning(false);
  EXPECT_EQ(host->ChildrenCount(), 0);
}

TEST_F(FormTest, PlacementMovesOnlyWhenOffAndFollowsVisibility) {
  Lay(u"<input id=t style='border:1px solid red'>");
  TInputElement* t = Input(u"t");
  auto* edit = ObjectAs<TEdit>(t->Control);
  ASSERT_NE(edit, nullptr);
  t->UpdatePositions();
  // The place the element chose, kept as the reference for the shifts below.
  const float x = edit->X(), y = edit->Y();
  EXPECT_TRUE(edit->Visible());
  // A border of its own: the edit draws none.
  EXPECT_EQ(edit->StyleLookup(), u"transparentedit");
  // One pixel off in each direction is within the tolerance, so the next update leaves the edit
  // where it is. Three pixels off, further down, is corrected.
  edit->SetBounds(x + 1, y - 1, edit->Width(), edit->Height());
  t->UpdatePositions();
  EXPECT_EQ(edit->X(), x + 1);
  edit->SetBounds(x + 3, y, edit->Width(), edit->Height());
  t->UpdatePositions();
  EXPECT_EQ(edit->X(), x);
  t->HideControls();
  EXPECT_FALSE(edit->Visible());
  // Without this flag an update must not bring the hidden edit back.
  t->Flags.Exclude(efVisible);
  t->UpdatePositions();
  EXPECT_FALSE(edit->Visible());
}

// A documentation site's search bar: a flex form whose field declares a
// small width and grows into the room the icon and the button leave; the
// edit follows the field.
TEST_F(FormTest, AGrowingFieldFillsItsFlexBar) {
  Lay(u"<form id=f style='display:flex;width:300px;margin:0'><div style='flex:0 0 20px;height:20px'></div>"
      u"<input id=t style='width:40px;flex:1 1 auto;margin:0;border:0'>"
      u"<input id=g type=submit value=Go style='margin:0;width:40px'></form>");
  TInputElement* t = Input(u"t");
  EXPECT_FLOAT_EQ(t->Rects(0).Left, 20);
  // The icon, the field and the button ask for 20 + 40 + 40 of the 300 px. Only the field grows,
  // so it takes the remaining 200: 40 + 200 = 240, and the button starts at 20 + 240 = 260.
  EXPECT_FLOAT_EQ(t->Rects(0).Width(), 240);
  EXPECT_FLOAT_EQ(Input(u"g")->Rects(0).Left, 260);
  ASSERT_NE(t->Control, nullptr);
  t->UpdatePositions();
  EXPECT_EQ(t->Control->Width(), 240);
}

TEST_F(FormTest, AttributesReachTheEdit) {
  Lay(u"<input id=p type=password placeholder='Your name' maxlength=5 value=abcdefgh style='text-align:center'>"
      u"<input id=r style='text-align:right' maxlength=x><input id=l maxlength=-3>");
  auto* p = ObjectAs<TEdit>(Input(u"p")->Control);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Password());
  EXPECT_EQ(p->TextPrompt(), u"Your name");
  EXPECT_EQ(p->MaxLength(), 5);
  // The limit of 5 also applies to the initial value: "abcdefgh" is cut to its first five
  // characters.
  EXPECT_EQ(p->Text(), u"abcde");
  EXPECT_EQ(p->TextAlign(), etaCenter);
  // Nothing is left for the control's theme to decide, so the font and colour set from the element
  // stay in force.
  EXPECT_TRUE(p->StyledSettings.Empty());
  auto* r = ObjectAs<TEdit>(Input(u"r")->Control);
  EXPECT_EQ(r->TextAlign(), etaTrailing);
  // A maxlength that is no number, like the negative one below, leaves 0, which means no limit to
  // the edit.
  EXPECT_EQ(r->MaxLength(), 0);
  EXPECT_FALSE(r->Password());
  EXPECT_EQ(ObjectAs<TEdit>(Input(u"l")->Control)->MaxLength(), 0);
}

TEST_F(FormTest, TypingWritesTheValueAndFiresChange) {
  Lay(u"<input id=t value=ab onchange=c>");
  TInputElement* t = Input(u"t");
  auto* edit = ObjectAs<TEdit>(t->Control);
  ASSERT_NE(edit, nullptr);
  // Filling the edit with the initial value is not a change by the user and must not run the
  // handler.
  EXPECT_TRUE(adapter.Calls.empty());
  // Painting shows the edit, which starts hidden, so that it can take the focus and the keys.
  Drawn({});
  edit->SetFocus();
  Type(u"c");
  EXPECT_EQ(t->GetAttribute(u"value"), u"abc");
  Type(u"\b");
  EXPECT_EQ(t->GetAttribute(u"value"), u"ab");
  EXPECT_EQ(t->Value(), u"ab");
  // Change fires for each edit of the text, here the "c" and the Backspace, without waiting for
  // the focus to leave.
  EXPECT_EQ(std::count(adapter.Calls.begin(), adapter.Calls.end(), u"run input change c"), 2);
  // What the user typed is saved.
  Type(u"!");
  EXPECT_NE(t->OuterHTML().find(u"value=\"ab!\""), String::npos);
  // Setting the value from outside reaches the edit.
  t->SetValue(u"new");
  EXPECT_EQ(edit->Text(), u"new");
}

TEST_F(FormTest, FocusAndBlurMarkTheElementAndItsAncestors) {
  Lay(u"<div id=d><input id=t onfocus=f onblur=b></div><input id=u>");
  TInputElement* t = Input(u"t");
  // The marks are in place when "focus" runs, and gone when "blur" runs.
  std::vector<std::pair<bool, bool>> marks;
  // The marks are read while the script runs. Checking them only afterwards would not reveal an
  // event fired before the marks were updated.
  adapter.OnRun = [&](TElement*, const String&) {
    marks.emplace_back(t->FStyle->CurrentPC.Contains(pcFocus), El(u"d")->FStyle->CurrentPC.Contains(pcFocusWithin));
  };
  Drawn({});
  t->Control->SetFocus();
  EXPECT_TRUE(t->Focused());
  EXPECT_TRUE(t->FStyle->CurrentPC.Contains(pcFocus));
  EXPECT_TRUE(El(u"d")->FStyle->CurrentPC.Contains(pcFocusWithin));
  EXPECT_EQ(adapter.Calls, std::vector<String>{u"run input focus f"});
  // The second input has no handlers of its own, so the blur of the first one is the last call
  // recorded.
  Input(u"u")->Focus();
  EXPECT_FALSE(t->FStyle->CurrentPC.Contains(pcFocus));
  EXPECT_FALSE(El(u"d")->FStyle->CurrentPC.Contains(pcFocusWithin));
  EXPECT_EQ(adapter.Calls.back(), u"run input blur b");
  EXPECT_EQ(marks, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
  // The handler refers to this test's local variables and must not outlive them. The click below
  // fires a focus event again.
  adapter.OnRun = nullptr;
  // A button-up over the input gives its edit the focus.
  ClickAt(t);
  EXPECT_TRUE(t->Focused());
}

TEST_F(FormTest, DateTimeAndNumberInputs) {
  Lay(u"<input id=d type=date value='3/14/2025'><input id=bd type=date value='not a date'>"
      u"<input id=t type=time value='13:45:10'><input id=n type=number decimaldigits=3 maxvalue=50 minvalue=5 "
      u"valuetype=float value=7><input id=m type=number decimaldigits=x maxvalue=1.5 minvalue=''>");
  auto* d = ObjectAs<TDateEdit>(Input(u"d")->Control);
  ASSERT_NE(d, nullptr);
  // The value is read month first: 3/14/2025 is the 14th of March.
  EXPECT_EQ(d->Date(), EncodeDate(2025, 3, 14));
  EXPECT_EQ(Input(u"d")->Value(), u"3/14/2025");
  // A value that does not read leaves the default (today).
  EXPECT_EQ(ObjectAs<TDateEdit>(Input(u"bd")->Control)->Date(), Date());
  auto* t = ObjectAs<TTimeEdit>(Input(u"t")->Control);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Input(u"t")->Value(), u"13:45:10");
  auto* n = ObjectAs<TNumberBox>(Input(u"n")->Control);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->ValueType, vtFloat);
  EXPECT_EQ(n->DecimalDigits, 3);
  EXPECT_EQ(n->Max, 50);
  EXPECT_EQ(n->Min, 5);
  EXPECT_EQ(n->Text(), u"7");
  auto* m = ObjectAs<TNumberBox>(Input(u"m")->Control);
  // Neither "x" nor 1.5 reads as a whole number, so both are ignored and the defaults of 2 digits
  // and 1000 stay. 1.5 is not rounded. The value type stays integer as none is given.
  EXPECT_EQ(m->DecimalDigits, 2);
  EXPECT_EQ(m->Max, 1000);
  EXPECT_EQ(m->Min, 0);
  EXPECT_EQ(m->ValueType, vtInteger);
}

TEST_F(FormTest, DisabledTextInputs) {
  Lay(u"<input id=t disabled value=x>");
  TInputElement* t = Input(u"t");
  auto* edit = ObjectAs<TEdit>(t->Control);
  // For a text input the attribute only makes the edit read-only and Disabled() stays false,
  // unlike for a check box. SetDisabled is what switches the edit off.
  EXPECT_TRUE(edit->ReadOnly());
  EXPECT_FALSE(t->Disabled());
  t->SetDisabled(true);
  EXPECT_TRUE(t->Disabled());
  EXPECT_FALSE(edit->Enabled());
  Drawn({});
  edit->SetFocus();
  Type(u"y");
  // The key is sent to the form after SetFocus on the disabled edit, and the value has to stay as
  // it was.
  EXPECT_EQ(t->Value(), u"x");
}

// --- validity and printing ------------------------------------------------------------------------

TEST_F(FormTest, RequiredEmptyInputIsInvalid) {
  Lay(u"<input id=r required><input id=f required value=x><input id=o>");
  EXPECT_TRUE(Input(u"r")->FStyle->CurrentPC.Contains(pcInvalid));
  EXPECT_FALSE(Input(u"r")->FStyle->CurrentPC.Contains(pcValid));
  EXPECT_TRUE(Input(u"f")->FStyle->CurrentPC.Contains(pcValid));
  // An empty input is valid as long as it is not required.
  EXPECT_TRUE(Input(u"o")->FStyle->CurrentPC.Contains(pcValid));
  // One invalid input is enough to make the whole document's form invalid.
  EXPECT_FALSE(doc->FormValid());
  Lay(u"<input required value=x><input>");
  EXPECT_TRUE(doc->FormValid());
}

TEST_F(FormTest, PrintedTextInputsShowTheirValueInAGrayFrame) {
  // The last argument of Lay makes the document paged. Text inputs have no overlay there, so the
  // element has to draw the value and the frame itself.
  Lay(u"<input id=t value=printed style='font-size:16px'><input id=n border=0 value=bare>"
      u"<input id=c value=own style='border:2px solid red'>",
      true);
  EXPECT_TRUE(Input(u"t")->FStyle->BorderPresent());
  EXPECT_EQ(Input(u"t")->BorderTop, 1);
  EXPECT_FALSE(Input(u"n")->FStyle->BorderPresent());
  EXPECT_EQ(Input(u"c")->BorderTop, 2);
  const std::string log = Drawn({"DrawString"});
  const TRectF line = Input(u"t")->Rects(0);
  // One pixel down and font size / 16 x 3 more; clear of the frame, from
  // the content box's left edge.
  EXPECT_NE(log.find("DrawString \"printed\" at=(" + ProbeNum(Input(u"t")->InnerRect().Left + 1) + "," +
                     ProbeNum(line.Top + 4) + ")"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"bare\""), std::string::npos);
  // The drop grows with the font: 32 / 16 x 3.
  Lay(u"<input id=t value=big style='font-size:32px'>", true);
  EXPECT_NE(Drawn({"DrawString"}).find("DrawString \"big\" at=(" + ProbeNum(Input(u"t")->InnerRect().Left + 1) + "," +
                                      ProbeNum(Input(u"t")->Rects(0).Top + 1 + 6) + ")"),
            std::string::npos);
}

// --- lifetime -------------------------------------------------------------------------------------

TEST_F(FormTest, AnElementFreedWhileItsEditHasTheFocusFreesTheEditFirst) {
  Lay(u"<input id=t onfocus=f onblur=b>");
  TInputElement* t = Input(u"t");
  Drawn({});
  t->Control->SetFocus();
  EXPECT_EQ(host->ChildrenCount(), 1);
  // The edit belongs to the host, not to the document, so it would survive as a child of the host
  // if the element did not free it.
  doc.reset();
  EXPECT_EQ(host->ChildrenCount(), 0);
  // The form has to forget the edit too, or the next key would go to a freed control.
  EXPECT_EQ(form->Focused(), nullptr);
  // Keys after that go nowhere.
  Type(u"x");
  // The blur script does not run while the document is being destroyed: the focus call from before
  // is still the only one.
  EXPECT_EQ(adapter.Calls, std::vector<String>{u"run input focus f"});
}

TEST_F(FormTest, ADocumentRebuiltFromAChangeHandlerIsNotTouchedAfterwards) {
  Lay(u"<input id=t onchange=rebuild><input id=r type=radio name=g checked onchange=rebuild>"
      u"<input id=r2 type=radio name=g>");
  adapter.OnRun = [&](TElement*, const String&) {
    adapter.OnRun = nullptr;
    Lay(u"<p>rebuilt</p>");
  };
  Drawn({});
  TControl* edit = Input(u"t")->Control;
  edit->SetFocus();
  // The change handler replaces the document while this key is still being handled, which frees
  // the input and its edit. Nothing on the way back out may use them, and the local edit pointer
  // is dead from here on.
  Type(u"x");
  // The rebuilt page has only a paragraph, so a child left on the host would be the old edit.
  EXPECT_EQ(host->ChildrenCount(), 0);
  // Unchecking a radio of the group rebuilds too: the click goes no further.
  Lay(u"<input id=r type=radio name=g checked onchange=rebuild><input id=r2 type=radio name=g>");
  adapter.OnRun = [&](TElement*, const String&) {
    adapter.OnRun = nullptr;
    Lay(u"<p>rebuilt again</p>");
  };
  // Checking r2 unchecks r first, and r's change script replaces the document. By then r2 itself
  // is gone, so the call must stop without touching it.
  Input(u"r2")->SetChecked(true);
  EXPECT_EQ(doc->Body()->GetChild(0)->Tag(), u"p");
}

TEST_F(FormTest, FormValuesReadAndWriteNamedInputs) {
  Lay(u"<input name=a value=1><input name=B type=checkbox checked><input name=e><input value=unnamed>"
      u"<input name=a value=2 id=a2>");
  TStringList* v = doc->GetFormValues();
  // Of two inputs with the same name the last one wins, so a is 2. The check box gives its state
  // as text. The input without a value and the one without a name are left out.
  EXPECT_EQ(v->Text(), u"a=2\nB=true\n");
  // The returned list is live: writing an entry changes the input behind it, again the last of
  // that name.
  v->SetValue(u"a", u"typed");
  EXPECT_EQ(Input(u"a2")->Value(), u"typed");
  TStringList in;
  // The name matches "B" whatever its case, and only the first "=" separates name from value, so
  // "x=y" arrives whole.
  in.Add(u"b=x=y");
  doc->SetFormValues(&in);
  EXPECT_EQ(doc->Body()->GetChild(1)->GetAttribute(u"value"), u"x=y");
}

}  // namespace
}  // namespace ht::test
