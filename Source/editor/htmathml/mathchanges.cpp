/*
 * Keeps the edits of an equation as a list of reversible steps and replays it backwards or
 * forwards through one shared routine. A single flag says whether the whole run is in force, and
 * it decides both whether Undo or Redo has work to do and which detached nodes the run must free.
 */
#include "editor/htmathml/mathchanges.h"

#include "editor/htmathml/mathdocument.h"
#include "htmlpars/nodelist.h"

namespace ht {

TMathChanges& TMathChanges::operator=(TMathChanges&& Other) noexcept {
  if (this == &Other) return *this;
  // Must come before the members are replaced, because Owns judges the old nodes by the old
  // FApplied.
  Clear();
  FItems = std::move(Other.FItems);
  FApplied = Other.FApplied;
  Other.FItems.clear();
  Other.FApplied = true;
  return *this;
}

bool TMathChanges::Owns(const TMathChange& C) const {
  switch (C.Kind) {
    case TMathChange::mcInsert: return !FApplied;
    case TMathChange::mcRemove: return FApplied;
    case TMathChange::mcDocument: return true;
    default: return false;
  }
}

void TMathChanges::Clear() {
  for (TMathChange& c : FItems)
    if (c.Node && Owns(c)) FreeObject(c.Node);
  FItems.clear();
  FApplied = true;
}

void TMathChanges::Add(TMathChange Change) { FItems.push_back(std::move(Change)); }

void TMathChanges::Append(TMathChanges& Later) {
  if (FItems.empty()) {
    *this = std::move(Later);
    return;
  }
  for (TMathChange& c : Later.FItems) FItems.push_back(std::move(c));
  Later.FItems.clear();
}

void TMathChanges::Apply(TMathChange& C, bool Forward, TMathDocument*& Doc) {
  switch (C.Kind) {
    case TMathChange::mcText:
      // The swap serves both directions: with "x" in the node and "y" in Text, undo leaves "y" in
      // the node and keeps "x" for redo.
      std::swap(C.Node->FContent, C.Text);
      if (TMathElement* e = AsMath(C.Node)) e->LayoutChanged();
      break;
    case TMathChange::mcInsert:
    case TMathChange::mcRemove: {
      auto* node = static_cast<THtXMLNode*>(C.Node);
      // Redoing an insertion and undoing a removal both put the node in; the other two cases take
      // it out.
      if (Forward == (C.Kind == TMathChange::mcInsert)) {
        C.Parent->InsertNode(C.Index, node);
        // What it measured before it left may not hold where it comes back.
        if (TMathElement* e = AsMath(node)) e->LayoutChangedAll();
      } else {
        C.Parent->Extract(node);
        if (C.NewList && C.Parent->Count() == 0) {
          delete C.Parent->FNodes;
          C.Parent->FNodes = nullptr;
        }
      }
      if (TMathElement* p = AsMath(C.Parent)) p->LayoutChanged();
      break;
    }
    case TMathChange::mcDocument: {
      TMathDocument* other = C.Node ? static_cast<TMathDocument*>(C.Node) : nullptr;
      C.Node = Doc;
      Doc = other;
      // The equation coming back measures anew with the current surface.
      if (Doc) Doc->LayoutChangedAll();
      break;
    }
  }
}

void TMathChanges::Undo(TMathDocument*& Doc) {
  if (!FApplied) return;
  // Last first, so that each Index fits the child list again. If A and then B were removed at
  // index 0, B returns at 0 and A then goes in before it.
  for (auto c = FItems.rbegin(); c != FItems.rend(); ++c) Apply(*c, false, Doc);
  FApplied = false;
}

void TMathChanges::Redo(TMathDocument*& Doc) {
  if (FApplied) return;
  for (TMathChange& c : FItems) Apply(c, true, Doc);
  FApplied = true;
}

}  // namespace ht
