// How a host panel answers its documents' requests for the text behind a
// URL (style sheets, frames, includes) and for image bytes, and how it names
// its page's location. The panel fills in the hooks from its properties and
// its document; the rules live here so they hold for every host.
//
// File names on this platform: "/" separates and a name starting with "/"
// is absolute (the network forms "\\srv" and "//srv" included); a "\" in an
// image name is read as "/"; a name holding ":" is used as it stands.
#pragma once

#include <functional>

#include "base/ustring.h"
#include "htcanvas/canvastypes.h"

namespace ht {

class THtSharedInetClient;

// "http:" or "https:" at the start.
bool IsWebURL(StringView S);
// The running program's folder, with a trailing "/".
String ExecutableFolder();
// The folder part of the base (up to and with its last "/"); the program's
// folder when the base is empty.
String RequestBaseFolder(const String& Base);
// The URL a remote request fetches: U+0010 as "%10"; a URL that does not
// start with "http" joined to an "http" base.
String RemoteRequestURL(const String& Url, const String& Base);
// The path a "file:" URL names ("file:///a/b", "file:/a/b" and
// "file://localhost/a/b" give "/a/b"); any other name unchanged.
String FilePathOf(String Name);
// The file of a local URL-text request: percent-decoded, a "file:" URL as
// its path; a relative name gets the base folder.
String LocalRequestFileName(const String& Url, const String& BaseFolder);
// The file of a local image request: a "file:" URL as its path;
// "\" read as "/"; a relative name gets the base folder.
String ImageRequestFileName(const String& Url, const String& BaseFolder);
// CurrentFile itself when it starts with "http:", "https:" or "file:", else
// "file://" + CurrentFile (no slash added).
String PanelLocation(const String& CurrentFile);
// The image-list index a URL names: a whole number from 0 to Count - 1,
// else -1.
int ImageListIndex(const String& Url, int Count);

// The text of an HTML file as the panel loads it: a code page the file
// names (a charset declaration) decodes it; else a UTF-8 or UTF-16 file
// (byte-order mark or content) reads as such, without its mark; else the
// system ANSI code page. Missing or unreadable files raise EFOpenError.
// EncodingName, when given, receives the encoding read: "utf-16", "utf-8",
// "cp<code page>" or "ansi".
String LoadPageFile(const String& FileName, String* EncodingName = nullptr);

// One request of a document.
struct THtPanelRequest {
  String Url;
  // The requesting document's CurrentFile when set, else the panel's.
  String Base;
  // The panel's WebLoading, and not in design mode.
  bool WebLoading = false;
  // The requesting document: its running fetch is cancelled before it is
  // freed (THtSharedInetClient::CancelFor).
  const void* Owner = nullptr;
};

class THtPanelRequests {
 public:
  // The service object's answer for the URL ("" for none).
  std::function<String(const String& Url)> ServiceGetURL;
  // The panel's image list: its source count and an item's bytes.
  std::function<int()> ImageCount;
  std::function<THtBytes(int Index)> ImageListItem;
  // "/form/<name>": the picture of the owner's image control of that name
  // (PNG), empty when there is none.
  std::function<THtBytes(const String& Name)> FormImage;
  // An image file's bytes as the document reads them.
  std::function<THtBytes(const String& FileName)> ImageFileBytes;
  // The panel's HTTP client, shared with the image loader's thread.
  THtSharedInetClient* Client = nullptr;

  // The text behind a URL; "" when there is none. Failures of the service
  // object, the HTTP client or the file read are swallowed: the answer is
  // then the text obtained so far.
  String GetURL(const THtPanelRequest& R) const;
  // The bytes of an image; empty when there are none or anything failed.
  // LookupImage, then FetchImage when it gives no answer.
  THtBytes GetImage(const THtPanelRequest& R) const;
  // The answers that read the host's own objects, the image list and the
  // owner's image controls (hosts keep those to their main thread): True
  // with B set when the request is one of them. Failures raise.
  bool LookupImage(const THtPanelRequest& R, THtBytes& B) const;
  // The answers from outside, the HTTP client or a file, for a request
  // LookupImage did not answer. Failures raise.
  THtBytes FetchImage(const THtPanelRequest& R) const;
};

}  // namespace ht
