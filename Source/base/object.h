// Root object class with class references, and the object lifetime idiom.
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
//     THtNode* Create(...) const override { return NewObject<T>(...); }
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
//
// Lifetime. A C++ constructor or destructor sees only the class being built
// or torn down: a virtual call made there reaches that class, not the most
// derived one. Two steps run while the object is whole instead:
//
// - AfterConstruction runs once every constructor has finished. NewObject<T>
//   runs it, and every virtual constructor of a metaclass creates through
//   NewObject. Put there what a constructor does through virtual operations
//   (a node creating its style from the virtual ComputedStyleClass); an
//   override calls the inherited AfterConstruction FIRST.
//
// - BeforeDestruction runs before any destructor, started by the one deleting
//   call FreeObject (also behind FreeAndNil, TOwned<T> and every owning list).
//   Put there a class's own destroy steps that use virtual operations or must
//   run while the object is whole: flags other objects read, telling an owner,
//   freeing children that read their parent. An override does its own steps
//   and calls the inherited BeforeDestruction LAST, so a derived class's steps
//   come first, as in a destructor chain. The C++ destructor then only frees
//   plain members.
//
//     class TElement : public TStyledHTMLNode {
//       void AfterConstruction() override {
//         TStyledHTMLNode::AfterConstruction();   // inherited first
//         ...
//       }
//       void BeforeDestruction() override {
//         Flags.Include(efDestroying);            // own steps first
//         ...
//         TStyledHTMLNode::BeforeDestruction();   // inherited last (children)
//       }
//     };
//
// An owner whose parts read its members while they are freed (a document
// and its elements) frees those members in its own step with FreeAndNil
// and marks itself as being destroyed; the parts, freed by the inherited
// step that follows, find nil and the mark, never a destroyed member.
//
// Objects of a class that overrides AfterConstruction are made with
// NewObject<T> or a metaclass (a plain C++ object misses the step); objects
// of a class whose destroy steps matter are freed with FreeObject or held in
// TOwned<T>, never deleted or kept on the stack. Classes without such steps
// may be used as plain C++ objects (a node's own step, freeing its children,
// is repeated by its destructor). Destroy steps do not raise.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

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
  virtual ~TObject();

  // The two lifetime steps (see the top of this file).
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // FreeObject's first step, before BeforeDestruction: raises the assertion
  // failure when freeing the object now would corrupt memory (it is being
  // freed already, or an owner still holds it and would free it again), and
  // otherwise notes that it is being freed. A class that can tell cheaply
  // overrides it; the base cannot tell.
  virtual void BeginFree() {}

  static const TClass* StaticClass() noexcept;
  virtual const TClass* ClassType() const noexcept;

  StringView ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClass* AClass) const { return ClassType()->InheritsFrom(AClass); }
  // The runtime's "is" operator.
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

// Kept pointers. A script holds raw pointers to the objects it is handed and
// may use one after the object was freed (a second variable, an owner that
// freed its parts). Objects handed out are watched: a watched object leaves
// the watch when its destructor ends, so a kept pointer is checked before it
// is followed. An address taken again by a new watched object passes the
// check, which is memory-safe (members are found by the object's own class).
void WatchObject(const TObject* Obj);
// Whether Obj is watched and not destroyed since; nil is not alive.
bool WatchedObjectAlive(const TObject* Obj);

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

// The one deleting call: BeginFree, BeforeDestruction, then the destructors.
// Nil does nothing. In the sanitizer build an object whose memory is freed
// already raises the assertion failure instead of being freed twice; so does
// an object whose BeginFree refuses (it is left as it was). An exception of
// a destroy step is raised once the object is freed.
void FreeObject(TObject* Obj);
// Whether this build catches a second free (the AddressSanitizer build).
bool SecondFreeIsCaught() noexcept;

// Creates a T and runs its AfterConstruction; an exception from the step
// frees the object (with its destroy steps) and propagates.
template <class T, class... A>
T* NewObject(A&&... Args) {
  static_assert(std::is_base_of_v<TObject, T>, "NewObject makes TObject descendants");
  T* obj = new T(std::forward<A>(Args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    FreeObject(obj);
    throw;
  }
  return obj;
}

// Frees the object and clears the pointer first, so the destroy steps never
// reach the object through it.
template <class T>
void FreeAndNil(T*& Obj) {
  T* obj = std::exchange(Obj, nullptr);
  FreeObject(obj);
}

// An owning pointer that frees through FreeObject.
struct TObjectDeleter {
  void operator()(TObject* Obj) const { FreeObject(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// NewObject into an owning pointer.
template <class T, class... A>
TOwned<T> MakeOwned(A&&... Args) {
  return TOwned<T>(NewObject<T>(std::forward<A>(Args)...));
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
