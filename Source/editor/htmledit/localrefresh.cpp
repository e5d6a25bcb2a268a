// The refresh after a command that changed one block: its content, its
// attributes or its tag (a character style, an alignment, a heading, an
// indent, an undo of any of them). The block and what it holds are styled
// again and the block laid out in place, what follows moved, instead of a
// style pass and a layout of the whole document.
#include "editor/htmledit/localrefresh.h"

#include "editor/htmledit/editor.h"
#include "editor/htmledit/editpredicates.h"
#include "htmlcss/builtinsheets.h"
#include "htmlcss/stylesheet.h"
#include "htmldraw/dom/document.h"
#include "htmldraw/layout/inline/linetypes.h"

#include <utility>

namespace ht {

namespace {

// Whether some rule of the built-in sheet or the page's looks at a sibling
// of one of Tags (or at siblings whatever their tag): a block that changed
// its tag or its attributes may then change its siblings' styles.
bool RulesReadSiblings(const THtDocument* Doc, const std::vector<StringView>& Tags) {
  for (const TCSSStyleSheet* s : {static_cast<const TCSSStyleSheet*>(DefaultStyleSheet()),
                                  static_cast<const TCSSStyleSheet*>(Doc->Styles)})
    if (s && s->ReadsSiblings(Tags)) return true;
  return false;
}

}  // namespace

void RefreshChangedBlock(THtmlEditor& Ed, TElement* Block, bool ARepaint, StringView OldTag) {
  THtDocument* doc = Ed.Doc();
  if (!doc) return;
  TElement* body = doc->Body();
  // A list item's number is its siblings' count: a change of one moves the
  // numbers after it.
  std::vector<StringView> tags{Block ? StringView(Block->Tag()) : StringView()};
  if (!OldTag.empty() && OldTag != tags.front()) tags.push_back(OldTag);
  bool local = Block && body && Block != doc && Block != body && InDocument(Block, body) && !Block->Tag().empty();
  for (StringView t : tags) local = local && t != u"li";
  if (!local || RulesReadSiblings(doc, tags)) {
    Ed.Refresh(ARepaint);
    return;
  }
  RefreshWithin(Ed, Block, ARepaint);
}

void RestoreOuterHTML(TElement* Target, const String& Code) {
  // The runs of the children it frees leave the flow as they go; the
  // layout in place resets it.
  TFlow* flow = std::exchange(Target->SelfFlow, nullptr);
  THtDocument* doc = Target->Document;
  const bool reindex = !doc || doc->NeedReindex;
  try {
    Target->SetOuterHTML(Code);
  } catch (...) {
    FreeObject(flow);
    throw;
  }
  if (Target->SelfFlow)
    FreeObject(flow);
  else
    Target->SelfFlow = flow;
  // Only Target's subtree has new nodes: the refresh numbers them.
  if (!reindex) doc->NeedReindex = false;
}

TElement* BlockHolding(TElement* First, TElement* Last) {
  if (!First || !Last) return nullptr;
  auto* block = static_cast<TElement*>(First->NearestBlockParent());
  return block == Last->NearestBlockParent() ? block : nullptr;
}

}  // namespace ht
