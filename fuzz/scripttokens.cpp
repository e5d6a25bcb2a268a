// Fuzz target of the script tokenizer and expressions: the bytes, read as
// UTF-8, go through the tokenizer in tolerant mode (the tokens must cover
// the text without gaps), then through CreateAndParse and Calc, and through
// a tolerant engine that reads expression after expression and evaluates
// each. Script errors and the runtime's conversion and arithmetic errors
// are expected; anything else (a crash, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/exceptions.h"
#include "htscriptparse/htscriptparse.h"
#include "htutils/startup.h"

using namespace ht;

namespace {

struct TSetup {
  TSetup() {
    HtUtilsStartup();
    HtScriptParseStartup();
    GetScriptGlobal();
  }
};

void Tokens(const String& Text) {
  TScriptTokenizer t(Text);
  t.SetOnError([](TScriptTokenizer*, const String&) { return true; });
  int expected = Text.empty() || Text[0] != 0xFEFF ? 1 : 2;
  while (t.NextToken()) {
    const TScriptToken& k = t.Token;
    if (k.StartPos != expected || k.EndPos < k.StartPos - 1 ||
        k.EndPos > static_cast<int>(Text.size()))
      __builtin_trap();
    expected = k.EndPos + 1;
  }
  if (expected != static_cast<int>(Text.size()) + 1 && !Text.empty()) __builtin_trap();
}

void StrictExpression(const String& Text) {
  try {
    auto e = TScriptExpression::CreateAndParse(Text);
    (void)e->Calc();
  } catch (const Exception&) {
  }
}

void TolerantExpressions(const String& Text) {
  THtScriptParser p(Text);
  p.TolerantMode = true;
  TScriptTokenizer* t = p.Tokenizer;
  t->NextNonSpace();
  for (int rounds = 0; !t->Empty && rounds < 1000; ++rounds) {
    const int before = t->Position();
    TScriptExpression e(&p);
    e.ParseExpression(&p);
    try {
      (void)e.Calc();
    } catch (const Exception&) {
    }
    if (t->Position() == before) t->NextNonSpace();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TSetup setup;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  Tokens(text);
  StrictExpression(text);
  TolerantExpressions(text);
  return 0;
}
