#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/page_origin.h"
#include "shell/navigation/navigation_policy.h"

namespace {

struct UrlCase {
  const char* url;
  bool internal;         // loads in the tab
  bool handed_over;      // goes to the desktop's default application
};

// Schemes crossed with hosts: the local host counts only for http and https.
const UrlCase kCases[] = {
    {"http://localhost:47615/index.html", true, false},
    {"http://localhost:47615/index.html?reload=1#top", true, false},
    {"http://127.0.0.1:9/", true, false},
    {"https://localhost/", true, false},
    {"http://LOCALHOST:8080/x", true, false},
    {"tarvo://localhost/index.html", true, false},
    {"about:blank", true, false},
    {"about:srcdoc", true, false},
    {"blob:http://localhost:47615/1b4e28ba-2fa1-11d2-883f-0016d3cca427", true, false},
    {"data:text/html,<p>hi</p>", true, false},
    {"data:application/pdf;base64,JVBERi0=", true, false},
    {"https://example.org/page", false, true},
    {"http://example.org:8080/", false, true},
    {"https://localhost.example.org/", false, true},
    {"https://127.0.0.2/", false, true},
    {"mailto:someone@example.org?subject=Hi", false, true},
    {"file:///etc/passwd", false, false},
    {"file://localhost/etc/passwd", false, false},
    {"ftp://127.0.0.1/pub", false, false},
    {"ws://localhost:47615/", false, false},
    {"javascript:alert(1)", false, false},
    {"tarvo-ipc://localhost/win_control", false, false},
    {"tel:+4912345", false, false},
    {"not a url", false, false},
    {"", false, false},
};

TEST(NavigationPolicy, OwnUrlsLoadWebAndMailGoToTheDesktopTheRestIsRefused) {
  for (const auto& c : kCases) {
    std::vector<std::string> opened;
    auto open = [&](const std::string& url) { opened.push_back(url); };
    EXPECT_EQ(shell::allow_navigation(c.url, open), c.internal) << c.url;
    EXPECT_EQ(opened.size(), c.handed_over ? 1u : 0u) << c.url;
    if (!opened.empty()) {
      EXPECT_EQ(opened[0], c.url) << "the full text is handed over";
    }
  }
}

TEST(NavigationPolicy, NewWindowsAreAlwaysRefusedButWebAndMailStillOpenOnTheDesktop) {
  for (const auto& c : kCases) {
    std::vector<std::string> opened;
    EXPECT_FALSE(shell::deny_new_window(c.url, [&](const std::string& url) { opened.push_back(url); })) << c.url;
    EXPECT_EQ(opened.size(), c.handed_over ? 1u : 0u) << c.url;
  }
}

TEST(NavigationPolicy, IsAppUrlComparesTheParsedSchemeAndHost) {
  struct ParsedCase {
    shell::ParsedUrl url;
    bool internal;
  };
  const ParsedCase cases[] = {
      {{"http", "localhost"}, true},   {{"https", "127.0.0.1"}, true}, {{"file", "localhost"}, false},
      {{"ftp", "127.0.0.1"}, false},   {{"about", ""}, true},          {{"blob", ""}, true},
      {{"data", ""}, true},            {{"tarvo", "localhost"}, true}, {{"https", "example.org"}, false},
      {{"javascript", ""}, false},     {{"http", ""}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::is_app_url(c.url), c.internal) << c.url.scheme << "://" << c.url.host;
}

TEST(NavigationPolicy, TheParserLowerCasesSchemeAndHost) {
  auto parsed = shell::parse_url("HTTPS://Example.ORG:443/Path");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->scheme, "https");
  EXPECT_EQ(parsed->host, "example.org");
  EXPECT_FALSE(shell::parse_url("no scheme here"));
}

}  // namespace

namespace {

// The top frame of a tab shows only pages of the program's own origins, port and all.
TEST(OwnPage, OnlyTheProgramsOwnOriginsCount) {
  const std::vector<std::string> own = {"http://localhost:47615", "tarvo://localhost"};
  struct Case {
    const char* url;
    const char* origin;
    bool own;
  };
  const Case cases[] = {
      {"http://localhost:47615/index.html", "http://localhost:47615", true},
      {"http://localhost:47615/index.html#reopened", "http://localhost:47615", true},
      {"http://localhost:47615/", "http://localhost:47615", true},
      {"tarvo://localhost/index.html", "tarvo://localhost", true},
      {"http://localhost:8080/index.html", "http://localhost:8080", false},
      {"http://127.0.0.1:47615/index.html", "http://127.0.0.1:47615", false},
      {"https://localhost:47615/", "https://localhost:47615", false},
      {"http://localhost/index.html", "http://localhost", false},
      {"http://localhost:47615@evil.example/", "http://evil.example", false},
      {"data:text/html,<p>x", "", false},
      {"about:blank", "", false},
      {"blob:http://localhost:47615/1234", "", false},
      {"file:///etc/passwd", "", false},
      {"not a url", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::url_origin(c.url), c.origin) << c.url;
    EXPECT_EQ(fw::is_own_page(c.url, own), c.own) << c.url;
  }
}

}  // namespace
