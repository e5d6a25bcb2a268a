/*
 * Keeps one process-wide registry from lower-case names to text functions and supplies the
 * built-in ones, each taking a string and returning another. Start-up adds them through the same
 * call that hosts use, and lookups lower the name as registration does. Functions that need
 * several arguments pack them into the one string and split it at the first separator. The
 * registry and the start-up flag have no lock, so start-up, registration and shutdown belong on
 * one thread.
 */
#include "httemplates/templatefunctions.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/datetime.h"
#include "base/exceptions.h"
#include "base/numconv.h"
#include "htdictionary/dictionary.h"
#include "htutils/clock.h"
#include "htutils/codepages.h"
#include "htutils/strutils.h"
#include "htutils/textcase.h"
#include "htutils/textfile.h"

namespace ht {

namespace {

THtObjectDictionary* gRegistry = nullptr;  // owned
bool gStarted = false;

// Longest padding padleft makes.
constexpr int kMaxPadWidth = 4096;

}  // namespace

HT_IMPLEMENT_SIMPLE_CLASS(THtTemplateFunctionContainer, TObject)

THtTemplateFunctionContainer::THtTemplateFunctionContainer(const String& AName, THtTemplateFunction AFunction)
    : Name(LowerCase(AName)), F(std::move(AFunction)), Caption(AName) {}

void RegisterTemplateFunction(const String& AName, THtTemplateFunction AFunction) {
  if (!gRegistry)
    gRegistry = NewObject<THtObjectDictionary>(16, true, KeyFieldOffset<&THtTemplateFunctionContainer::Name>());
  gRegistry->AddObject(NewObject<THtTemplateFunctionContainer>(AName, std::move(AFunction)));
}

THtObjectDictionary* TemplateFunctions() { return gRegistry; }

THtTemplateFunctionContainer* FindTemplateFunction(StringView AName) {
  if (!gRegistry) return nullptr;
  // The cast relies on the registry holding only these containers, so an object added through
  // TemplateFunctions() must be one too.
  return static_cast<THtTemplateFunctionContainer*>(gRegistry->Find(LowerCase(AName)));
}

namespace templatefunctions {

String Upper(const String& Text) { return UnicodeUpperCase(Text); }

String Lower(const String& Text) { return UnicodeLowerCase(Text); }

String TrimText(const String& Text) { return Trim(Text); }

String Include(const String& Text) {
  // Reading a FIFO blocks for ever and a device such as /dev/zero never
  // ends: only regular files are read. A name that does not exist goes on
  // to the reader, which raises.
  if (Text.find(u'\0') != String::npos) return String();
  struct stat st {};
  // stat follows symbolic links, so a link is judged by its target. A NUL was refused above
  // because c_str() would end there and a shorter name would be tested.
  if (::stat(StringToUTF8(Text).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return String();
  return AnsiToString(LoadFileBytes(Text));
}

String CharsToRects(const String& Text) {
  static constexpr StringView kOpen = u"<div class=\"charrect\">", kClose = u"</div>";
  String r;
  r.reserve(Text.size() * (kOpen.size() + kClose.size() + 1));
  for (Char c : Text) {
    r += kOpen;
    r += c;
    r += kClose;
  }
  return r;
}

String PadLeft(const String& Text) {
  const size_t sp = Text.find(u' ');
  const String text = sp == String::npos ? String() : Text.substr(sp + 1);
  int width = StrToInt(sp == String::npos ? StringView() : StringView(Text).substr(0, sp));
  width = std::min(width, kMaxPadWidth);
  // For "8 abc" the width is 8 and the text has 3 characters, so 5 spaces go in front. Negative
  // widths also return here; in the unsigned subtraction below they would wrap to a huge count.
  if (width <= static_cast<int>(text.size())) return text;
  return String(static_cast<size_t>(width) - text.size(), u' ') + text;
}

String DateNow(const String& Text) { return FormatDateTime(Text, CurrentDateTime()); }

String FormatMoney(const String& Text) {
  try {
    const TFormatSettings& fs = FormatSettings();
    return FormatFloat(u"# ### ### ##0.##", ParseFloat(Text), fs.DecimalSeparator, fs.ThousandSeparator);
  } catch (const Exception&) {
    return Text;
  }
}

String FormatDate(const String& Text) {
  // The value and the format are split at the first "|", else at the first
  // space; without either the whole text is the value, in the default form.
  size_t p = Text.find(u'|');
  // The bar is tried first so that a value may itself hold a space: "a b|c" gives the value "a b"
  // and the format "c".
  if (p == String::npos) p = Text.find(u' ');
  const StringView value = p == String::npos ? StringView(Text) : StringView(Text).substr(0, p);
  const StringView format = p == String::npos ? StringView() : StringView(Text).substr(p + 1);
  try {
    return FormatDateTime(format, ParseDateTimeMask(value, u""));
  } catch (const Exception&) {
    return Text;
  }
}

String Eq(const String& Text) {
  const size_t eq = Text.find(u'=');
  if (eq == String::npos) return String();
  const size_t colon = Text.find(u':', eq + 1);
  if (colon == String::npos) return String();
  const StringView a = StringView(Text).substr(0, eq);
  const StringView b = StringView(Text).substr(eq + 1, colon - eq - 1);
  // "a=a:yes:no" gives "yes:no": the first colon after the equals sign ends the right side, and
  // later ones belong to the result.
  return a == b ? Text.substr(colon + 1) : String();
}

}  // namespace templatefunctions

void HtTemplatesStartup() {
  // Registering again would put the built-ins back over a function that a host has since
  // registered under one of their names.
  if (gStarted) return;
  gStarted = true;
  using namespace templatefunctions;
  RegisterTemplateFunction(u"upper", &Upper);
  RegisterTemplateFunction(u"lower", &Lower);
  RegisterTemplateFunction(u"trim", &TrimText);
  RegisterTemplateFunction(u"include", &Include);
  RegisterTemplateFunction(u"charstorects", &CharsToRects);
  RegisterTemplateFunction(u"padleft", &PadLeft);
  RegisterTemplateFunction(u"date", &DateNow);
  RegisterTemplateFunction(u"formatmoney", &FormatMoney);
  RegisterTemplateFunction(u"formatdate", &FormatDate);
  RegisterTemplateFunction(u"eq", &Eq);
}

void HtTemplatesShutdown() {
  // Functions added by hosts go as well, and containers obtained from FindTemplateFunction must
  // not be used afterwards.
  FreeAndNil(gRegistry);
  gStarted = false;
}

}  // namespace ht
