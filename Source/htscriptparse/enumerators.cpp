/*
 * Lets a script's for ... in loop walk string lists, object lists and HTML nodes by index. The
 * inherited Next moves fIndex and GetCurrent reads the item there, so Next must have returned true
 * first.
 */
#include "htscriptparse/enumerators.h"

#include "base/exceptions.h"
#include "base/list.h"
#include "htmlpars/node.h"
#include "htmlpars/nodelist.h"
#include "htscriptparse/scriptvalues.h"
#include "htutils/faststringlist.h"

namespace ht {

// The per-class metaclass overrides Create to build its own enumerator; the abstract base keeps
// the Create that returns null.
HT_IMPLEMENT_CLASS(THtScriptEnumerator, THtScriptEnumeratorClass, TObject)
HT_IMPLEMENT_CLASS(TStringListEnumerator, THtScriptEnumeratorClassOf<TStringListEnumerator>, THtScriptEnumerator)
HT_IMPLEMENT_CLASS(TListEnumerator, THtScriptEnumeratorClassOf<TListEnumerator>, THtScriptEnumerator)
HT_IMPLEMENT_CLASS(TNodesEnumerator, THtScriptEnumeratorClassOf<TNodesEnumerator>, THtScriptEnumerator)
HT_IMPLEMENT_CLASS(TNodeListEnumerator, THtScriptEnumeratorClassOf<TNodeListEnumerator>, THtScriptEnumerator)

THtScriptEnumerator* THtScriptEnumeratorClass::Create(TObject*) const { return nullptr; }

namespace {

// Runs while the base is being initialized, so a wrong type throws before any enumerator exists.
template <class T>
T* CastOrRaise(TObject* O) {
  T* t = ObjectAs<T>(O);
  if (!t) throw EInvalidCast(SInvalidCast);
  return t;
}

}  // namespace

TStringListEnumerator::TStringListEnumerator(TObject* Instance) : TIndexedEnumerator(CastOrRaise<TStringList>(Instance)) {}
// fIndex starts at -1: with two items Next gives 0, 1, then false at 2.
void TStringListEnumerator::GetCurrent(Variant& Value) { Value = Variant(fList->Get(fIndex)); }

TListEnumerator::TListEnumerator(TObject* Instance) : TIndexedEnumerator(CastOrRaise<TList>(Instance)) {}
// Items must be TObject instances, as the cast checks nothing.
void TListEnumerator::GetCurrent(Variant& Value) { Value = ObjectToVar(static_cast<TObject*>(fList->Get(fIndex))); }

// The registration attaches these two only to their own classes.
TNodesEnumerator::TNodesEnumerator(TObject* Instance) : TIndexedEnumerator(static_cast<THtNode*>(Instance)) {}
// GetNodes() needs no null test after Next: a node without a child list counts 0.
void TNodesEnumerator::GetCurrent(Variant& Value) { Value = ObjectToVar(fList->GetNodes()->GetNode(fIndex)); }

TNodeListEnumerator::TNodeListEnumerator(TObject* Instance) : TIndexedEnumerator(static_cast<THtNodeList*>(Instance)) {}
void TNodeListEnumerator::GetCurrent(Variant& Value) { Value = ObjectToVar(fList->GetNode(fIndex)); }

}  // namespace ht
