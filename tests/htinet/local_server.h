// The local HTTP and HTTPS servers of the client tests (inetserver.py),
// started once per test binary, and a raw reader of their counters that does
// not go through the client under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "base/ustring.h"

namespace ht::inettest {

inline const std::string TlsDir = std::string(HT_TEST_DATA) + "/tls";

class LocalServers {
 public:
  static LocalServers& Get() {
    static LocalServers S;
    return S;
  }
  int Port(const std::string& Name) const { return FPorts.at(Name); }
  // "http://127.0.0.1:P" (or https, or the given host) for a server.
  String Base(const std::string& Name, const char* Scheme = "http",
              const char* Host = "127.0.0.1") const {
    return UTF8ToString(std::string(Scheme) + "://" + Host + ":" + std::to_string(Port(Name)));
  }
  int Connections(const std::string& Name) { return std::stoi(Control("/conns/" + Name)); }
  std::string Requests(const std::string& Name) { return Control("/reqs/" + Name); }
  // The stalled paths whose hold of a minute ran out: a client that still
  // waited for the server would have returned only after its path shows here.
  bool HoldEnded(const std::string& Name, const std::string& Path) {
    std::string E = "\n" + Control("/ended/" + Name) + "\n";
    return E.find("\n" + Path + "\n") != std::string::npos;
  }
  bool Running() const { return !FPorts.empty(); }

  ~LocalServers() {
    if (FIn >= 0) close(FIn);  // the server exits when its input closes
    if (FPid > 0) waitpid(FPid, nullptr, 0);
  }

 private:
  LocalServers() {
    // The tests reach nothing but the loopback servers.
    setenv("no_proxy", "127.0.0.1,127.0.0.2,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,127.0.0.2,localhost", 1);
    signal(SIGPIPE, SIG_IGN);
    int In[2], Out[2];
    if (pipe(In) != 0 || pipe(Out) != 0) return;
    std::string Script = std::string(HT_TEST_DATA) + "/../htinet/inetserver.py";
    FPid = fork();
    if (FPid == 0) {
      dup2(In[0], 0);
      dup2(Out[1], 1);
      close(In[1]);
      close(Out[0]);
      // Debian's python3 first: its ssl module runs on the system's OpenSSL.
      if (access("/usr/bin/python3", X_OK) == 0)
        execl("/usr/bin/python3", "python3", Script.c_str(), TlsDir.c_str(), (char*)nullptr);
      execlp("python3", "python3", Script.c_str(), TlsDir.c_str(), (char*)nullptr);
      _exit(127);
    }
    close(In[0]);
    close(Out[1]);
    FIn = In[1];
    std::string Line;
    char C;
    while (read(Out[0], &C, 1) == 1 && C != '\n') Line += C;
    close(Out[0]);
    std::istringstream Words(Line);
    std::string W;
    while (Words >> W) {
      size_t Eq = W.find('=');
      if (Eq != std::string::npos) FPorts[W.substr(0, Eq)] = std::stoi(W.substr(Eq + 1));
    }
  }

  std::string Control(const std::string& Path) {
    int S = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port("control")));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string R;
    if (connect(S, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0) {
      std::string Req = "GET " + Path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
      if (write(S, Req.data(), Req.size()) == static_cast<ssize_t>(Req.size())) {
        char Buf[4096];
        ssize_t N;
        while ((N = read(S, Buf, sizeof Buf)) > 0) R.append(Buf, static_cast<size_t>(N));
      }
    }
    close(S);
    size_t Body = R.find("\r\n\r\n");
    return Body == std::string::npos ? std::string() : R.substr(Body + 4);
  }

  pid_t FPid = -1;
  int FIn = -1;
  std::map<std::string, int> FPorts;
};

}  // namespace ht::inettest
