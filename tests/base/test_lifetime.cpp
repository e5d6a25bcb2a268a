// The lifetime steps: AfterConstruction once the object is whole,
// BeforeDestruction before any destructor, both reaching the most derived
// class; the one deleting call and its checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base.h"

namespace ht {
namespace {

std::vector<std::string> Log;

class TPart;
class TPartClass : public TClass {
 public:
  using TClass::TClass;
  virtual TPart* Create(int Size) const = 0;
};
template <class T>
class TPartClassOf : public TPartClass {
 public:
  using TPartClass::TPartClass;
  TPart* Create(int Size) const override { return NewObject<T>(Size); }
};

// Each step names the class a virtual call reaches from it.
class TPart : public TObject {
  HT_CLASS(TPart, TPartClass)
 public:
  explicit TPart(int ASize) : Size(ASize) { Log.push_back("ctor sees " + Kind()); }
  ~TPart() override { Log.push_back("~TPart"); }
  void AfterConstruction() override {
    TObject::AfterConstruction();
    Log.push_back("after sees " + Kind());
  }
  void BeforeDestruction() override {
    Log.push_back("TPart step sees " + Kind());
    TObject::BeforeDestruction();
  }
  virtual std::string Kind() const { return "part"; }
  int Size;
};

class TWheel : public TPart {
  HT_CLASS(TWheel, TPartClass)
 public:
  explicit TWheel(int ASize) : TPart(ASize), Spokes(ASize * 2) {}
  ~TWheel() override { Log.push_back("~TWheel"); }
  void AfterConstruction() override {
    TPart::AfterConstruction();
    if (Size < 0) throw Exception(u"no such wheel");
  }
  void BeforeDestruction() override {
    // Own fields and virtual operations still answer.
    Log.push_back("TWheel step, spokes " + std::to_string(Spokes));
    TPart::BeforeDestruction();
  }
  std::string Kind() const override { return "wheel"; }
  int Spokes;
};

HT_IMPLEMENT_CLASS(TPart, TPartClassOf<TPart>, TObject)
HT_IMPLEMENT_CLASS(TWheel, TPartClassOf<TWheel>, TPart)

using Lines = std::vector<std::string>;

TEST(Lifetime, AfterConstructionReachesTheMostDerivedClass) {
  Log.clear();
  const TPartClass* cls = TWheel::StaticClass();
  TPart* w = cls->Create(3);
  // The C++ constructor reaches the class being built; the step the whole.
  EXPECT_EQ(Log, (Lines{"ctor sees part", "after sees wheel"}));
  FreeObject(w);

  Log.clear();
  TOwned<TWheel> owned = MakeOwned<TWheel>(1);
  EXPECT_EQ(Log, (Lines{"ctor sees part", "after sees wheel"}));
  owned.reset();  // frees through FreeObject: the steps run
  EXPECT_EQ(Log[2], "TWheel step, spokes 2");
}

TEST(Lifetime, FailingAfterConstructionFreesTheObject) {
  Log.clear();
  EXPECT_THROW(TWheel::StaticClass()->Create(-1), Exception);
  // Freed with its destroy steps (LeakSanitizer would see it otherwise).
  EXPECT_EQ(Log, (Lines{"ctor sees part", "after sees wheel", "TWheel step, spokes -2",
                        "TPart step sees wheel", "~TWheel", "~TPart"}));
}

TEST(Lifetime, DestroyStepsRunMostDerivedFirstWhileTheObjectIsWhole) {
  TPart* w = NewObject<TWheel>(4);
  Log.clear();
  FreeObject(w);
  EXPECT_EQ(Log, (Lines{"TWheel step, spokes 8", "TPart step sees wheel", "~TWheel", "~TPart"}));

  Log.clear();
  FreeObject(nullptr);
  EXPECT_TRUE(Log.empty());
}

// Frees Other from its destroy step: FreeAndNil cleared the variable first,
// so the step finds nil and does not free the object a second time.
class TLinked : public TObject {
 public:
  TLinked** Ref = nullptr;
  bool SawNil = false;
  void BeforeDestruction() override {
    SawNil = *Ref == nullptr;
    Log.push_back(SawNil ? "ref cleared" : "ref set");
    FreeObject(*Ref);
    TObject::BeforeDestruction();
  }
};

TEST(Lifetime, FreeAndNilClearsThePointerFirst) {
  TLinked* a = NewObject<TLinked>();
  a->Ref = &a;
  Log.clear();
  FreeAndNil(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(Log, (Lines{"ref cleared"}));
}

class TFailingStep : public TPart {
 public:
  using TPart::TPart;
  void BeforeDestruction() override {
    TPart::BeforeDestruction();
    throw Exception(u"step failed");
  }
};

TEST(Lifetime, ARaisingDestroyStepStillFreesTheObject) {
  TPart* p = NewObject<TFailingStep>(1);
  Log.clear();
  EXPECT_THROW(FreeObject(p), Exception);
  EXPECT_EQ(Log.back(), "~TPart");  // freed (LeakSanitizer would see it otherwise)
}

// Refuses to be freed while Held, as a node still in its parent's list does.
class TGuarded : public TObject {
 public:
  bool Held = true;
  bool Freed = false;
  void BeginFree() override {
    HT_ASSERT(!Held, "test");
  }
  void BeforeDestruction() override { Freed = true; }
};

TEST(Lifetime, BeginFreeRefusesBeforeAnythingIsFreed) {
  TGuarded* g = NewObject<TGuarded>();
  EXPECT_THROW(FreeObject(g), EAssertionFailed);
  EXPECT_FALSE(g->Freed);  // untouched, still usable
  g->Held = false;
  FreeObject(g);
}

TEST(Lifetime, SecondFreeRaisesInTheSanitizerBuild) {
  if (!SecondFreeIsCaught()) GTEST_SKIP() << "caught only where freed memory is poisoned";
  TPart* p = NewObject<TPart>(1);
  FreeObject(p);
  try {
    FreeObject(p);
    FAIL() << "freed twice";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().substr(0, 17), u"Assertion failure");
  }
}

}  // namespace
}  // namespace ht
