// The editor's service unit: the editor's exception class, the interfaces of the services the editor and
// its toolbars call without depending on who provides them (live spell
// checking, word prediction, print preview), and the process-wide variable
// holding each. Every variable is nil until a provider's start-up or the
// host fills it; callers test it for nil first.
#pragma once

#include <memory>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

// The exception of the editor and its toolbars (fixed English messages).
HT_EXCEPTION_CLASS(EHtmlEditorException, Exception)

class TStream;

class IHtLiveSpellChecker {
 public:
  virtual ~IHtLiveSpellChecker() = default;
  // True when the word is spelled correctly; an empty ALang means any
  // installed language.
  virtual bool CheckWord(const String& AWord, const String& ALang) = 0;
  // Replacement proposals.
  virtual std::vector<String> Suggest(const String& AWord, const String& ALang) = 0;
  // True, with the replacement in ANewWord, when the word is misspelled and
  // one suggestion is close enough.
  virtual bool Autocorrect(const String& AWord, String& ANewWord, const String& ALang) = 0;
  // Accepts the word from now on.
  virtual void AddWord(const String& AWord) = 0;
};

class IHtWordPredictor {
 public:
  virtual ~IHtWordPredictor() = default;
  // The predicted word after the text Prefix, given the typed beginning
  // Starts of the word; "" when there is none.
  virtual String Predict(const String& Prefix, const String& Starts) = 0;
  // Learns the word sequences of a text.
  virtual void Parse(const String& Text) = 0;
  virtual void SavetoStream(TStream& AStream) = 0;
  virtual void SavetoFile(const String& AFileName) = 0;
  // Reads statistics and adds them.
  virtual void LoadfromStream(TStream& AStream) = 0;
  virtual void LoadfromFile(const String& AFileName) = 0;
};

class IHtPreview {
 public:
  virtual ~IHtPreview() = default;
  // The print preview of a document (the engine's document object) in a
  // modal window of the given size.
  virtual void Show(TObject* ADocument, const String& AStyles, const String& ACaption, int AWidth,
                    int AHeight) = 0;
  // The same for report HTML.
  virtual void Show(const String& AReport, const String& AStyles, const String& ACaption,
                    int AWidth, int AHeight) = 0;
};

extern std::shared_ptr<IHtLiveSpellChecker> HtLiveSpellChecker;
extern std::shared_ptr<IHtWordPredictor> HtWordPredictor;
extern std::shared_ptr<IHtPreview> HtPreview;

// Releases the three services in this order: spell checker, word
// predictor, preview. Runs at process exit; a host may run it earlier.
void ReleaseEditorServices();

}  // namespace ht
