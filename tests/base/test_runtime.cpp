// Class references, enumeration name tables, sets, exceptions, streams and
// the pointer list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "base/base.h"

namespace ht {

// Values follow the order of this list, so tcRed is 0, tcGreen 1 and tcBlue 2. The count and name
// lookups tested below depend on that order.
HT_ENUM(TTestColour, uint8_t, tcRed, tcGreen, tcBlue)

namespace {

class TShape;
// Its virtual functions play the part of class functions: they are called on the class object, so
// no shape need exist, and a descendant's class object can override them.
class TShapeClass : public TClass {
 public:
  using TClass::TClass;
  // Returns a new object that the caller owns.
  virtual TShape* Create(int Size) const = 0;
  virtual String Kind() const { return u"shape"; }
};
// Turns the abstract Create into one for a concrete T. T needs a constructor taking an int, which
// is why TSquare inherits its parent's.
template <class T>
class TShapeClassOf : public TShapeClass {
 public:
  using TShapeClass::TShapeClass;
  TShape* Create(int Size) const override { return new T(Size); }
};

class TShape : public TObject {
  // Naming TShapeClass here lets StaticClass() and MetaClass() be used for Create and Kind without
  // a cast.
  HT_CLASS(TShape, TShapeClass)
 public:
  explicit TShape(int S) : Size(S) {}
  int Size;
};
class TSquare : public TShape {
  HT_CLASS(TSquare, TShapeClass)
 public:
  using TShape::TShape;
};
// Deriving through the template keeps Create making a TSquare while only Kind changes.
class TSquareMeta : public TShapeClassOf<TSquare> {
 public:
  using TShapeClassOf::TShapeClassOf;
  String Kind() const override { return u"square"; }
};

HT_IMPLEMENT_CLASS(TShape, TShapeClassOf<TShape>, TObject)
HT_IMPLEMENT_CLASS(TSquare, TSquareMeta, TShape)

TEST(Runtime, ClassReferencesCreateAndAnswerClassFunctions) {
  const TShapeClass* cls = TSquare::StaticClass();
  // The pointer's static type is the shape class object, so the virtual Create alone decides that
  // a TSquare is built.
  std::unique_ptr<TShape> s(cls->Create(7));
  EXPECT_EQ(s->ClassName(), u"TSquare");
  EXPECT_EQ(s->Size, 7);
  EXPECT_EQ(s->MetaClass()->Kind(), u"square");
  EXPECT_EQ(TShape::StaticClass()->Kind(), u"shape");
  EXPECT_TRUE(s->Is<TShape>());
  EXPECT_TRUE(s->InheritsFrom(TObject::StaticClass()));
  std::unique_ptr<TShape> base(TShape::StaticClass()->Create(1));
  EXPECT_FALSE(base->Is<TSquare>());
  EXPECT_EQ(TSquare::StaticClass()->ClassParent(), TShape::StaticClass());
  EXPECT_EQ(ObjectAs<TShape>(s.get()), s.get());
  // A wrong class and a null object both give null; neither raises.
  EXPECT_EQ(ObjectAs<TSquare>(base.get()), nullptr);
  EXPECT_EQ(ObjectAs<TSquare>(static_cast<TObject*>(nullptr)), nullptr);
  TMemoryStream ms;
  EXPECT_EQ(ObjectAs<TFileStream>(&ms), nullptr);
  EXPECT_EQ(ObjectAs<TStream>(&ms), &ms);
}

TEST(Runtime, EnumNamesAndSets) {
  EXPECT_EQ(EnumCount<TTestColour>(), 3);
  EXPECT_EQ(EnumName(tcBlue), u"tcBlue");
  // Lookup by name ignores case, and an unknown name gives -1.
  EXPECT_EQ(EnumNames<TTestColour>().IndexOf(u"TCGREEN"), 1);
  EXPECT_EQ(EnumNames<TTestColour>().IndexOf(u"tcPink"), -1);
  EXPECT_EQ(EnumName(static_cast<TTestColour>(9)), u"");
  TSet<TTestColour> a{tcRed, tcBlue}, b{tcBlue};
  EXPECT_TRUE(b <= a);
  EXPECT_FALSE(a <= b);
  // {tcRed, tcBlue} minus {tcBlue} leaves {tcRed}; the product is the intersection, here tcBlue
  // alone.
  EXPECT_EQ((a - b), TSet<TTestColour>{tcRed});
  EXPECT_EQ((a * b).Count(), 1);
  EXPECT_TRUE((a + TSet<TTestColour>{tcGreen}).Contains(tcGreen));
}

TEST(Runtime, ExceptionsCarryUtf16AndUtf8Messages) {
  try {
    ListIndexError(5);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (5)");
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
  try {
    HT_ASSERT(1 == 2, "htcanvas");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Position 1 means the message starts with this text, so the line number after it can change
    // freely.
    EXPECT_EQ(Pos(u"Assertion failure (htcanvas, line ", e.Message()), 1);
  }
  EXPECT_THROW(OutOfMemoryError(), EOutOfMemory);
}

TEST(Runtime, StreamsReadAndWriteLittleEndian) {
  TMemoryStream m;
  m.WriteUInt16(0x1234);
  m.WriteInt32(-2);
  m.WriteSingle(1.5f);
  m.WriteDouble(-0.25);
  // The 18 bytes are the bare values, with no padding or type marks between them.
  ASSERT_EQ(m.Size(), 2 + 4 + 4 + 8);
  EXPECT_EQ(m.Memory()[0], 0x34);
  EXPECT_EQ(m.Memory()[1], 0x12);
  // Writing left the position at the end, so it must go back before the reads, which follow the
  // order of the writes. They use up all 18 bytes, and one more read raises.
  m.SetPosition(0);
  EXPECT_EQ(m.ReadUInt16(), 0x1234);
  EXPECT_EQ(m.ReadInt32(), -2);
  EXPECT_EQ(m.ReadSingle(), 1.5f);
  EXPECT_EQ(m.ReadDouble(), -0.25);
  EXPECT_THROW(m.ReadUInt8(), EReadError);

  // The process id keeps parallel runs from sharing a file, and the accented letter tests a path
  // beyond ASCII.
  String name = UTF8ToString(::testing::TempDir()) + u"ht_stream_\u00E9_" + IntToStr(getpid()) + u".bin";
  m.SaveToFile(name);
  TMemoryStream back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.Bytes(), m.Bytes());
  std::remove(StringToUTF8(name).c_str());
  // A missing file and a folder (whose size read as the largest offset,
  // which a reader then tried to allocate) cannot be opened.
  const String folder = UTF8ToString(::testing::TempDir());
  for (const String& path : {String(u"/nonexistent/x"), folder}) {
    try {
      TFileStream f(path, fmOpenRead);
      FAIL() << StringToUTF8(path);
    } catch (const EFOpenError& e) {
      EXPECT_EQ(Pos(u"Cannot open file \"" + path + u"\". ", e.Message()), 1);
    }
  }
  EXPECT_THROW(ReadFileBytes(folder), EFOpenError);
}

class TCountingList : public TList {
 public:
  int Added = 0, Deleted = 0, Extracted = 0;
  // Clear has to run here: once this destructor ends, virtual calls no longer reach this class's
  // Notify.
  ~TCountingList() override { Clear(); }

 protected:
  void Notify(void*, TListNotification A) override {
    (A == lnAdded ? Added : A == lnDeleted ? Deleted : Extracted)++;
  }
};

TEST(Runtime, PointerListNotifiesAndGrows) {
  TCountingList l;
  int a, b, c;
  l.Add(&a);
  l.Add(&b);
  l.Add(nullptr);  // nil items are not reported
  l.Insert(0, &c);
  EXPECT_EQ(l.Added, 3);
  EXPECT_EQ(l.Capacity(), 4);
  l.Add(&a);
  EXPECT_EQ(l.Capacity(), 8);
  // The list was c, a, b, nil, a. It is now c, a, nil, a, and the removed item counts as
  // extracted, not deleted.
  EXPECT_EQ(l.Extract(&b), &b);
  EXPECT_EQ(l.Extracted, 1);
  l.Put(0, &b);  // replacement reports the old item deleted
  EXPECT_EQ(l.Deleted, 1);
  EXPECT_THROW(l.Get(10), EListError);
  // Four items remain, so index 6 lies beyond the end.
  EXPECT_THROW(l.Insert(6, &a), EListError);
  l.Clear();
  // One deletion came from Put; clearing b, a, nil, a adds three, as nil is not reported.
  EXPECT_EQ(l.Deleted, 4);
  EXPECT_EQ(l.Count(), 0);
}

}  // namespace
}  // namespace ht
