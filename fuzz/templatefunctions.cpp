// Fuzz target of the template functions: the first byte picks a function,
// the rest is its argument as UTF-16 units (so unpaired surrogates and NUL
// occur). Every call gives a text or the runtime's conversion or file-open
// error; nothing may crash, block or exhaust memory. It runs in a private
// temporary folder so that "include" only sees files the run makes there
// (one regular file, one FIFO, one folder) besides absolute names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/exceptions.h"
#include "base/stream.h"
#include "htutils/startup.h"
#include "htutils/textfile.h"
#include "httemplates/httemplates.h"

using namespace ht;

namespace {

const char16_t* const kNames[] = {u"upper",   u"lower", u"trim",        u"include",    u"charstorects",
                                  u"padleft", u"date",  u"formatmoney", u"formatdate", u"eq"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HtUtilsStartup();
  HtTemplatesStartup();
  char tmpl[] = "/tmp/fuzz_templates_XXXXXX";
  if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
  SaveRawFile("file \xE9", u"a");
  mkfifo("p", 0600);
  mkdir("d", 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 1 << 16) return 0;
  THtTemplateFunctionContainer* f = FindTemplateFunction(kNames[Data[0] % std::size(kNames)]);
  String arg((Size - 1) / 2, u'\0');
  for (size_t i = 0; i < arg.size(); ++i) arg[i] = static_cast<Char>(Data[1 + 2 * i] | Data[2 + 2 * i] << 8);
  try {
    const String r = f->F(arg);
    // The case functions keep the length; padding stays bounded.
    if ((Data[0] % std::size(kNames) < 2) && r.size() != arg.size()) __builtin_trap();
    if (Data[0] % std::size(kNames) == 5 && r.size() > arg.size() + 4096) __builtin_trap();
  } catch (const EConvertError&) {
  } catch (const EFOpenError&) {
  }
  return 0;
}
