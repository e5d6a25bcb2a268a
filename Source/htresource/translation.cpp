/*
 * Keeps translation tables by code page and looks captions up in the table of the system's ANSI
 * code page. The first registration creates the registry, which owns its tables; lookups hand out
 * bare pointers that die once a table is replaced, removed or shut down. The button captions
 * bypass the tables and come from SystemButtonCaption.
 */
#include "htresource/translation.h"

#include <map>
#include <memory>

#include "framework/captions.h"
#include "htutils/codepages.h"
#include "htxml/xmlnode.h"

namespace ht {

namespace {

// The registry: the decimal text of a code page to its table, sorted.
std::unique_ptr<std::map<String, std::unique_ptr<THtXMLNode>>>& Registry() {
  // Held through a pointer, so that shutdown can free the whole map and a later registration can
  // start a new one.
  static std::unique_ptr<std::map<String, std::unique_ptr<THtXMLNode>>> registry;
  return registry;
}

}  // namespace

THtXMLNode* GetTranslationTable(int CodePage) {
  auto& r = Registry();
  if (!r) return nullptr;
  auto it = r->find(IntToStr(CodePage));
  return it == r->end() ? nullptr : it->second.get();
}

void RegisterTranslationTable(int CodePage, THtXMLNode* Table) {
  // Ownership is taken first, so Table is freed even if creating the map throws.
  std::unique_ptr<THtXMLNode> owned(Table);
  auto& r = Registry();
  if (!r) r = std::make_unique<std::map<String, std::unique_ptr<THtXMLNode>>>();
  if (owned) (*r)[IntToStr(CodePage)] = std::move(owned);
  else r->erase(IntToStr(CodePage));
}

void HtResourceShutdown() { Registry().reset(); }

String GetTranslation(const String& Text) {
  THtXMLNode* table = GetTranslationTable(SystemAnsiCodePage());
  if (!table) return Text;
  // Only the argument is lowered: a name stored with capitals never matches.
  const String key = LowerCase(Text);
  // Among children of the same name the first one answers.
  for (int i = 0; i < table->Count(); ++i) {
    THtNode* child = (*table->Nodes())[i];
    // A child without a "name" names no caption (not even the empty one).
    if (child->HasAttribute(u"name") && child->GetAttribute(u"name") == key) return child->GetAttribute(u"value");
  }
  return Text;
}

String TSysTranslate::SOk() { return SystemButtonCaption(sbOk); }
String TSysTranslate::SCancel() { return SystemButtonCaption(sbCancel); }
String TSysTranslate::SAbort() { return SystemButtonCaption(sbAbort); }
String TSysTranslate::SRetry() { return SystemButtonCaption(sbRetry); }
String TSysTranslate::SIgnore() { return SystemButtonCaption(sbIgnore); }
String TSysTranslate::SYes() { return SystemButtonCaption(sbYes); }
String TSysTranslate::SNo() { return SystemButtonCaption(sbNo); }
String TSysTranslate::SClose() { return SystemButtonCaption(sbClose); }
String TSysTranslate::SHelp() { return SystemButtonCaption(sbHelp); }
String TSysTranslate::SRepeat() { return SystemButtonCaption(sbTryAgain); }
String TSysTranslate::SContinue() { return SystemButtonCaption(sbContinue); }

}  // namespace ht
