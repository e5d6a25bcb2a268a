// Caption translation for host applications: tables of translations, one
// per ANSI code page, and the system's captions of the standard dialog
// buttons.
//
// A table is an XML node whose children carry "name" (the English caption
// in lower case) and "value" (its translation). The system registers none;
// hosts add theirs with RegisterTranslationTable. Main thread only.
#pragma once

#include "base/object.h"
#include "base/ustring.h"

namespace ht {

class THtXMLNode;

// Text through the table of the system's default ANSI code page: the value
// of the child whose name is Text in lower case ("" when that child has no
// attributes); Text itself without a table or such a child.
String GetTranslation(const String& Text);
// The table registered for the code page; nil when none.
THtXMLNode* GetTranslationTable(int CodePage);
// Registers Table (owned from now on) for the code page, replacing and
// freeing an earlier one; nil removes the code page's table.
void RegisterTranslationTable(int CodePage, THtXMLNode* Table);
// Frees every table (the unit's shutdown).
void HtResourceShutdown();

// The operating system's captions of the standard dialog buttons.
class TSysTranslate : public TObject {
 public:
  static String SOk();
  static String SCancel();
  static String SAbort();
  static String SRetry();
  static String SIgnore();
  static String SYes();
  static String SNo();
  static String SClose();
  static String SHelp();
  static String SRepeat();
  static String SContinue();
};

}  // namespace ht
