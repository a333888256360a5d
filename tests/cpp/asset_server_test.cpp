// The local page server as any process on the machine can reach it: it hands out pages, and a
// request that would send it data is answered before that data is read.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/asset_server.h"
#include "framework/assets.h"
#include "framework/unique_fd.h"
#include "asset_pack.h"
#include "peak_memory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

unsigned free_port() {
  fw::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

fw::UniqueFd connect_to(unsigned port) {
  fw::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fw::UniqueFd();
  return fd;
}

// Sends `head`, then up to `body_bytes` of body while watching for the answer, as a client that
// means to send it all would. Answers what the server said (empty when it said nothing within
// the time) and how much of the body went out.
struct Exchange {
  std::string answer;
  std::size_t sent = 0;
};

Exchange send_request(unsigned port, const std::string& head, std::size_t body_bytes) {
  Exchange out;
  fw::UniqueFd fd = connect_to(port);
  if (!fd) return out;
  if (::send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) return out;
  std::vector<char> chunk(kMiB, 'x');
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    short wanted = POLLIN;
    if (out.sent < body_bytes) wanted |= POLLOUT;
    pollfd p{fd.get(), wanted, 0};
    if (::poll(&p, 1, 200) < 0) break;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.answer.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (p.revents & POLLOUT) {
      std::size_t want = std::min(chunk.size(), body_bytes - out.sent);
      ssize_t n = ::send(fd.get(), chunk.data(), want, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (n > 0) out.sent += static_cast<std::size_t>(n);
    }
  }
  return out;
}

struct AssetServerTest : ::testing::Test {
  std::vector<std::uint8_t> pack = make_pack({{"/index.html", "<!doctype html><title>Tarvo</title>"}});
  fw::AssetTable table{pack};
  fw::AssetServer server{table};
  unsigned port = free_port();
  void SetUp() override { ASSERT_EQ(server.start(port), ""); }
};

TEST_F(AssetServerTest, MethodsThatSendDataAreRefusedBeforeTheirBodyIsRead) {
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE", "OPTIONS", "PROPFIND"}) {
    PeakMemory peak;
    // A client announcing a gigabyte and sending as fast as the server reads.
    auto exchange = send_request(port,
                                 std::string(method) + " / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1073741824\r\n\r\n",
                                 256 * kMiB);
    EXPECT_EQ(exchange.answer.rfind("HTTP/1.1 405", 0), 0u) << method << ": " << exchange.answer.substr(0, 200);
    EXPECT_NE(exchange.answer.find("Allow: GET, HEAD"), std::string::npos) << method;
    // Nothing of the body was kept, and the server stopped taking it.
    EXPECT_LT(peak.growth_mib(), 24) << method;
    EXPECT_LT(exchange.sent, 128 * kMiB) << method;
  }
  // The server goes on serving pages.
  auto get = send_request(port, "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 0);
  EXPECT_EQ(get.answer.rfind("HTTP/1.1 200", 0), 0u) << get.answer;
}

TEST_F(AssetServerTest, ReadsStillAnswerAndABodySentWithThemIsNotKept) {
  PeakMemory peak;
  auto get = send_request(port, "GET /index.html HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 0);
  EXPECT_EQ(get.answer.rfind("HTTP/1.1 200", 0), 0u) << get.answer;
  EXPECT_NE(get.answer.find("<title>Tarvo</title>"), std::string::npos);

  auto head = send_request(port, "HEAD / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n", 0);
  EXPECT_EQ(head.answer.rfind("HTTP/1.1 200", 0), 0u) << head.answer;
  EXPECT_EQ(head.answer.find("<title>"), std::string::npos);

  const std::size_t body = 96 * kMiB;
  auto with_body = send_request(port,
                                "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(body) + "\r\n\r\n",
                                body);
  EXPECT_EQ(with_body.answer.rfind("HTTP/1.1 200", 0), 0u) << with_body.answer.substr(0, 200);
  EXPECT_LT(peak.growth_mib(), 48);
}

}  // namespace
