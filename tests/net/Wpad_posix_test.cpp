#include "net/Wpad.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string_view>

#include "logging/Logging.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingLogControl.h"
#include "support/TestSupport.h"

namespace orvane {
namespace {

constexpr const char kTwoProxies[] =
    "function FindProxyForURL(u, h) { return 'PROXY proxy1:8080; PROXY proxy2:8080'; }";
constexpr const char kDirect[] = "function FindProxyForURL(u, h) { return 'DIRECT'; }";

// An HTTP server on 127.0.0.1 that answers by Host header and path and
// records what it was asked.
class TScriptServer {
 public:
  struct TAnswer {
    int status = 200;
    std::string body;
    std::string location;
  };

  TScriptServer() {
    server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = answers_.find(HostOf(request.headers) + request.path);
      if (it == answers_.end()) {
        response.status = 404;
        return;
      }
      response.status = it->second.status;
      if (!it->second.location.empty()) response.set_header("Location", it->second.location);
      response.set_content(it->second.body, "application/x-ns-proxy-autoconfig");
    });
    server_.Start();
  }

  // host + path, e.g. "wpad.example.com/wpad.dat"
  void Answer(const std::string& where, TAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[where] = std::move(answer);
  }
  std::vector<std::string> Requests() const {
    std::vector<std::string> asked;
    for (const test::RecordedRequest& request : server_.Requests())
      asked.push_back(HostOf(request.Headers) + request.Target);
    return asked;
  }
  std::vector<std::string> Agents() const {
    std::vector<std::string> agents;
    for (const test::RecordedRequest& request : server_.Requests())
      agents.push_back(Header(request.Headers, "User-Agent"));
    return agents;
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  // Every host goes to this server; the hosts asked for are recorded.
  TScriptHostMapper Mapper(std::vector<std::string>* asked) const {
    const int port = server_.Port();
    return [port, asked](const std::string& host, int) -> std::optional<std::string> {
      asked->push_back(host);
      return "127.0.0.1:" + std::to_string(port);
    };
  }

 private:
  static std::string Header(const httplib::Headers& headers, const char* name) {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
  static std::string HostOf(const httplib::Headers& headers) {
    const std::string host = Header(headers, "Host");
    return host.substr(0, host.find(':'));
  }

  std::mutex mutex_;
  std::map<std::string, TAnswer> answers_;
  test::LoopbackHttpServer server_;  // last: stops before the answers go
};

TEST(Wpad, CandidateUrlsWalkUpToTheRegistrableDomain) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"b.corp.example.com",
       {"http://wpad.b.corp.example.com/wpad.dat", "http://wpad.corp.example.com/wpad.dat",
        "http://wpad.example.com/wpad.dat"}},
      {"Corp.Example.COM.", {"http://wpad.corp.example.com/wpad.dat", "http://wpad.example.com/wpad.dat"}},
      {"example.com", {"http://wpad.example.com/wpad.dat"}},
      {"corp.example.co.uk",
       {"http://wpad.corp.example.co.uk/wpad.dat", "http://wpad.example.co.uk/wpad.dat"}},
      {"corp.lan", {"http://wpad.corp.lan/wpad.dat"}},
      {"com", {}},
      {"co.uk", {}},
      {"", {}},
      {"a..example.com", {}},
      {"evil.com/x.example.com", {}},
  };
  for (const auto& [domain, urls] : cases) EXPECT_EQ(WpadCandidateUrls(domain), urls) << domain;
}

TEST(Wpad, DomainFromResolvConf) {
  EXPECT_EQ(DomainFromResolvConf("nameserver 10.0.0.1\nsearch corp.example.com example.com\n"),
            "corp.example.com");
  EXPECT_EQ(DomainFromResolvConf("domain old.example\nsearch s.example\ndomain corp.example.com\n"),
            "corp.example.com");
  EXPECT_EQ(DomainFromResolvConf("# nothing\nnameserver 127.0.0.53\noptions edns0\n"), "");
}

TEST(Wpad, DetectionTriesParentDomainsInOrderAndTakesTheFirstScript) {
  struct TCase {
    const char* name;
    std::map<std::string, std::string> scripts;  // host -> wpad.dat
    std::optional<std::string> proxy;            // nullopt: no result; "": DIRECT
    std::vector<std::string> asked;
  };
  const TCase cases[] = {
      {"found at the top",
       {{"wpad.example.com", kTwoProxies}},
       "proxy1:8080;proxy2:8080",
       {"wpad.b.corp.example.com", "wpad.corp.example.com", "wpad.example.com"}},
      {"nearest wins",
       {{"wpad.corp.example.com", kDirect}, {"wpad.example.com", kTwoProxies}},
       "",
       {"wpad.b.corp.example.com", "wpad.corp.example.com"}},
      {"none found: the configured script follows",
       {},
       "configured:3128",
       {"wpad.b.corp.example.com", "wpad.corp.example.com", "wpad.example.com", "127.0.0.1"}},
      {"a broken script found decides",
       {{"wpad.b.corp.example.com", "function FindProxyForURL(u, h) {"}},
       std::nullopt,
       {"wpad.b.corp.example.com"}},
  };
  for (const TCase& c : cases) {
    TScriptServer server;
    for (const auto& [host, script] : c.scripts) server.Answer(host + "/wpad.dat", {200, script, ""});
    server.Answer("127.0.0.1/configured.pac",
                  {200, "function FindProxyForURL(u, h) { return 'PROXY configured:3128'; }", ""});
    std::vector<std::string> asked;
    TScriptDiscoverySeams seams;
    seams.HostDomain = [] { return std::string("b.corp.example.com"); };
    seams.ScriptHosts = server.Mapper(&asked);
    TIEProxyConfig config;
    config.AutoDetect = true;
    config.AutoConfigUrl = server.Url("/configured.pac");  // asked only when detection finds no script

    const auto result = DiscoverProxyForUrl("http://downloads.example.invalid/x.exe", config, seams);

    EXPECT_EQ(asked, c.asked) << c.name;
    std::vector<std::string> requested;
    for (const std::string& host : c.asked)
      requested.push_back(host + (host == "127.0.0.1" ? "/configured.pac" : "/wpad.dat"));
    EXPECT_EQ(server.Requests(), requested) << c.name;
    ASSERT_EQ(result.has_value(), c.proxy.has_value()) << c.name;
    if (!result) continue;
    EXPECT_EQ(result->AccessType, c.proxy->empty() ? kProxyAccessTypeNoProxy : kProxyAccessTypeNamedProxy);
    EXPECT_EQ(result->Proxy, *c.proxy) << c.name;
  }
}

TEST(Wpad, DetectionWithoutADomainLooksNowhere) {
  std::vector<std::string> asked;
  TScriptDiscoverySeams seams;
  seams.HostDomain = [] { return std::string("localhost"); };
  seams.ScriptHosts = [&asked](const std::string& host, int) -> std::optional<std::string> {
    asked.push_back(host);
    return std::nullopt;
  };
  TIEProxyConfig config;
  config.AutoDetect = true;
  EXPECT_FALSE(DiscoverProxyForUrl("http://downloads.example.invalid/", config, seams));
  EXPECT_TRUE(asked.empty());
}

TEST(Wpad, ConfiguredScriptUrl) {
  const std::string big(kMaxProxyScriptSize + 1, ' ');
  const std::string atLimit =
      std::string(kMaxProxyScriptSize - std::string_view(kTwoProxies).size(), ' ') + kTwoProxies;
  struct TCase {
    const char* name;
    TScriptServer::TAnswer answer;
    std::optional<std::string> proxy;
  };
  const TCase cases[] = {
      {"by host",
       {200,
        "function FindProxyForURL(url, host) {"
        "  if (url == 'http://downloads.example.invalid/x.exe' && dnsDomainIs(host, '.example.invalid'))"
        "    return 'PROXY proxy.corp:3128; DIRECT';"
        "  return 'DIRECT'; }",
        ""},
       "proxy.corp:3128"},
      {"direct", {200, kDirect, ""}, ""},
      {"redirected", {302, "", "/moved.pac"}, "proxy1:8080;proxy2:8080"},
      {"not found", {404, kTwoProxies, ""}, std::nullopt},
      {"empty", {200, "", ""}, std::nullopt},
      {"exactly the size limit", {200, atLimit, ""}, "proxy1:8080;proxy2:8080"},
      {"too large", {200, big + kTwoProxies, ""}, std::nullopt},
      {"syntax error", {200, "function FindProxyForURL(u, h) {", ""}, std::nullopt},
      {"endless", {200, "function FindProxyForURL(u, h) { while (true) {} }", ""}, std::nullopt},
  };
  for (const TCase& c : cases) {
    TScriptServer server;
    server.Answer("127.0.0.1/proxy.pac", c.answer);
    server.Answer("127.0.0.1/moved.pac", {200, kTwoProxies, ""});
    TScriptDiscoverySeams seams;
    // Only the endless script is cut short on purpose; the others keep the
    // normal limit, so that a loaded machine (sanitizers, parallel tests)
    // cannot turn a slow evaluation into a wrong answer.
    if (std::string_view(c.name) == "endless") seams.Limits.TimeLimit = std::chrono::milliseconds(300);
    TIEProxyConfig config;
    config.AutoConfigUrl = server.Url("/proxy.pac");

    const auto result = DiscoverProxyForUrl("http://downloads.example.invalid/x.exe", config, seams);

    ASSERT_EQ(result.has_value(), c.proxy.has_value()) << c.name;
    EXPECT_EQ(server.Agents().front(), "Brenlow OvixGet/1.0") << c.name;
    if (!result) continue;
    EXPECT_EQ(result->AccessType, c.proxy->empty() ? kProxyAccessTypeNoProxy : kProxyAccessTypeNamedProxy);
    EXPECT_EQ(result->Proxy, *c.proxy) << c.name;
  }
}

TEST(Wpad, ScriptUrlPasswordStaysOutOfTheLog) {
  TLogSettings settings;
  settings.LoggingEnabled = true;
  settings.AlwaysShowDebug = true;
  settings.MemoNumRows = 100;
  test::ScopedRecordingLogger logging(settings, "WpadTest");
  TScriptServer server;  // knows no script: the fetch fails and is logged
  const std::string url = server.Url("/proxy.pac");
  TIEProxyConfig config;
  config.AutoConfigUrl = "http://user:secret@" + url.substr(std::string_view("http://").size());

  EXPECT_FALSE(DiscoverProxyForUrl("http://downloads.example.invalid/x.exe", config, {}));
  ASSERT_FALSE(logging.control->lines.empty());
  for (const std::string& line : logging.control->lines)
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  EXPECT_NE(logging.control->lines.back().find("http://user:***@127.0.0.1:"), std::string::npos);
}

// What a script answers or fails with reaches the log as one line each: a
// script cannot start lines of its own there.
TEST(Wpad, ScriptTextCannotForgeLogLines) {
  TLogSettings settings;
  settings.LoggingEnabled = true;
  settings.AlwaysShowDebug = true;
  settings.MemoNumRows = 100;
  test::ScopedRecordingLogger logging(settings, "WpadTest");
  TScriptServer server;
  server.Answer(
      "127.0.0.1/answer.pac",
      {200, "function FindProxyForURL(u, h) { return 'PROXY p:1\\r\\n(Fehler): forged\\x1b[2J'; }", ""});
  server.Answer("127.0.0.1/error.pac",
                {200, "function FindProxyForURL(u, h) { throw new Error('bad\\n(Fehler): forged'); }", ""});
  for (const char* script : {"/answer.pac", "/error.pac"}) {
    TIEProxyConfig config;
    config.AutoConfigUrl = server.Url(script);
    DiscoverProxyForUrl("http://downloads.example.invalid/x.exe", config, {});
  }
  bool escaped = false;
  for (const std::string& line : logging.control->lines) {
    EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
    if (line.find("\\n(Fehler): forged") != std::string::npos) escaped = true;
  }
  EXPECT_TRUE(escaped);
}

TEST(Wpad, ScriptFetchIsNeverSentThroughAProxy) {
  TScriptServer server;
  server.Answer("127.0.0.1/proxy.pac", {200, kTwoProxies, ""});
  // A proxy from the environment would refuse the connection.
  const test::ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:1");
  const test::ScopedEnv all_proxy("ALL_PROXY", "http://127.0.0.1:1");
  EXPECT_TRUE(FetchProxyScript(server.Url("/proxy.pac"), true).Script);
}

TEST(Wpad, ConfiguredFileUrlAndNothingConfigured) {
  const test::TempDir dir;
  test::WriteFileBytes(dir / "proxy.pac", kTwoProxies);
  TIEProxyConfig config;
  config.AutoConfigUrl = "file://" + (dir / "proxy.pac").string();
  const auto result = DiscoverProxyForUrl("http://downloads.example.invalid/", config, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Proxy, "proxy1:8080;proxy2:8080");

  // Detection needs a script from the network, never a local file.
  EXPECT_FALSE(FetchProxyScript(config.AutoConfigUrl, false).Script);
  EXPECT_FALSE(DiscoverProxyForUrl("http://downloads.example.invalid/", TIEProxyConfig{}, {}));
}

}  // namespace
}  // namespace orvane
