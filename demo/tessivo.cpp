// The demo program: runs the main block on the main window's definition
// built into it. It reads no command-line arguments; the only file it
// opens by name is "predict.dat" in the current directory.
#include <vector>

#include "demo/program.h"
#include "framework/resources.h"

namespace ht {
void RegisterDemoResources();
}

using namespace ht;

int main() {
  RegisterDemoResources();
  std::vector<uint8_t> bytes;
  // A missing definition is reported by the main block as a read error.
  const String definition =
      FindResource(u"MainForm", u"FORM", bytes) ? UTF8ToString(std::string(bytes.begin(), bytes.end())) : String();
  return RunTessivo(definition);
}
