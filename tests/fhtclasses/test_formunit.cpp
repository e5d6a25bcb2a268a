// The unit's start-up pair: the document engine alone knows none of the
// forms family's tags, and the counted pair keeps them registered while a
// start-up is outstanding.
#include <gtest/gtest.h>

#include "fhtclasses/fhtclasses.h"
#include "htmldraw/dom/element.h"
#include "htmlpars/elementclasses.h"
#include "support/engine.h"

namespace ht::test {
namespace {

const char16_t* const kFormTags[] = {u"input", u"select",  u"textarea", u"fieldset",
                                      u"frame", u"frameset", u"label",    u"!"};

TEST(FormUnit, EngineAloneRegistersNoFormTag) {
  StartEngine();
  TOwned<TElementClasses> own(NewObject<TElementClasses>());
  RegisterDefaultElementClasses(own.get());
  for (const char16_t* tag : kFormTags) {
    SCOPED_TRACE(StringToUTF8(tag));
    EXPECT_NE(own->GetElementClass(tag), ElementClasses()->GetElementClass(tag));
  }
}

TEST(FormUnit, CountedStartupKeepsTheTags) {
  StartEngine();
  FhtClassesStartup();
  FhtClassesShutdown();
  FhtClassesStartup();  // a second pair registers nothing twice
  EXPECT_EQ(ElementClasses()->GetElementClass(u"input"), TInputElement::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"select"), TSelectElement::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"!"), THtCommentElement::StaticClass());
  EXPECT_EQ(ElementClasses()->GetElementClass(u"frameset"), TFrameSetElement::StaticClass());
  FhtClassesShutdown();
}

}  // namespace
}  // namespace ht::test
