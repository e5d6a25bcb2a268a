// Include once in a test binary whose tests parse markup: the markup tables
// (entity maps, colours) are built before the first test, as the program's
// start-up builds them before any document is parsed.
#pragma once

#include <gtest/gtest.h>

#include "htutils/startup.h"

namespace ht::test {

class MarkupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    HtUtilsStartup();
    HtMarkupTablesStartup();
  }
  void TearDown() override {
    HtMarkupTablesShutdown();
    HtUtilsShutdown();
  }
};

inline const auto* const gMarkupEnvironment =
    ::testing::AddGlobalTestEnvironment(new MarkupEnvironment);

}  // namespace ht::test
