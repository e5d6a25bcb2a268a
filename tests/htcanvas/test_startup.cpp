/*
 * Checks that startup and shutdown nest by count, so that entries in the document converter
 * registry last until the shutdown matching the first startup.
 */
#include <gtest/gtest.h>

#include "htcanvas/converters.h"
#include "htcanvas/pages.h"
#include "htcanvas/startup.h"

namespace ht {
namespace {

class TNullExporter : public THtPagedExporter {
 public:
  using THtPagedExporter::THtPagedExporter;
};

TEST(CanvasStartup, ShutdownEmptiesTheRegistriesOnlyAtTheOutermostPair) {
  HtCanvasStartup();
  HtCanvasStartup();
  // Registered at depth two: the inner shutdown leaves this entry alone and the outer one drops
  // it.
  THtDocumentConverter::RegisterConverter(u"text/x-test", u".tst", u"Test", nullptr);
  ASSERT_EQ(THtDocumentConverter::ConverterCount(), 1);
  HtCanvasShutdown();
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 1);
  HtCanvasShutdown();
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), 0);
  HtCanvasShutdown();  // unbalanced: ignored
}

}  // namespace
}  // namespace ht
