// The markup tables (entity maps, colours) exist for every test of the unit,
// as the program's start-up builds them before any document is parsed.
#include <gtest/gtest.h>

#include "htutils/startup.h"

namespace {

class MarkupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ht::HtUtilsStartup();
    ht::HtMarkupTablesStartup();
  }
  void TearDown() override {
    ht::HtMarkupTablesShutdown();
    ht::HtUtilsShutdown();
  }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MarkupEnvironment);

}  // namespace
