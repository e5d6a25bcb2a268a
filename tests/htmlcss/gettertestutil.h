// Helpers of the computed-style getter tests: a styled node whose document
// answers (quirks mode, default alignment, page size, zoom) are set by the
// test, a fixture that styles a small tree through the real cascade, and
// hand-made declaration lists for the forms the rule compiler never lets
// through whole (a font or padding shorthand in FProps).
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "csstestutil.h"
#include "htmlcss/cssprops.h"
#include "htmlcss/cssrules.h"
#include "styletestutil.h"

namespace ht::test {

class TGetterNode : public TStyledHTMLNode {
  HT_CLASS(TGetterNode, THtNodeClass)
 public:
  bool Quirks = false;
  THAlign Align = thStart;
  float PageWidth = 0, PageHeight = 0;
  float Zoom = 1;
  bool QuirksMode() override { return Quirks; }
  THAlign DefaultTextAlign() override { return Align; }
  const float* PageWidthRef() override { return &PageWidth; }
  const float* PageHeightRef() override { return &PageHeight; }
  float ZoomFactor() override { return Zoom; }
};
inline auto TGetterNode::StaticClass() noexcept -> const THtNodeClass* {
  static const THtNodeClassOf<TGetterNode> meta(u"TGetterNode", TStyledHTMLNode::StaticClass());
  return &meta;
}
inline const TClass* TGetterNode::ClassType() const noexcept { return StaticClass(); }

class GetterFixture : public StyledFixture {
 protected:
  // A root "body" (owned by the fixture) on the first call, else a child of
  // Parent (the root when nil).
  TGetterNode* Add(StringView Tag, TStyledHTMLNode* Parent = nullptr,
                   std::initializer_list<std::pair<StringView, StringView>> Attrs = {}) {
    if (!root) {
      root.reset(NewObject<TGetterNode>());
      root->SetTag(u"body");
      root->TagType = htIdent;
    }
    THtNode* p = Parent ? static_cast<THtNode*>(Parent) : root.get();
    auto* n = static_cast<TGetterNode*>(p->CreateChild(TGetterNode::StaticClass()));
    n->SetTag(Tag);
    n->TagType = htIdent;
    for (auto& [name, value] : Attrs) n->SetAttribute(name, value);
    return n;
  }
  // Styles the whole tree with the user-agent sheet and Css.
  void Cascade(const String& Css) {
    sheets.push_back(std::make_unique<TCSSStyleSheet>());
    sheets.back()->Parse(Css);
    StyleTree(root.get(), {sheets.back().get()});
  }
  // A style whose FProps are exactly Decls (strongest first), as prepared
  // declarations that bypass the rule compiler.
  void SetDecls(TStyledHTMLNode* N, std::initializer_list<std::pair<const char16_t*, const char16_t*>> Decls) {
    TBaseElementStyle* s = N->FStyle;
    s->FProps.clear();
    s->PropertySet.Clear();
    for (auto& [name, value] : Decls) {
      TCSSValue& v = values.emplace_back();
      v.Token.CType = ctIdent;
      v.Token.Name = name;
      v.Tokens = Tokenize(value, true);
      PrepareCSSValue(v);
      if (!v.Prop) continue;  // an empty value is never declared
      s->FProps.push_back(&v);
      if (v.Prop->PropType != cptLength || !v.Measure.Auto()) s->PropertySet.Include(v.Prop->ID);
    }
    // The apply procedures, weakest first, as the cascade runs them.
    for (auto it = s->FProps.rbegin(); it != s->FProps.rend(); ++it)
      if ((*it)->ApplyProc) {
        TCSSTokenSequence ts;
        ts.Init(&(*it)->Tokens);
        (*it)->ApplyProc(s, *it, ts);
      }
    s->UpdateGeneralProps();
    // As the cascade does: remembered inherited lookups start afresh.
    s->DeclarationsChanged();
  }

  std::unique_ptr<TGetterNode> root;
  std::vector<std::unique_ptr<TCSSStyleSheet>> sheets;
  std::deque<TCSSValue> values;
};

}  // namespace ht::test
