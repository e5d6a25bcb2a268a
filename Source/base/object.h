// Root object class with class references.
//
// A class reference ("class of X") is a pointer to a metaclass object: one
// immutable instance per class, made on first use. Virtual constructors and
// class functions are virtual functions of the metaclass, so a hierarchy that
// needs them declares its own metaclass deriving from TClass:
//
//   class THtNodeClass : public TClass {         // the "class of THtNode"
//    public:
//     using TClass::TClass;
//     virtual THtNode* Create(...) const = 0;    // virtual constructor
//   };
//   template <class T> class THtNodeClassOf : public THtNodeClass {
//    public:
//     using THtNodeClass::THtNodeClass;
//     THtNode* Create(...) const override { return new T(...); }
//   };
//
//   class THtNode : public TObject {
//     HT_CLASS(THtNode, THtNodeClass)
//   };
//   HT_IMPLEMENT_CLASS(THtNode, THtNodeClassOf<THtNode>, TObject)   // in a .cpp
//
// A class function overridden by a subclass (a canvas class's BrushClass)
// is an override in that subclass's own metaclass, named in its
// HT_IMPLEMENT_CLASS line.
#pragma once

#include "base/ustring.h"

namespace ht {

class TClass {
 public:
  TClass(const char16_t* Name, const TClass* Parent) : FName(Name), FParent(Parent) {}
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;
  virtual ~TClass() = default;

  StringView ClassName() const { return FName; }
  const TClass* ClassParent() const { return FParent; }
  bool InheritsFrom(const TClass* AClass) const {
    for (const TClass* c = this; c; c = c->FParent)
      if (c == AClass) return true;
    return false;
  }

 private:
  const char16_t* FName;
  const TClass* FParent;
};

class TObject {
 public:
  virtual ~TObject() = default;

  static const TClass* StaticClass() noexcept;
  virtual const TClass* ClassType() const noexcept;

  StringView ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClass* AClass) const { return ClassType()->InheritsFrom(AClass); }
  // The runtime's "is" operator.
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

// The runtime's "as" without its error: Obj as a T, or nil when Obj is nil or
// no T. T must declare its own class reference (HT_CLASS), or every
// descendant of its nearest declaring ancestor would pass.
template <class T>
T* ObjectAs(TObject* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClass()) ? static_cast<T*>(Obj) : nullptr;
}
template <class T>
const T* ObjectAs(const TObject* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClass()) ? static_cast<const T*>(Obj) : nullptr;
}

// Declares the class reference of Self inside its class body; Meta is the
// metaclass type that StaticClass() answers.
#define HT_CLASS(Self, Meta)                                      \
 public:                                                          \
  static const Meta* StaticClass() noexcept;                      \
  const ::ht::TClass* ClassType() const noexcept override;        \
  const Meta* MetaClass() const noexcept {                        \
    return static_cast<const Meta*>(ClassType());                 \
  }                                                               \
                                                                  \
 private:

// Defines what HT_CLASS declared; MetaImpl is the concrete metaclass (with the
// virtual constructors and class functions of Self), Parent the base class.
#define HT_IMPLEMENT_CLASS(Self, MetaImpl, Parent)                           \
  auto Self::StaticClass() noexcept -> decltype(Self::StaticClass()) {      \
    static const MetaImpl meta(u"" #Self, Parent::StaticClass());           \
    return &meta;                                                           \
  }                                                                         \
  const ::ht::TClass* Self::ClassType() const noexcept { return StaticClass(); }

// For classes that need a class reference but no virtual constructor.
#define HT_SIMPLE_CLASS(Self) HT_CLASS(Self, ::ht::TClass)
#define HT_IMPLEMENT_SIMPLE_CLASS(Self, Parent) HT_IMPLEMENT_CLASS(Self, ::ht::TClass, Parent)

}  // namespace ht
