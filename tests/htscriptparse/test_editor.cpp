// Editor support: the expression, routine, completion lists and parameter
// hint at a caret position of a parsed script.
#include <gtest/gtest.h>

#include "htscriptparse/scriptclass.h"
#include "scripttest.h"

namespace ht {
namespace {

struct TEdited : test::TProgram {
  explicit TEdited(const String& Text) : TProgram(Text, true), Source(Text) { P->Parse(); }
  // The 1-based position of the first character of the Nth (from 0)
  // occurrence of What.
  int At(const String& What, int N = 0) const {
    size_t p = Source.find(What);
    while (N-- > 0) p = Source.find(What, p + 1);
    EXPECT_NE(p, String::npos) << StringToUTF8(What);
    return static_cast<int>(p) + 1;
  }
  std::vector<String> Completion(int Pos, const String& Filter = String()) {
    std::vector<String> l;
    P->GetCompletionAt(P->MainUnit, Pos, l, Filter);
    return l;
  }
  String Source;
};

bool Has(const std::vector<String>& L, const String& Line) {
  for (const String& s : L)
    if (s == Line) return true;
  return false;
}

TEST(EditorSupport, HintAndRoutineAtTheCaret) {
  TEdited e(u"function F(a: integer): integer; var k: integer; begin result := a + k end;\nx := F(y)");
  EXPECT_EQ(e.P->GetFunctionHintAt(e.P->MainUnit, e.At(u"y)")), u"function F(a: integer): integer;");
  EXPECT_EQ(e.P->GetFunctionHintAt(e.P->MainUnit, e.At(u"x :=")), u"");
  TScriptFunc* f = nullptr;
  EXPECT_TRUE(e.P->GetFunctionAt(e.P->MainUnit, e.At(u"result"), f));
  EXPECT_EQ(f, e.P->FindProc(u"F"));
  EXPECT_FALSE(e.P->GetFunctionAt(e.P->MainUnit, e.At(u"x :="), f));
  EXPECT_EQ(f, nullptr);
  TScriptExpression* ex = nullptr;
  int item = -1;
  EXPECT_TRUE(e.P->GetExpressionAt(e.P->MainUnit, e.At(u"k end"), ex, item));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->FItems[static_cast<size_t>(item)].ItemType, xtVar);
  // Inside the body the routine's locals come first.
  const std::vector<String> inside = e.Completion(e.At(u"result"));
  ASSERT_GE(inside.size(), 3u);
  EXPECT_EQ(inside[0].substr(0, 6), u"var a:");
  EXPECT_TRUE(Has(inside, u"var k: Integer"));
  // Positions past the text find nothing.
  EXPECT_FALSE(e.P->GetExpressionAt(e.P->MainUnit, 100000, ex, item));
  EXPECT_EQ(e.P->GetFunctionHintAt(e.P->MainUnit, -5), u"");
}

TEST(EditorSupport, CompletionOutsideBodies) {
  TEdited e(u"procedure PrintAll; begin end; procedure printone; begin end; procedure Other; begin end;\n"
            u"var total: integer; x := 1");
  e.P->RegisterHelperClass(u"TList<Integer>", nullptr);
  // On the heading of a routine: no expression, so variables, routines and
  // classes only.
  const std::vector<String> all = e.Completion(e.At(u"PrintAll"));
  EXPECT_TRUE(Has(all, u"var total: Integer"));
  EXPECT_TRUE(Has(all, u"procedure PrintAll;"));
  EXPECT_TRUE(Has(all, u"procedure Other;"));
  for (const String& s : all) {
    const bool known = s.starts_with(u"var ") || s.starts_with(u"class ") || s.starts_with(u"procedure ") ||
                       s.starts_with(u"function ") || s.starts_with(u"constructor ");
    EXPECT_TRUE(known) << StringToUTF8(s);
    EXPECT_EQ(s.find(u'>'), String::npos) << StringToUTF8(s);
  }
  // The filter keeps routines and classes by name, whatever their case,
  // and leaves the variables.
  const std::vector<String> pr = e.Completion(e.At(u"PrintAll"), u"pr");
  EXPECT_TRUE(Has(pr, u"procedure PrintAll;"));
  EXPECT_TRUE(Has(pr, u"procedure printone;"));
  EXPECT_FALSE(Has(pr, u"procedure Other;"));
  EXPECT_TRUE(Has(pr, u"var total: Integer"));
  // GetTokenAt fills nothing.
  TScriptToken t;
  t.Name = u"kept";
  e.P->GetTokenAt(e.P->MainUnit, e.At(u"x :="), t);
  EXPECT_EQ(t.Name, u"kept");
}

TEST(EditorSupport, MembersOfANamedClass) {
  TEdited e(u"o := TObject.Create");
  std::vector<String> l;
  e.P->GetCompletionAt(e.P->MainUnit, e.At(u"Create"), l, String());
  std::vector<String> expected;
  e.P->FindScriptClass(u"TObject")->GetDeclarations(expected, true, String());
  EXPECT_EQ(l, expected);
}

}  // namespace
}  // namespace ht
