// "select" and "textarea": option lists, the combo box, list box and memo
// overlays, what the user chooses coming back into the tree, printing and
// sizes.
#include <gtest/gtest.h>

#include "formtestutil.h"

namespace ht::test {
namespace {

class SelectTest : public FormTest {
 protected:
  // The "selected" attributes of the options anywhere inside S, in
  // document order, as 0 and 1.
  std::string Selected(TSelectElement* S) {
    std::string r;
    for (TElement* e = S->NextElement(); e && Inside(e, S); e = e->NextElement())
      if (e->Tag() == u"option") r += e->HasAttribute(u"selected") ? '1' : '0';
    return r;
  }
  static bool Inside(TElement* E, TElement* Ancestor) {
    for (TElement* p = E->Parent(); p; p = p->Parent())
      if (p == Ancestor) return true;
    return false;
  }
  // The option texts the select collected, joined with "|".
  static std::string ItemTexts(TSelectElement* S) {
    std::string r;
    for (int i = 0; i < S->Items->Count(); ++i) r += (i ? "|" : "") + StringToUTF8(S->Items->Get(i));
    return r;
  }
};

TEST_F(SelectTest, DropDownListAndMultiSelect) {
  Lay(u"<select id=d><option value=a>A</option><option value=b selected>Bee</option></select>"
      u"<select id=l size=4><option value=a>A</option></select>"
      u"<select id=m size=3 multiple><option value=x>X</option><option value=y>Y</option><option value=z>Z</option>"
      u"</select>");
  TSelectElement* d = Select(u"d");
  EXPECT_TRUE(d->IsComboBox);
  ASSERT_NE(d->ComboBox, nullptr);
  EXPECT_EQ(d->Control, d->ComboBox);
  EXPECT_EQ(d->ComboBox->Count(), 2);
  EXPECT_EQ(d->ComboBox->ItemIndex(), 1);
  EXPECT_EQ(d->Value(), u"b");
  EXPECT_EQ(d->DisplayValue(), u"Bee");
  EXPECT_TRUE(d->ComboBox->Items()[0].StyledSettings.Empty());
  TSelectElement* l = Select(u"l");
  ASSERT_NE(l->ListBox, nullptr);
  EXPECT_FALSE(l->IsComboBox);
  // At least four lines of 16 px text + 4.
  EXPECT_GE(l->ListBox->Height(), 80);
  TSelectElement* m = Select(u"m");
  ASSERT_NE(m->ListBox, nullptr);
  EXPECT_TRUE(m->ListBox->MultiSelect);
  m->ListBox->ClickItem(0);
  m->ListBox->ClickItem(2);
  EXPECT_EQ(m->Value(), u"x,z");
  EXPECT_EQ(Selected(m), "101");
  m->ListBox->ClickItem(0);
  EXPECT_EQ(m->Value(), u"z");
  EXPECT_EQ(Selected(m), "001");
}

// A multiple list's overlay starts with every option the page selected,
// and choosing one more keeps them all in the tree.
TEST_F(SelectTest, AMultipleListKeepsEverySelectedOption) {
  Lay(u"<select id=m size=4 multiple><option value=a selected>A</option><option value=b>B</option>"
      u"<option value=c selected>C</option><option value=d>D</option></select>");
  TSelectElement* m = Select(u"m");
  EXPECT_EQ(m->Value(), u"a,c");
  m->ListBox->ClickItem(3);
  EXPECT_EQ(m->Value(), u"a,c,d");
  EXPECT_EQ(Selected(m), "1011");
  m->SetInnerHTML(u"<option value=x>X</option><option value=y selected>Y</option><option value=z selected>Z</option>");
  EXPECT_EQ(m->Value(), u"y,z");
}

TEST_F(SelectTest, EveryNewOverlayIsAnnounced) {
  std::vector<std::pair<TElement*, TControl*>> created;
  Build(u"<select id=d><option>A</option></select><select id=l size=2><option>A</option></select>"
        u"<textarea id=t>x</textarea>");
  doc->OnCreateControl = [&](THtDocument*, TElement* E, TControl*& C) { created.emplace_back(E, C); };
  doc->CalcSize(800, 600);
  EXPECT_EQ(created, (std::vector<std::pair<TElement*, TControl*>>{{Select(u"d"), Select(u"d")->ComboBox},
                                                                   {Select(u"l"), Select(u"l")->ListBox},
                                                                   {Area(u"t"), Area(u"t")->Control}}));
  // Once: later passes keep the controls.
  doc->CalcSize(700, 600);
  EXPECT_EQ(created.size(), 3u);
}

TEST_F(SelectTest, TheLastSelectedOptionDecides) {
  Lay(u"<select id=s><option selected>1</option><optgroup><option selected>in group</option></optgroup>"
      u"<option selected>3</option><option>4</option></select><select id=n><option>x</option></select>");
  // The group's option counts in its place.
  EXPECT_EQ(Select(u"s")->ItemIndex, 2);
  EXPECT_EQ(Select(u"s")->DisplayValue(), u"3");
  EXPECT_EQ(Select(u"n")->ItemIndex, 0);
  EXPECT_EQ(Select(u"n")->DisplayValue(), u"x");
  EXPECT_EQ(Select(u"n")->ComboBox->ItemIndex(), 0);
}

// A select that shows one choice at a time (a drop-down, or a list of one
// line) and has no selected option shows its first option that is not
// disabled, as browsers do; lists of several lines and multiple lists
// leave nothing chosen. The page's markup is left as it was.
TEST_F(SelectTest, OneChoiceSelectsShowTheFirstUsableOptionWhenNoneIsSelected) {
  struct TCase {
    const char16_t* Html;
    int Index;
    const char16_t* Value;  // hosted
    const char16_t* Shown;
  } cases[] = {
      {u"<select id=s><option value=a>A</option><option value=b>B</option></select>", 0, u"a", u"A"},
      // Without a value the option's text is its value.
      {u"<select id=s><option>A</option></select>", 0, u"A", u"A"},
      {u"<select id=s><option value=a disabled>A</option><option value=b>B</option></select>", 1, u"b", u"B"},
      {u"<select id=s><optgroup label=G disabled><option value=a>A</option></optgroup><option value=b>B</option>"
       u"<option value=c>C</option></select>",
       1, u"b", u"B"},
      {u"<select id=s><optgroup label=G><option value=a>A</option></optgroup></select>", 0, u"a", u"A"},
      {u"<select id=s><option disabled>A</option><option disabled>B</option></select>", -1, u"", u""},
      {u"<select id=s></select>", -1, u"", u""},
      {u"<select id=s size=1><option value=a>A</option><option value=b>B</option></select>", 0, u"A", u"A"},
      {u"<select id=s size=0><option value=a>A</option></select>", 0, u"A", u"A"},
      {u"<select id=s size=2><option value=a>A</option><option value=b>B</option></select>", -1, u"", u""},
      {u"<select id=s multiple><option value=a>A</option></select>", -1, u"", u""},
      {u"<select id=s size=1 multiple><option value=a>A</option></select>", -1, u"", u""},
  };
  for (const TCase& c : cases) {
    for (const bool hosted : {true, false}) {
      SCOPED_TRACE(StringToUTF8(c.Html) + (hosted ? " hosted" : " drawn"));
      Hosted = hosted;
      Lay(c.Html);
      TSelectElement* s = Select(u"s");
      EXPECT_EQ(s->ItemIndex, c.Index);
      EXPECT_EQ(s->DisplayValue(), c.Shown);
      EXPECT_EQ(Selected(s).find('1'), std::string::npos);
      if (!hosted) continue;
      EXPECT_EQ(s->Value(), c.Value);
      if (s->ComboBox) {
        EXPECT_EQ(s->ComboBox->ItemIndex(), c.Index);
      }
      if (s->ListBox) {
        EXPECT_EQ(s->ListBox->ItemIndex(), c.Index);
      }
    }
  }
  // The same when the options come later: new inner HTML, or the first
  // one added to an empty drop-down; a value that no option has still
  // shows nothing, until an option is added.
  Hosted = true;
  Lay(u"<select id=d name=d></select><select id=l size=3></select>");
  TSelectElement* d = Select(u"d");
  d->AddString(u"Red", u"r");
  d->AddString(u"Green", u"g");
  EXPECT_EQ(d->ItemIndex, 0);
  EXPECT_EQ(d->ComboBox->ItemIndex(), 0);
  EXPECT_EQ(doc->GetFormValues()->Text(), u"d=r\n");
  d->SetValue(u"blue");
  EXPECT_EQ(d->ComboBox->ItemIndex(), -1);
  EXPECT_EQ(d->DisplayValue(), u"");
  d->AddString(u"Blue", u"b");
  EXPECT_EQ(d->ItemIndex, 0);
  d->SetInnerHTML(u"<option value=x disabled>X</option><option value=y>Y</option>");
  EXPECT_EQ(d->ComboBox->ItemIndex(), 1);
  EXPECT_EQ(d->Value(), u"y");
  TSelectElement* l = Select(u"l");
  l->AddString(u"Red", u"r");
  EXPECT_EQ(l->ItemIndex, -1);
  EXPECT_EQ(l->ListBox->ItemIndex(), -1);
}

// Options inside "optgroup" children are the select's options as well, in
// document order; a group adds no line of its own.
TEST_F(SelectTest, GroupedOptions) {
  struct TCase {
    const char16_t* Options;
    const char* Items;
    int Index;
    const char16_t* Value;
  } cases[] = {
      {u"<optgroup label=G><option value=a>A</option><option value=b>B</option></optgroup>", "A|B", 0, u"a"},
      {u"<option value=x>X</option><optgroup label=G><option value=a>A</option></optgroup><option value=y>Y</option>",
       "X|A|Y", 0, u"x"},
      {u"<option value=x>X</option><optgroup label=G><option value=a>A</option><option value=b selected>B</option>"
       u"</optgroup><option value=y>Y</option>",
       "X|A|B|Y", 2, u"b"},
      {u"<optgroup label=G><option value=a selected>A</option></optgroup><optgroup label=H><option value=b>B</option>"
       u"</optgroup>",
       "A|B", 0, u"a"},
      {u"<option value=x>X</option><optgroup label=E></optgroup><option value=y selected>Y</option>", "X|Y", 1, u"y"},
      // Other content inside a group is skipped; an option opened inside
      // a <b> closes it, so the parser makes it the group's own.
      {u"<optgroup label=G>text<b><option value=n>nested</option></b><option value=a selected>A</option></optgroup>",
       "nested|A", 1, u"a"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Options));
    Lay(u"<select id=s>" + String(c.Options) + u"</select>");
    TSelectElement* s = Select(u"s");
    EXPECT_EQ(ItemTexts(s), c.Items);
    EXPECT_EQ(s->ItemIndex, c.Index);
    EXPECT_EQ(s->Value(), c.Value);
    ASSERT_NE(s->ComboBox, nullptr);
    EXPECT_EQ(s->ComboBox->Count(), s->Items->Count());
    EXPECT_EQ(s->ComboBox->ItemIndex(), c.Index);
    EXPECT_EQ(s->DisplayValue(), c.Index < 0 ? String() : s->Items->Get(c.Index));
  }
}

// Choosing a grouped option moves "selected" to it, wherever the previous
// choice was, so that the saved document keeps the choice.
TEST_F(SelectTest, ChoosingAGroupedOption) {
  Lay(u"<select id=d name=d><option value=x selected>X</option><optgroup label=G><option value=a>A</option>"
      u"<option value=b>B</option></optgroup></select>"
      u"<select id=m size=4 multiple><optgroup label=G><option value=a>A</option></optgroup><option value=y>Y</option>"
      u"<optgroup label=H><option value=b>B</option></optgroup></select>");
  TSelectElement* d = Select(u"d");
  d->ComboBox->Choose(2);
  EXPECT_EQ(d->Value(), u"b");
  EXPECT_EQ(d->ItemIndex, 2);
  EXPECT_EQ(Selected(d), "001");
  EXPECT_NE(d->OuterHTML().find(u"<optgroup label=\"G\"><option value=\"a\">A</option>"
                                u"<option selected=\"true\" value=\"b\">B</option></optgroup>"),
            String::npos)
      << StringToUTF8(d->OuterHTML());
  // The form's values read and write the grouped choice.
  EXPECT_EQ(doc->GetFormValues()->Text(), u"d=b\n");
  doc->GetFormValues()->SetValue(u"d", u"a");
  EXPECT_EQ(d->ItemIndex, 1);
  EXPECT_EQ(d->ComboBox->ItemIndex(), 1);
  EXPECT_EQ(d->DisplayValue(), u"A");
  d->ComboBox->Choose(0);
  EXPECT_EQ(Selected(d), "100");
  TSelectElement* m = Select(u"m");
  m->ListBox->ClickItem(0);
  m->ListBox->ClickItem(2);
  EXPECT_EQ(m->Value(), u"a,b");
  EXPECT_EQ(Selected(m), "101");
}

// An option taken out of the tree after the list was made is not touched
// when the user chooses; the options still there follow the choice.
TEST_F(SelectTest, ChoosingAfterAnOptionWasRemoved) {
  Lay(u"<select id=d><option value=x>X</option><optgroup id=g label=G><option value=a selected>A</option>"
      u"<option value=b>B</option></optgroup></select>");
  TSelectElement* d = Select(u"d");
  TElement* g = El(u"g");
  g->DeleteChild(g->GetChild(0));
  d->ComboBox->Choose(0);
  EXPECT_EQ(Selected(d), "10");
  d->DeleteChild(d->GetChild(0));
  d->ComboBox->Choose(2);
  EXPECT_EQ(Selected(d), "1");
}

TEST_F(SelectTest, ChoosingMovesSelectedAndFiresChange) {
  Lay(u"<select id=s onchange=c><option value=a>A</option><option value=b selected>B</option></select>");
  TSelectElement* s = Select(u"s");
  s->ComboBox->Choose(0);
  EXPECT_EQ(Selected(s), "10");
  EXPECT_EQ(s->Value(), u"a");
  EXPECT_EQ(adapter.Calls, std::vector<String>{u"run select change c"});
  EXPECT_NE(s->OuterHTML().find(u"<option selected=\"true\" value=\"a\">A</option><option value=\"b\">B</option>"), String::npos) << StringToUTF8(s->OuterHTML());
}

// The choice is kept by position: in a list, and among options without
// values, where the value the select answers matches no option's.
TEST_F(SelectTest, ChoicesWithoutMatchingValuesAreKept) {
  Lay(u"<select id=l size=3><option value=a>A</option><option value=b>B</option></select>"
      u"<select id=n><option>One</option><option>Two</option></select>"
      u"<select id=r><option value=same>1</option><option value=same>2</option></select>");
  TSelectElement* l = Select(u"l");
  l->ListBox->ClickItem(1);
  EXPECT_EQ(l->Value(), u"B");
  EXPECT_EQ(Selected(l), "01");
  TSelectElement* n = Select(u"n");
  n->ComboBox->Choose(1);
  EXPECT_EQ(n->Value(), u"Two");
  EXPECT_EQ(Selected(n), "01");
  TSelectElement* r = Select(u"r");
  r->ComboBox->Choose(1);
  EXPECT_EQ(Selected(r), "01");
}

TEST_F(SelectTest, SetValueAddStringAndInnerHTML) {
  Lay(u"<select id=d><option value=a>A</option><option value=b>B</option></select>"
      u"<select id=l size=2><option value=a>A</option><option value=b>B</option></select>");
  TSelectElement* d = Select(u"d");
  d->SetValue(u"b");
  EXPECT_EQ(d->ItemIndex, 1);
  EXPECT_EQ(d->ComboBox->ItemIndex(), 1);
  d->SetValue(u"none");
  EXPECT_EQ(d->ItemIndex, -1);
  TSelectElement* l = Select(u"l");
  l->SetValue(u"b");
  EXPECT_EQ(l->ItemIndex, 1);
  EXPECT_EQ(l->ListBox->ItemIndex(), -1);

  d->AddString(u"Red", u"r");
  EXPECT_EQ(d->Items->Get(2), u"Red");
  EXPECT_EQ(d->Values->Get(2), u"r");
  EXPECT_EQ(d->ComboBox->Count(), 3);
  TElement* o = d->GetChild(d->Count() - 1);
  EXPECT_EQ(o->Tag(), u"option");
  EXPECT_EQ(o->GetAttribute(u"value"), u"r");
  EXPECT_EQ(o->GetInnerText(), u"Red");
  d->AddString(u"Plain", u"");
  EXPECT_EQ(d->Values->Get(3), u"Plain");

  d->SetInnerHTML(u"<option value=x>Ex</option><option value=y selected>Why</option><option>Zed</option>");
  EXPECT_EQ(d->Items->Count(), 3);
  EXPECT_EQ(d->ComboBox->Count(), 3);
  EXPECT_EQ(d->ComboBox->ItemIndex(), 1);
  EXPECT_EQ(d->DisplayValue(), u"Why");
}

TEST_F(SelectTest, WidthsAndBaseline) {
  Lay(u"<select id=s><option>Bee</option><option>Longer</option></select>"
      u"<select id=w style='width:100px'><option>Bee</option></select>");
  TSelectElement* s = Select(u"s");
  // "Longer": six characters of 8 px.
  EXPECT_EQ(s->MaxItemWidth, 48);
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(s->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(w, 72);
  EXPECT_EQ(h, static_cast<int>(s->Control->Height()) + 2);
  EXPECT_FALSE(ratio);
  THtLineBlock* r = s->FirstRun();
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->Ascent, (r->LogicalHeight - 4) * 0.7f + 2);
  // After an inner HTML change the control takes the natural width.
  s->SetInnerHTML(u"<option>Much longer text</option>");
  EXPECT_EQ(s->Control->Width(), 16 * 8 + 24);
  Select(u"w")->SetInnerHTML(u"<option>Much longer text</option>");
  EXPECT_NE(Select(u"w")->Control->Width(), 16 * 8 + 24);
}

TEST_F(SelectTest, PrintedSelectShowsItsChoiceInAGrayFrame) {
  Lay(u"<select id=s><option>one</option><option selected>two</option></select>"
      u"<select id=b border=0><option selected>bare</option></select>",
      true);
  TSelectElement* s = Select(u"s");
  EXPECT_TRUE(s->FStyle->BorderPresent());
  EXPECT_EQ(s->BorderLeft, 1);
  EXPECT_FALSE(Select(u"b")->FStyle->BorderPresent());
  const TRectF ir = s->InnerRect();
  const std::string log = Drawn({"DrawString"});
  EXPECT_NE(log.find("DrawString \"two\" at=(" + ProbeNum(ir.Left + 1) + "," + ProbeNum(ir.Top + 1) + ")"),
            std::string::npos)
      << log;
  // On screen the overlay shows the choice.
  Lay(u"<select><option selected>two</option></select>");
  EXPECT_EQ(Drawn({"DrawString"}), "");
}

TEST_F(SelectTest, TextAreaMemo) {
  Lay(u"<textarea id=t cols=40 rows=5 style='font-size:16px' onchange=c>Hello\nworld</textarea>"
      u"<textarea id=x cols=wide rows=-2></textarea><textarea id=h style='overflow-y:hidden'></textarea>");
  TTextAreaElement* t = Area(u"t");
  ASSERT_NE(t->Control, nullptr);
  EXPECT_EQ(t->Cols, 40);
  EXPECT_EQ(t->Rows, 5);
  EXPECT_EQ(t->Control->Width(), 320);
  EXPECT_EQ(t->Control->Height(), 80);
  int w = 0, h = 0;
  bool ratio = true;
  ASSERT_TRUE(t->HasIntrinsicSize(w, h, ratio));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 82));
  EXPECT_EQ(t->Control->Text(), u"Hello\nworld");
  EXPECT_EQ(t->Value(), u"Hello\nworld");
  EXPECT_TRUE(t->Control->ShowScrollBars());
  Drawn({});
  t->Control->SetFocus();
  Type(u"!");
  EXPECT_EQ(t->Value(), u"Hello\nworld!");
  EXPECT_EQ(adapter.Calls, std::vector<String>{u"run textarea change c"});
  TTextAreaElement* x = Area(u"x");
  EXPECT_EQ(x->Cols, 0);
  EXPECT_EQ(x->Control->Width(), 200);
  EXPECT_EQ(x->Rows, -2);
  EXPECT_EQ(x->Control->Height(), 0);
  EXPECT_FALSE(Area(u"h")->Control->ShowScrollBars());
  t->SetDisabled(true);
  EXPECT_TRUE(t->Disabled());
}

// Attribute values of any form never crash or hang; sizes stay in range.
TEST_F(SelectTest, BadAttributeValues) {
  String many = u"<select id=big>";
  // Enough options for a cost per option beyond linear to show, not more.
  for (int i = 0; i < 3000; ++i) many += i % 2 ? u"<option>o</option>" : u"<option value=v>o</option>";
  many += u"</select><select id=list size=99999999><option>a</option></select>";
  many += u"<textarea id=t cols=99999999999 rows=2147483647>";
  many.push_back(0);
  many += u"x</textarea>";
  many += u"<input id=i size=-5 maxlength=99999999999 value='a\nb'><input size=1e308>";
  Lay(many);
  EXPECT_EQ(Select(u"big")->Items->Count(), 3000);
  EXPECT_EQ(Select(u"big")->ComboBox->Count(), 3000);
  EXPECT_LE(Select(u"list")->ListBox->Height(), 1000 * 20);
  EXPECT_LE(Area(u"t")->Control->Width(), 100000);
  EXPECT_LE(Area(u"t")->Control->Height(), 100000);
  ASSERT_NE(Input(u"i")->Control, nullptr);
  EXPECT_EQ(ObjectAs<TEdit>(Input(u"i")->Control)->MaxLength(), 0);
  Drawn({});
  EXPECT_FALSE(doc->OuterHTML().empty());
}

}  // namespace
}  // namespace ht::test
