// A small blocking HTTP and HTTPS client for documents, style sheets and
// images, on libcurl. One client keeps one transfer handle while host and
// scheme stay the same, so keep-alive reuses its connection.
//
// TLS policy: TLS 1.2 at least, the peer's certificate and host name checked
// against the system's CA store, at most 10 redirects, an HTTPS request never
// redirected to plain HTTP and never retried over it. A server that asks for
// a client certificate gets the first one of the personal store whose issuer
// it accepts.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "base/object.h"
#include "base/ustring.h"

namespace ht {

HT_EXCEPTION_CLASS(EHtInetException, Exception)

inline constexpr char16_t SNoSSLCertificates[] = u"No SSL certificates found";
inline constexpr char16_t SInvalidHeaderValue[] = u"Invalid header value";
inline constexpr char16_t SInvalidURL[] = u"Invalid URL";

// Opens the process-wide HTTP session (once; later calls do nothing).
// Every client opens it on first use; a host whose requests also run on
// worker threads opens it on the main thread first, so the TLS library's
// start-up state belongs to a thread that ends with the program. Raises
// EOSError when the session cannot be opened.
void InetSessionStartup();

// Process-wide settings, read by every request that starts after the call.
// A PEM file of CA certificates trusted instead of the system's store (""
// restores the system's store); tests trust their own CA through it.
void SetInetTrustedCAFile(const String& FileName);
// The user's personal certificate store: a folder of PEM files, each holding
// a certificate and its private key, tried in file-name order. "" (the
// default) is no store.
void SetInetCertificateStore(const String& Folder);

class THtInetClient : public TObject {
  HT_SIMPLE_CLASS(THtInetClient)
 public:
  THtInetClient();
  ~THtInetClient() override;
  THtInetClient(const THtInetClient&) = delete;
  THtInetClient& operator=(const THtInetClient&) = delete;

  String Get(const String& AURL);
  std::vector<uint8_t> GetBytes(const String& AURL);
  String Post(const String& AURL, const RawByteString& query, const String& AContentType);
  String Delete(const String& AURL, const RawByteString& query, const String& AContentType);

  // Aborts the transfer running on another thread, which then raises EAbort.
  // A transfer that starts after Cancel returned is not affected.
  void Cancel();

  String LastHost;
  String LastPath;
  String LastURL;
  // The transfer handle: it stands for the connection to LastHost and for
  // the request of LastPath alike (Request is Connect once a request was
  // prepared, nullptr before).
  void* Connect = nullptr;
  void* Request = nullptr;
  // Milliseconds without a byte moving before a transfer aborts; 0 keeps
  // the defaults (60 s to connect, 30 s without data).
  int TimeOut = 0;
  String User;
  String Password;
  String Referer;
  String ContentType;
  String ResponseContentType;
  uint32_t ResponseCode = 0;

 private:
  void Prepare(const String& AURL);
  RawByteString Send(const char* Verb, const String& AURL, const RawByteString* Body);
  String ReadText(const RawByteString& Body, const String& ContentTypeHeader);
  void CloseHandle();

  std::mutex FCancelLock;
  bool FRunning = false;
  std::atomic<bool> FCancelled{false};
  char FErrorBuffer[256] = {};
};

// Response decoding, apart from the transfer so it can be tested and fuzzed
// over any bytes.
// The charset named by a Content-Type value: lower-cased, what follows
// "charset=" up to the next ";", trimmed; "" without one.
String InetCharset(std::string_view ContentType);
// Body bytes as text: a charset of exactly "utf-8" decodes UTF-8 (invalid
// sequences become U+FFFD), anything else reads the system ANSI code page.
String InetDecodeText(std::string_view Body, const String& Charset);
// The URL as the transfer sends it: spaces and non-ASCII characters (as
// UTF-8) percent-encoded. Control characters raise EHtInetException.
std::string InetEncodeURL(const String& AURL);

}  // namespace ht
