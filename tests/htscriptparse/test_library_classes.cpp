// The library's runtime classes as scripts use them: string lists, lists,
// bits, collections, components, ini files and the object containers.
#include <gtest/gtest.h>

#include "scripttest.h"

using namespace ht;
using namespace ht::test;

TEST(LibraryClasses, ForInOverListsAndStringLists) {
  // "index i" counts from 0 alongside the elements. The second loop also receives the nil entry,
  // hence the test for nil, and only L adds its three items to n.
  TProgram p(
      u"L := TStringList.Create; L.Add('a'); L.Add('b'); L.Add('c');\n"
      u"r := ''; for s in L index i do r := r + s + IntToStr(i) + ';';\n"
      u"T := TList.Create; T.Add(L); T.Add(nil); n := 0;\n"
      u"for o in T do if o <> nil then n := n + o.Count;");
  p.Run();
  EXPECT_EQ(p.Text(u"r"), u"a0;b1;c2;");
  EXPECT_EQ(p.Int(u"n"), 3);
  // A TStrings that is no string list cannot be enumerated; the body never
  // runs.
  TProgram q(u"Plain := TStrings.Create; n := 0; try for s in Plain do n := n + 1; except on E: Exception do m := E.Message end;");
  q.Run();
  EXPECT_EQ(q.Int(u"n"), 0);
  EXPECT_EQ(FirstLine(q.Text(u"m")), u"Invalid class typecast");
  // Creating a plain TStrings succeeds, as the program above shows; the error comes from Add.
  EXPECT_EQ(FirstLine(RunError(u"S := TStrings.Create; S.Add('x')")), u"Abstract Error");
}

TEST(LibraryClasses, StringListMembers) {
  // Sorting "b, x y, a" gives "a, b, x y", so b is at index 1. Sorted is switched off before
  // Insert, since a sorted list does not accept an insert at a chosen position. With k=v in front
  // and its value changed to w, the exchange brings a to index 0, and deleting it leaves k=w, b, x
  // y. Duplicates are checked only while the list is sorted, so both properties are set before the
  // second Add('o').
  TProgram p(
      u"L := TStringList.Create;\n"
      u"L.CommaText := 'b,\"x y\",a';  c := L.Count; first := L[0]; second := L.Strings[1];\n"
      u"L.Sorted := True; sorted := L.CommaText; ix := L.IndexOf('b');\n"
      u"L.Sorted := False; L.Insert(0, 'k=v'); v := L.Values['k']; nm := L.Names[0]; L.Values['k'] := 'w';\n"
      u"L.Exchange(0, 1); ex := L[0]; L.Delete(0); t := L.Text;\n"
      u"L.Delimiter := ';'; L.DelimitedText := '1;2'; dt := L.Count; L.Clear; empty := L.Count;\n"
      u"L.AddObject('o', L); o := L.Objects[0] = L; L.Duplicates := 2; L.Sorted := True;\n"
      u"try L.Add('o') except on E: Exception do dup := E.Message end;");
  p.Run();
  EXPECT_EQ(p.Int(u"c"), 3);
  EXPECT_EQ(p.Text(u"first"), u"b");
  EXPECT_EQ(p.Text(u"second"), u"x y");
  EXPECT_EQ(p.Text(u"sorted"), u"a,b,\"x y\"");
  EXPECT_EQ(p.Int(u"ix"), 1);
  EXPECT_EQ(p.Text(u"v"), u"v");
  EXPECT_EQ(p.Text(u"nm"), u"k");
  EXPECT_EQ(p.Text(u"ex"), u"a");
  // Every line of Text ends in a single \n, the last one included.
  EXPECT_EQ(p.Text(u"t"), u"k=w\nb\nx y\n");
  EXPECT_EQ(p.Int(u"dt"), 2);
  EXPECT_EQ(p.Int(u"empty"), 0);
  EXPECT_TRUE(p.Get(u"o").AsBoolean());
  EXPECT_EQ(p.Text(u"dup"), u"String list does not allow duplicates");
}

TEST(LibraryClasses, ListsBitsAndCollections) {
  // Pack drops the nil and leaves A, B. Exchange makes that B, A, and Move(0, 1) turns it back
  // into A, B, so B is at index 1; removing A leaves one entry, which Extract returns while
  // emptying the list. Setting bit 5 grows the set to size 6, with bit 0 the first clear one. In
  // the collection, Insert(0) pushes Item from index 0 to index 1, and there are three items
  // before the delete and the clear.
  TProgram p(
      u"A := TStringList.Create; B := TStringList.Create; L := TList.Create;\n"
      u"L.Add(A); L.Add(nil); L.Add(B); L.Pack; c := L.Count; f := L.First = A; la := L.Last = B;\n"
      u"L.Exchange(0, 1); swapped := L[0] = B; L.Move(0, 1); m := L.IndexOf(B); L.Remove(A); r := L.Count;\n"
      u"Got := L.Extract(B); ex := (Got = B) and (L.Count = 0);\n"
      u"Bits := TBits.Create; Bits[5] := True; sz := Bits.Size; ob := Bits.OpenBit; b5 := Bits[5]; b9 := Bits[9];\n"
      u"Coll := TCollection.Create(nil); Item := Coll.Add; Coll.Add; Coll.Insert(0); cc := Coll.Count; idx := Coll.Items[1] = Item;"
      u"Coll.Delete(0); Coll.Clear; cz := Coll.Count;");
  p.Run();
  EXPECT_EQ(p.Int(u"c"), 2);
  EXPECT_TRUE(p.Get(u"f").AsBoolean());
  EXPECT_TRUE(p.Get(u"la").AsBoolean());
  EXPECT_TRUE(p.Get(u"swapped").AsBoolean());
  EXPECT_EQ(p.Int(u"m"), 1);
  EXPECT_EQ(p.Int(u"r"), 1);
  EXPECT_TRUE(p.Get(u"ex").AsBoolean());
  EXPECT_EQ(p.Int(u"sz"), 6);
  EXPECT_EQ(p.Int(u"ob"), 0);
  EXPECT_TRUE(p.Get(u"b5").AsBoolean());
  EXPECT_FALSE(p.Get(u"b9").AsBoolean());  // past the end reads as clear
  EXPECT_EQ(p.Int(u"cc"), 3);
  EXPECT_TRUE(p.Get(u"idx").AsBoolean());
  EXPECT_EQ(p.Int(u"cz"), 0);
  // Each script fails in its last statement: an index into an empty list, a negative bit, a size
  // beyond what is accepted, and an item class that is not a collection item.
  struct {
    const char16_t* Text;
    const char16_t* Message;
  } errors[] = {
      {u"L := TList.Create; L.Delete(0)", u"List index out of bounds (0)"},
      {u"B := TBits.Create; B[-1] := True", u"Bits index out of range"},
      {u"B := TBits.Create; B.Size := 2000000000", u"Bits index out of range"},
      {u"C := TCollection.Create(TStringList)", u"Invalid class typecast"},
  };
  for (const auto& e : errors) EXPECT_EQ(FirstLine(RunError(e.Text)), e.Message) << StringToUTF8(e.Text);
}

TEST(LibraryClasses, ComponentsBelongToTheirOwner) {
  // FindComponent ignores case, so 'ALPHA' finds Alpha and its Tag of 7. Freeing B takes it off
  // the owner's list, which drops from two to one. The clash of names is raised when Name is
  // assigned, after B2 has already been created with O as its owner.
  TProgram p(
      u"O := TComponent.Create(nil); O.Name := 'Root';\n"
      u"A := TComponent.Create(O); A.Name := 'Alpha'; A.Tag := 7; B := TComponent.Create(O);\n"
      u"n := O.ComponentCount; f := O.FindComponent('ALPHA').Tag; own := A.Owner = O; second := O.Components[1] = B;\n"
      u"B.Free; after := O.ComponentCount;\n"
      u"try B2 := TComponent.Create(O); B2.Name := 'Alpha' except on E: Exception do dup := E.Message end;");
  // The owner frees the owned ones; the engine frees only the owner.
  p.Run();
  EXPECT_EQ(p.Int(u"n"), 2);
  EXPECT_EQ(p.Int(u"f"), 7);
  EXPECT_TRUE(p.Get(u"own").AsBoolean());
  EXPECT_TRUE(p.Get(u"second").AsBoolean());
  EXPECT_EQ(p.Int(u"after"), 1);
  EXPECT_EQ(p.Text(u"dup"), u"A component named Alpha already exists");
}

TEST(LibraryClasses, ObjectListStackAndQueue) {
  // The list owns its objects by default. Extract hands A back alive, while Delete(0) then removes
  // the other entry, so the count reaches 0 and A can still be used below. The stack returns L
  // before A: Peek leaves L in place, the first Pop removes it, the second removes A, and a Pop on
  // the empty stack gives nil. The queue returns A first, leaving one entry.
  TProgram p(
      u"L := TObjectList.Create; A := TStringList.Create; L.Add(A); L.Add(TStringList.Create);\n"
      u"c := L.Count; own := L.OwnsObjects; i := L.IndexOf(A); X := L.Extract(A); L.Delete(0); e := L.Count;\n"
      u"S := TObjectStack.Create; S.Push(A); S.Push(L); top := S.Peek = L; p1 := S.Pop = L; al := S.AtLeast(1); S.Pop; none := S.Pop = nil;\n"
      u"Q := TObjectQueue.Create; Q.Push(A); Q.Push(L); q1 := Q.Pop = A; qc := Q.Count;");
  p.Run();
  EXPECT_EQ(p.Int(u"c"), 2);
  EXPECT_TRUE(p.Get(u"own").AsBoolean());
  EXPECT_EQ(p.Int(u"i"), 0);
  EXPECT_EQ(p.Int(u"e"), 0);
  EXPECT_TRUE(p.Get(u"top").AsBoolean());
  EXPECT_TRUE(p.Get(u"p1").AsBoolean());
  EXPECT_TRUE(p.Get(u"al").AsBoolean());
  EXPECT_TRUE(p.Get(u"none").AsBoolean());
  EXPECT_TRUE(p.Get(u"q1").AsBoolean());
  EXPECT_EQ(p.Int(u"qc"), 1);
  // An owning list takes its objects over from the engine and hands back
  // what is extracted, so nothing is freed twice or leaks.
  TProgram own(
      u"L := TObjectList.Create; A := TStringList.Create; L.Add(A);\n"
      u"try L.Add(A) except on E: Exception do twice := E.Message end;\n"
      u"N := TObjectList.Create; try N.Add(L.Extract(A)); N.Add(A) except on E: Exception do again := E.Message end;\n"
      u"N.Extract(A); K := TObjectList.Create; K.OwnsObjects := False; K.Add(A); K.Add(TStringList.Create); K.OwnsObjects := True;\n"
      u"K.Extract(A); K.OwnsObjects := False; K.Items[0] := A; c := K.Count;");
  // L refuses A a second time because it already owns it. N may take A once L has extracted it,
  // but not twice. K gathers A and a new list without owning them and takes both over when
  // OwnsObjects becomes True. Extracting A and switching ownership off again releases both, so
  // storing A over the remaining entry frees nothing and the count stays 1.
  own.Run();
  EXPECT_EQ(own.Text(u"twice"), u"Invalid pointer operation");
  EXPECT_EQ(own.Text(u"again"), u"Invalid pointer operation");
  EXPECT_EQ(own.Int(u"c"), 1);
  // An object an owning list holds cannot be freed by the script: the list
  // would free it again.
  EXPECT_EQ(FirstLine(RunError(u"O := TObjectList.Create; A := TStringList.Create; O.Add(A); A.Free")),
            u"Object TStringList cannot be freed");
  // Once extracted, A belongs to the script again and its Free is accepted.
  TProgram freed(u"O := TObjectList.Create; A := TStringList.Create; O.Add(A); O.Extract(A); A.Free; c := O.Count");
  freed.Run();
  EXPECT_EQ(freed.Int(u"c"), 0);
}

// A script may keep a second pointer to an object that was freed, by the
// script or by the object's owner. Following it is an error of the script,
// never a read of freed memory; merely holding or comparing it is allowed.
TEST(LibraryClasses, KeptPointersToFreedObjects) {
  // The rows reach the dead object in different ways: property, method, Free, FreeAndNil, "is",
  // handing it to an owning list, for-in and a class cast. FreeAndNil(A) clears only the variable
  // A, so B still points to the old object. In the last two rows the script never frees A itself;
  // freeing its owner O does, and both reading and writing Tag must then fail.
  const struct {
    const char16_t* Text;
  } cases[] = {
      {u"A := TStringList.Create; B := A; A.Free; n := B.Count"},
      {u"A := TStringList.Create; B := A; A.Free; B.Add('x')"},
      {u"A := TStringList.Create; B := A; FreeAndNil(A); B.Free"},
      {u"A := TStringList.Create; B := A; A.Free; FreeAndNil(B)"},
      {u"A := TStringList.Create; B := A; A.Free; ok := B is TStringList"},
      {u"A := TStringList.Create; B := A; A.Free; O := TObjectList.Create; O.Add(B)"},
      {u"A := TStringList.Create; B := A; A.Free; for s in B do n := 1"},
      {u"A := TStringList.Create; B := A; A.Free; C := TStringList(B); n := C.Count"},
      {u"O := TComponent.Create(nil); A := TComponent.Create(O); O.Free; t := A.Tag"},
      {u"O := TComponent.Create(nil); A := TComponent.Create(O); O.Free; A.Tag := 3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstLine(RunError(c.Text)), u"Object has been freed") << StringToUTF8(c.Text);
  // Copying the stale pointer and comparing the two copies does not follow it, so the script ends
  // without an error.
  TProgram keep(u"A := TStringList.Create; B := A; A.Free; C := B; same := C = B");
  keep.Run();
  EXPECT_TRUE(keep.Get(u"same").AsBoolean());
}

TEST(LibraryClasses, IniFileRoundTripAndStringFiles) {
  // The directory is named after the running test, which keeps its files apart from those of other
  // tests.
  TTempDir dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  const String ini = dir.Name("a.ini");
  // The section Gone and the key Tmp are written only to be removed again, so the reading program
  // can check that neither is left.
  TProgram w(u"F := TIniFile.Create('" + ini +
             u"'); F.WriteString('Main', 'Name', 'Ann'); F.WriteInteger('Main', 'Age', 42);"
             u"F.WriteBool('Opt', 'On', True); F.WriteFloat('Opt', 'Ratio', 1.5); F.WriteString('Gone', 'x', 'y');"
             u"F.EraseSection('Gone'); F.WriteString('Main', 'Tmp', '1'); F.DeleteKey('Main', 'Tmp');");
  w.Run();
  // A second program opens the file through its own TIniFile, so the values have to come from the
  // file and not from the writer's object. Section and key names are matched without regard to
  // case, and 'Ann' is not a number, so reading Name as an integer gives the default of -1. L is
  // reused for three reads, each of which replaces its contents.
  TProgram r(u"F := TIniFile.Create('" + ini +
             u"'); n := F.ReadString('main', 'NAME', '?'); a := F.ReadInteger('Main', 'Age', 0);"
             u"b := F.ReadBool('Opt', 'On', False); x := F.ReadFloat('Opt', 'Ratio', 0); d := F.ReadInteger('Main', 'Name', -1);"
             u"L := TStringList.Create; F.ReadSections(L); secs := L.CommaText; F.ReadSection('Main', L); keys := L.CommaText;"
             u"F.ReadSectionValues('Opt', L); vals := L.CommaText; se := F.SectionExists('Gone'); ve := F.ValueExists('Main', 'Tmp');"
             u"fn := F.FileName;");
  r.Run();
  EXPECT_EQ(r.Text(u"n"), u"Ann");
  EXPECT_EQ(r.Int(u"a"), 42);
  EXPECT_TRUE(r.Get(u"b").AsBoolean());
  EXPECT_EQ(r.Get(u"x").AsDouble(), 1.5);
  EXPECT_EQ(r.Int(u"d"), -1);
  EXPECT_EQ(r.Text(u"secs"), u"Main,Opt");
  EXPECT_EQ(r.Text(u"keys"), u"Name,Age");
  // Booleans are stored as 1, so the True written to On shows up as On=1.
  EXPECT_EQ(r.Text(u"vals"), u"On=1,Ratio=1.5");
  EXPECT_FALSE(r.Get(u"se").AsBoolean());
  EXPECT_FALSE(r.Get(u"ve").AsBoolean());
  EXPECT_EQ(r.Text(u"fn"), ini);
  const String txt = dir.Name("l.txt");
  // The accented letter is there to show that saving and loading agree on the encoding; plain
  // ASCII would not reveal a mismatch.
  TProgram s(u"L := TStringList.Create; L.Add('\u00e9'); L.Add('z'); L.SaveToFile('" + txt +
             u"'); M := TStringList.Create; M.LoadFromFile('" + txt + u"'); t := M.Text;");
  s.Run();
  EXPECT_EQ(s.Text(u"t"), u"\u00e9\nz\n");
  // A missing file is an error that names the path and the system's reason; the list is not just
  // left empty.
  EXPECT_EQ(FirstLine(RunError(u"L := TStringList.Create; L.LoadFromFile('" + dir.Name("none.txt") + u"')")),
            u"Cannot open file \"" + dir.Name("none.txt") + u"\". No such file or directory");
}
