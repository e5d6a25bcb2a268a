/*
 * Implements the exception base class, registers its Message property for scripts during static
 * initialization, and holds the helpers that build a message and raise the matching class.
 */
#include "base/exceptions.h"

#include "base/format.h"
#include "base/reflection.h"

namespace ht {

HT_IMPLEMENT_SIMPLE_CLASS(Exception, TObject)

Exception::Exception(String Msg) : FMessage(std::move(Msg)), FUtf8(StringToUTF8(FMessage)) {}

void Exception::SetMessage(String Msg) {
  // Both forms change together; a pointer what() gave earlier may dangle afterwards.
  FMessage = std::move(Msg);
  FUtf8 = StringToUTF8(FMessage);
}

void Exception::Throw() const { throw Exception(*this); }

namespace {
// Handlers in scripts read E.Message.
const bool MessageRegistered = [] {
  RegisterRtti<Exception>().Property(
      u"Message", TypeInfo<String>(), [](const Exception& E) { return E.Message(); },
      [](Exception& E, const String& S) { E.SetMessage(S); });
  return true;
}();
}  // namespace

void ListIndexError(int Index) { throw EListError(Format(SListIndexError, {Index})); }

void OutOfMemoryError() { throw EOutOfMemory(SOutOfMemory); }

void RaiseOSError(int Code, StringView Text) {
  // The inherited constructors take only the message, so the code is set on a named object before
  // the throw copies it.
  EOSError E(Format(SOSError, {Code, Text}));
  E.ErrorCode = Code;
  throw E;
}

void AssertionFailure(const char* Unit, int Line) {
  throw EAssertionFailed(Format(u"%s (%s, line %d)",
                                {StringView(SAssertionFailed), Latin1ToString(Unit), Line}));
}

}  // namespace ht
