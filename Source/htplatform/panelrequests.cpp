/*
 * Turns a document's URL and base into text or image bytes. A text request asks the service hook
 * first, then goes either to the HTTP client or to a local file. An image request goes through
 * LookupImage and, when that gives no answer, through FetchImage. The free functions above them
 * hold the naming rules and touch no shared state.
 */
#include "htplatform/panelrequests.h"

#include <unistd.h>

#include <climits>

#include "base/stream.h"
#include "htinet/sharedclient.h"
#include "htmlpars/parser.h"
#include "htutils/codepages.h"
#include "htutils/textfile.h"
#include "htutils/urlutils.h"

namespace ht {

namespace {

bool StartsWith(StringView S, StringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// Adds no separator, so BaseFolder must be empty or end in "/": "a.png" with "/docs/" gives
// "/docs/a.png", while "/a.png" stays.
String WithBaseFolder(String Name, const String& BaseFolder) {
  if (Name.find(u':') == String::npos && !StartsWith(Name, u"/")) Name = BaseFolder + Name;
  return Name;
}

}  // namespace

bool IsWebURL(StringView S) { return StartsWith(S, u"http:") || StartsWith(S, u"https:"); }

String ExecutableFolder() {
  char Buf[PATH_MAX];
  // readlink writes no terminating zero, so only N bounds the text.
  ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf);
  if (N <= 0) return u"./";
  std::string P(Buf, static_cast<size_t>(N));
  return UTF8ToString(P.substr(0, P.rfind('/') + 1));
}

String RequestBaseFolder(const String& Base) {
  if (Base.empty()) return ExecutableFolder();
  size_t Slash = Base.rfind(u'/');
  // A base without "/" such as "page.htm" gives "", and relative names then stay relative to the
  // working directory.
  return Slash == String::npos ? String() : Base.substr(0, Slash + 1);
}

String RemoteRequestURL(const String& Url, const String& Base) {
  String R;
  for (Char C : Url) {
    if (C == 0x10)
      R += u"%10";
    else
      R += C;
  }
  if (StartsWith(Base, u"http") && !StartsWith(R, u"http")) R = CombineURL(Base, R);
  return R;
}

// A "file:" URL as the path it names ("file:///a/b" and "file:/a/b" give
// "/a/b", "file://localhost/a/b" too); any other name as it is.
String FilePathOf(String Name) {
  if (!StartsWith(LowerCase(StringView(Name).substr(0, 5)), u"file:")) return Name;
  Name.erase(0, 5);
  // Each count leaves the path's own "/": "//localhost/a/b" less 11 characters is "/a/b".
  if (StartsWith(Name, u"//localhost/")) Name.erase(0, 11);
  else if (StartsWith(Name, u"///")) Name.erase(0, 2);
  else if (StartsWith(Name, u"//")) Name.erase(0, 2);
  return Name;
}

String LocalRequestFileName(const String& Url, const String& BaseFolder) {
  // Decoding comes first, so an encoded ":" or "/" counts when the name is tested for being
  // absolute.
  return WithBaseFolder(FilePathOf(URLDecode(Url)), BaseFolder);
}

String ImageRequestFileName(const String& Url, const String& BaseFolder) {
  String Name = FilePathOf(Url);
  for (Char& C : Name)
    if (C == u'\\') C = u'/';
  return WithBaseFolder(std::move(Name), BaseFolder);
}

String PanelLocation(const String& CurrentFile) {
  if (IsWebURL(CurrentFile) || StartsWith(CurrentFile, u"file:")) return CurrentFile;
  return u"file://" + CurrentFile;
}

int ImageListIndex(const String& Url, int Count) {
  // Nine digits at most keep V within an int: 999999999 still fits.
  if (Url.empty() || Url.size() > 9) return -1;
  int V = 0;
  for (Char C : Url) {
    if (C < u'0' || C > u'9') return -1;
    V = V * 10 + (C - u'0');
  }
  return V < Count ? V : -1;
}

String LoadPageFile(const String& FileName, String* EncodingName) {
  int CodePage = 0;
  THtmlEncoding E = THtmlParser::GetFileEncoding(FileName, CodePage);
  auto Named = [EncodingName](const String& Name) {
    if (EncodingName) *EncodingName = Name;
  };
  // Tested before the code page, so a code page reported along with UTF-16 is not used.
  if (E == heUTF16) {
    Named(u"utf-16");
    return LoadTextFile(FileName);
  }
  RawByteString B = LoadFileBytes(FileName);
  if (CodePage != 0) {
    Named(u"cp" + IntToStr(CodePage));
    return CodePageToString(B, CodePage);
  }
  if (E == heUTF8) {
    Named(u"utf-8");
    std::string_view V(B);
    if (V.substr(0, 3) == "\xEF\xBB\xBF") V.remove_prefix(3);
    return UTF8ToString(V);
  }
  Named(u"ansi");
  return AnsiToString(B);
}

namespace {
// A local reference may carry a query or a fragment ("theme.css?2022.1",
// real documentation pages do): a file of that exact name wins, otherwise
// the name before the first "?" or "#" is read.
String ExistingLocalFile(const String& File) {
  if (FileExists(File)) return File;
  const size_t cut = File.find_first_of(u"?#");
  // A name that begins with "?" or "#" would be cut to nothing, so it is left whole.
  if (cut != String::npos && cut > 0) {
    String Plain = File.substr(0, cut);
    if (FileExists(Plain)) return Plain;
  }
  // Neither name exists; the callers' own FileExists test then ends the request.
  return File;
}
}  // namespace

String THtPanelRequests::GetURL(const THtPanelRequest& R) const {
  String Text;
  try {
    if (ServiceGetURL) {
      Text = ServiceGetURL(R.Url);
      if (!Text.empty()) return Text;
    }
    if (IsWebURL(R.Url) || IsWebURL(R.Base)) {
      // A web request does not fall back to a file: with loading off or no client the answer stays
      // empty.
      if (R.WebLoading && Client) Text = Client->Get(RemoteRequestURL(R.Url, R.Base), R.Owner);
      return Text;
    }
    String File = ExistingLocalFile(LocalRequestFileName(R.Url, RequestBaseFolder(R.Base)));
    if (FileExists(File)) Text = AnsiToString(LoadFileBytes(File));
  } catch (...) {
    // A page whose resource cannot be had shows without it.
  }
  return Text;
}

THtBytes THtPanelRequests::GetImage(const THtPanelRequest& R) const {
  try {
    THtBytes B;
    // An answer from LookupImage is final even when B is empty, so a missing form picture is not
    // looked for elsewhere.
    return LookupImage(R, B) ? B : FetchImage(R);
  } catch (...) {
    // The image shows as missing.
  }
  return THtBytes();
}

bool THtPanelRequests::LookupImage(const THtPanelRequest& R, THtBytes& B) const {
  int Index = ImageListIndex(R.Url, ImageCount ? ImageCount() : 0);
  if (Index >= 0 && ImageListItem) {
    B = ImageListItem(Index);
    // An empty list item is no answer; the number is then tried as an ordinary name.
    if (!B.empty()) return true;
  }
  if (IsWebURL(R.Url) || IsWebURL(R.Base) || !StartsWith(R.Url, u"/form/")) return false;
  // "/form/" is six characters long: "/form/Logo" asks for "Logo".
  B = FormImage ? FormImage(R.Url.substr(6)) : THtBytes();
  return true;
}

THtBytes THtPanelRequests::FetchImage(const THtPanelRequest& R) const {
  if (IsWebURL(R.Url) || IsWebURL(R.Base)) {
    if (!R.WebLoading || !Client) return THtBytes();
    return Client->GetBytes(RemoteRequestURL(R.Url, R.Base), R.Owner);
  }
  if (StartsWith(R.Url, u"/form/")) return THtBytes();
  String File = ExistingLocalFile(ImageRequestFileName(R.Url, RequestBaseFolder(R.Base)));
  if (!FileExists(File)) return THtBytes();
  // The hook replaces the plain read and is given only names that exist.
  if (ImageFileBytes) return ImageFileBytes(File);
  RawByteString Bytes = LoadFileBytes(File);
  return THtBytes(Bytes.begin(), Bytes.end());
}

}  // namespace ht
