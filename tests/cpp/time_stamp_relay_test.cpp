// The page server's "/tsa" relay over real sockets: queries reach the one configured authority (a
// local `openssl ts -reply`) and its replies come back; everything else is refused, the
// oversized before its body is read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/asset_server.h"
#include "shell/timestamps/time_stamp_service.h"
#include "temp_folder.h"

namespace {

// Holds the authority's key and certificate and the CA certificate. The macro has to come from the
// build.
const std::string kSign = std::string(TARVO_SOURCE_DIR) + "/tests/fixtures/sign/";

// Tests that need the tool skip themselves when this is false; the settings and routing tests run
// without it.
bool have_openssl() { return std::system("openssl version >/dev/null 2>&1") == 0; }

// Binding to port 0 lets the system choose, and getsockname then tells which port it was. The
// socket is closed before returning, so a server can bind the port, or a test can use it as an
// address where nobody listens.
unsigned free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

struct Reply {
  // Stays 0 when there was no connection or no complete HTTP/1.1 head.
  unsigned status = 0;
  std::string head;
  std::string body;
};

// Sends raw request bytes to 127.0.0.1:port and reads the answer until the server closes, or
// until `seconds` pass without a byte (status stays 0 then).
Reply http_exchange(unsigned port, const std::string& request, int seconds = 10) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Limits each single recv, not the whole exchange, so a slow answer that keeps sending is read
  // to its end.
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Reply reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return reply;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char buf[8192];
  // Stops at 0, when the server has closed, or at -1, on a timeout or error. Requests carry
  // "Connection: close" so that the normal end is the first one. Bytes that came before a timeout
  // are still parsed below.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<size_t>(n));
  ::close(fd);
  auto end = all.find("\r\n\r\n");
  if (all.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
  reply.status = static_cast<unsigned>(std::stoi(all.substr(9, 3)));
  reply.head = all.substr(0, end);
  reply.body = all.substr(end + 4);
  return reply;
}

// `extra` must hold whole header lines, each with its own line end, because the blank line that
// closes the head follows it directly. The body may be binary: its length is taken from the
// string, not from a terminator.
std::string post(const std::string& type, const std::string& body, const std::string& extra = "") {
  return "POST /tsa HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  char buf[4096];
  for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = p ? ::pclose(p) : -1;
  // Output counts only when the command exits with 0. An empty result therefore means failure as
  // well as no output, and callers check for it.
  return status == 0 ? out : "";
}

// A time-stamping authority on its own thread: answers every POST with `openssl ts -reply`, or
// with `oversized` bytes when set. Records what it received.
class Authority {
 public:
  // The folder is kept by reference and must outlive this object, so tests declare it first. It
  // holds the serial and configuration files that openssl reads while answering.
  explicit Authority(const TempFolder& dir, std::size_t oversized = 0) : dir_(dir), oversized_(oversized) {
    dir_.write("serial", "01\n");
    dir_.write("tsa.cnf", "[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = " + dir_.file("serial") +
                              "\ncrypto_device = builtin\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                              "digests = sha256\ness_cert_id_alg = sha256\n");
    // Hands the port from the server thread to the constructor, which waits for it below. context_
    // and loop_ are set before the value is, so the destructor can use them from the test's
    // thread. The wait also keeps this local alive until the thread has used it.
    std::promise<unsigned> bound;
    auto port = bound.get_future();
    thread_ = std::thread([this, &bound] {
      context_ = g_main_context_new();
      // The server attaches to the thread's default context when it starts listening. Without this
      // push its requests would go to the global context, which nobody runs here.
      g_main_context_push_thread_default(context_);
      loop_ = g_main_loop_new(context_, FALSE);
      server_ = soup_server_new(nullptr, nullptr);
      soup_server_add_handler(server_, nullptr, &Authority::handle, this, nullptr);
      // Port 0 again lets the system choose; the real number is read back from the server's list
      // of addresses.
      soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
      GSList* uris = soup_server_get_uris(server_);
      bound.set_value(static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      g_main_loop_run(loop_);
      g_object_unref(server_);
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    port_ = port.get();
  }
  ~Authority() {
    // The quit is queued on the server's own context and runs on its thread. After that
    // g_main_loop_run returns, the thread releases server, loop and context itself, and join waits
    // for that.
    g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; }, loop_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stamp"; }
  std::vector<std::string> received() {
    // Requests are recorded on the server thread while tests read from their own, so the list is
    // copied under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<Authority*>(data);
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    // An empty body can come with a null data pointer, which must not reach the string
    // constructor. The bytes are copied before the body is released.
    std::string query(bytes ? bytes : "", size);
    g_bytes_unref(body);
    const char* type = soup_message_headers_get_content_type(soup_server_message_get_request_headers(msg), nullptr);
    {
      // The lock covers only the recording, not the openssl run. Recording comes before the
      // answer, so a client that has its reply will find its query in the list.
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->received_.push_back(std::string(type ? type : "") + "|" + query);
    }
    std::string reply;
    if (self->oversized_) {
      reply.assign(self->oversized_, 'x');
    } else {
      // Rewritten for each request, which works because one thread handles them one after another.
      std::string q = self->dir_.write("q.der", query);
      reply = run("openssl ts -reply -config " + self->dir_.file("tsa.cnf") + " -queryfile " + q + " -inkey " + kSign +
                  "tsa.key -signer " + kSign + "tsa.pem 2>/dev/null");
    }
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    // The reply is a local string that ends with this function, so the server has to take a copy.
    soup_server_message_set_response(msg, "application/timestamp-reply", SOUP_MEMORY_COPY, reply.data(), reply.size());
  }

  const TempFolder& dir_;
  std::size_t oversized_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

// The page server with the relay of a settings file naming `target` (none when empty).
struct PageServer {
  TempFolder dir;
  fw::AssetTable table;
  std::unique_ptr<fw::AssetServer> server;
  // Chosen before the constructor body runs, because the relay and the listening server need the
  // same number: the relay accepts the page's own origin by its port.
  unsigned port = free_port();

  explicit PageServer(const std::string& target) {
    std::string settings = dir.write("tsa.json", target.empty() ? "{}" : "{\"url\": \"" + target + "\"}");
    server = std::make_unique<fw::AssetServer>(table, shell::time_stamp_relays(port, settings));
    // start answers with an error text, and an empty one means success.
    EXPECT_EQ(server->start(port), "");
  }
};

std::string make_query(const TempFolder& dir) {
  std::string data = dir.write("data.txt", "the signature value stands in here");
  // The query goes to standard output in binary form and carries a random nonce, so two queries
  // for the same data differ. -cert asks for the signer's certificate in the reply.
  return run("openssl ts -query -data " + data + " -sha256 -cert 2>/dev/null");
}

}  // namespace

TEST(TimeStampSetting, OnlyAnHttpAddressInTheSettingsFileCounts) {
  TempFolder dir;
  struct Case {
    const char* content;
    const char* url;
  } cases[] = {
      {R"({"url": "https://tsa.example.org/stamp"})", "https://tsa.example.org/stamp"},
      {R"({"url": "http://127.0.0.1:8080"})", "http://127.0.0.1:8080"},
      {R"({"url": "file:///etc/passwd"})", ""},
      {R"({"url": "/tsa"})", ""},
      {R"({"url": 42})", ""},
      {R"(["https://tsa.example.org"])", ""},
      {"not json", ""},
  };
  // The same file is overwritten for each case. Wrong schemes, wrong types and broken JSON all
  // give an empty address instead of an exception.
  for (const auto& c : cases) EXPECT_EQ(shell::read_time_stamp_url(dir.write("tsa.json", c.content)), c.url) << c.content;
  EXPECT_EQ(shell::read_time_stamp_url(dir.file("missing.json")), "");
}

TEST(TimeStampRelay, AnswersBeforeTheBodyByMethodTypeLengthAndOrigin) {
  auto route = shell::time_stamp_relay(47615, "/nonexistent");
  const std::string q = "application/timestamp-query";
  EXPECT_EQ(fw::relay_answer_before_body(route, "GET", "", std::nullopt, std::nullopt), 404u) << "nothing configured";
  EXPECT_EQ(fw::relay_answer_before_body(route, "POST", q, 100, std::nullopt), 404u) << "nothing configured";
  // Up to here the route has no target and answers 404 to everything. Setting one directly lets
  // the rules below be checked without a settings file or a server.
  route.target = "https://tsa.example.org/";
  struct Case {
    const char* method;
    std::string type;
    std::optional<std::uint64_t> length;
    std::optional<std::string_view> origin;
    // 0 means no early answer: the body may be read and forwarded. The last row shows an order of
    // checks, since a foreign origin with OPTIONS gives 405 for the method and not 403. A length
    // of 16 * 1024 + 1 = 16385 is refused, and a POST without an origin is accepted.
    unsigned status;
  } cases[] = {
      {"GET", "", std::nullopt, std::nullopt, 204},
      {"HEAD", "", std::nullopt, std::nullopt, 204},
      {"POST", q, 100, std::nullopt, 0},
      {"POST", q, 100, "http://localhost:47615", 0},
      {"POST", q, 100, "http://127.0.0.1:47615", 0},
      {"POST", q, 100, "http://localhost:47616", 403},
      {"POST", q, 100, "https://evil.example", 403},
      {"POST", q, 100, "null", 403},
      {"POST", "text/plain", 100, std::nullopt, 415},
      {"POST", "application/timestamp-reply", 100, std::nullopt, 415},
      {"POST", q, std::nullopt, std::nullopt, 411},
      {"POST", q, 16 * 1024 + 1, std::nullopt, 413},
      {"PUT", q, 100, std::nullopt, 405},
      {"OPTIONS", "", std::nullopt, "https://evil.example", 405},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::relay_answer_before_body(route, c.method, c.type, c.length, c.origin), c.status) << c.method << " " << c.type;
}

TEST(TimeStampRelay, ForwardsQueriesToTheConfiguredAuthorityAndItsRepliesBack) {
  if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
  TempFolder dir;
  Authority authority(dir);
  PageServer page(authority.url());
  std::string query = make_query(dir);
  ASSERT_FALSE(query.empty());

  // A GET is answered by the relay itself and tells a page that time stamps are available. The
  // authority's list below holds only the POST, so the GET was not passed on.
  EXPECT_EQ(http_exchange(page.port, "GET /tsa HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n").status, 204u);
  Reply reply = http_exchange(page.port, post("application/timestamp-query", query, "Origin: http://localhost:" + std::to_string(page.port) + "\r\n"));
  ASSERT_EQ(reply.status, 200u) << reply.head;
  EXPECT_NE(reply.head.find("Content-Type: application/timestamp-reply"), std::string::npos) << reply.head;
  ASSERT_EQ(authority.received(), std::vector<std::string>{"application/timestamp-query|" + query});

  // The reply is the authority's own and answers this query.
  std::string r = dir.write("reply.der", reply.body);
  std::string q = dir.write("query.der", query);
  // Checks the signature chain up to the fixture CA and that the reply matches this query. If
  // verification fails, run gives an empty string and the search finds nothing.
  EXPECT_NE(run("openssl ts -verify -queryfile " + q + " -in " + r + " -CAfile " + kSign + "ca.pem -untrusted " + kSign +
                "tsa.pem 2>&1")
                .find("Verification: OK"),
            std::string::npos);
}

TEST(TimeStampRelay, RefusesWhatIsNotAQueryAndNeverReadsAnOversizedBody) {
  if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
  TempFolder dir;
  Authority authority(dir);
  PageServer page(authority.url());
  std::string query = make_query(dir);

  // Each request breaks one rule: the wrong content type, a foreign origin, and a chunked body
  // that announces no length.
  EXPECT_EQ(http_exchange(page.port, post("text/plain", query)).status, 415u);
  EXPECT_EQ(http_exchange(page.port, post("application/timestamp-query", query, "Origin: https://evil.example\r\n")).status, 403u);
  EXPECT_EQ(http_exchange(page.port, "POST /tsa HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: application/timestamp-query\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n").status,
            411u);
  // Headers announcing 100 MB and no body at all: the answer comes without waiting for it.
  Reply big = http_exchange(page.port, "POST /tsa HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: application/timestamp-query\r\n"
                                  "Content-Length: 100000000\r\n\r\n", 5);
  // A server waiting for the announced body would let the 5 seconds pass, and the status would be
  // 0 instead of 413.
  EXPECT_EQ(big.status, 413u);
  EXPECT_TRUE(authority.received().empty()) << "nothing reached the authority";
}

TEST(TimeStampRelay, AnUnreachableOrOversizedAuthorityIsABadGateway) {
  if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
  TempFolder dir;
  std::string query = make_query(dir);
  {
    // The port was just released and nobody listens on it, so the relay cannot connect and answers
    // 502 in the authority's place.
    PageServer page("http://127.0.0.1:" + std::to_string(free_port()) + "/");
    EXPECT_EQ(http_exchange(page.port, post("application/timestamp-query", query)).status, 502u);
  }
  {
    // The authority answers 200 with 2 MiB, and the relay must turn that into a 502 instead of
    // passing it on. The page server is declared second, so it shuts down before the authority
    // does.
    Authority flood(dir, 2 * 1024 * 1024);
    PageServer page(flood.url());
    EXPECT_EQ(http_exchange(page.port, post("application/timestamp-query", query)).status, 502u);
  }
}

TEST(TimeStampRelay, WithoutASettingNoRelayIsInstalled) {
  TempFolder dir;
  // An absent file and a file without an address both give an empty list, so the page server gets
  // no "/tsa" route at all.
  EXPECT_TRUE(shell::time_stamp_relays(47615, dir.write("tsa.json", "{}")).empty());
  EXPECT_TRUE(shell::time_stamp_relays(47615, dir.file("missing.json")).empty());
  ASSERT_EQ(shell::time_stamp_relays(47615, dir.write("tsa.json", R"({"url": "https://tsa.example.org/"})")).size(), 1u);
}
