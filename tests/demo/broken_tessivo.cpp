// The demo's main block run on a definition read from the file named by
// the only argument: the end-to-end test hands it broken ones. (The
// program itself takes its definition from its resources.)
#include <fstream>
#include <sstream>

#include "demo/program.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream f(argv[1], std::ios::binary);
  std::stringstream text;
  text << f.rdbuf();
  return ht::RunTessivo(ht::UTF8ToString(text.str()));
}
