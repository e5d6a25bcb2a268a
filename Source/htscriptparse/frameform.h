// The frame form of a routine: its activations keep their locals in a
// frame of their own on the native stack instead of the routine's one set
// of slots, so a recursive call saves and restores nothing. Internal to the
// script engine.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/variant.h"

namespace ht {

class THtScriptParser;
class TScriptFunc;
class TScriptStatement;
class TAssignStatement;
class TIfStatement;
class TExVariable;

inline constexpr int kFrameSlots = 8;

// One activation: the locals' codes and payloads by slot index. Spill hands
// them to the routine's slots (keeping what the slots held, put back when
// the activation ends) where the general way has to go on.
struct TFrameActivation {
  TScriptFunc* Func;
  int Count;
  bool Spilled = false;
  uint16_t Types[kFrameSlots];
  uint64_t Bits[kFrameSlots];
  TFrameActivation(TScriptFunc* F, int N) : Func(F), Count(N) {}
  ~TFrameActivation();
  TFrameActivation(const TFrameActivation&) = delete;
  TFrameActivation& operator=(const TFrameActivation&) = delete;
  void Spill();

 private:
  alignas(Variant) unsigned char fSaved[kFrameSlots * sizeof(Variant)];
};

// A body of one statement, "if c then v := e1 else w := e2" or "v := e",
// where every variable read or written is a local of the routine, values
// are computed by the quick form and calls are the routine's own (planned
// calls with scalar arguments, one or two and an operation on them).
class TFrameForm {
 public:
  // The form of F's body statement S, or null where it has none (or a
  // statement it needs has not run yet: Later is set then).
  static std::unique_ptr<TFrameForm> Of(TScriptFunc* F, TScriptStatement* S, bool& Later);
  // Runs the body in A; the caller has made sure no debugger has to stop
  // and the engine has not halted.
  void Run(THtScriptParser* P, TFrameActivation& A) const;

  struct TItem {
    uint8_t Kind;  // TQuickItem's kind: a variable's Slot is its index
    uint8_t Operation;
    uint16_t Type;
    int16_t Slot;
    // On a form's first item: 0 a leaf, 1 two leaves and an operation,
    // 2 any other.
    uint8_t Shape;
    uint64_t Bits;
  };
  using TItems = std::vector<TItem>;
  struct TStore {
    TAssignStatement* Statement = nullptr;
    int Target = 0;
    TExVariable* TargetVar = nullptr;
    TItems Value;             // the right side without calls
    std::vector<TItems> Args; // else each call's arguments, in order
  };

 private:
  static std::unique_ptr<TStore> StoreOf(TScriptFunc* F, TScriptStatement* S, bool& Later);
  void RunStore(THtScriptParser* P, TFrameActivation& A, const TStore& S) const;
  TIfStatement* fIf = nullptr;
  TItems fCondition;
  std::unique_ptr<TStore> fThen, fElse;  // fThen alone without fIf
};

}  // namespace ht
