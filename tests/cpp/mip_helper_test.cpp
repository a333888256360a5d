// The helper process and its line protocol, against the fake helper.
#include <gtest/gtest.h>

#include <signal.h>

#include <future>
#include <set>
#include <thread>
#include <vector>

#include "mip/helper_output.h"
#include "mip/helper_process.h"
#include "mip_fixture.h"

namespace {

using Json = nlohmann::json;

// Sends requests through mip::ask_helper to a real child process and checks both the replies and
// what the child logged. A request starts the helper if none runs, waits for its greeting and is
// then paired with its reply by id; the ids count on when a helper is replaced. The tenant string
// scripts how the fake helper misbehaves. In its logs, starts.log has one line for each launch,
// requests.log has the lines it received, and the pid file names the helper started last. Failures
// are expected as ordinary failure replies. The last test checks the line parser alone.
const std::string kCouldNotStart = "The protection helper could not start: ";
const Json kStopped = mip::mip_failure_reply("The protection helper stopped.");

struct HelperProtocol : ::testing::Test {
  test::MipClient client;
};

TEST_F(HelperProtocol, FailedStartsAnswerWhyAndLeaveTheSlotEmptyForTheNextTry) {
  struct Case {
    std::string tenant;
    std::string detail;
  };
  // Each case spoils the greeting in another way, and the detail tells them apart: a refusal with
  // its own text, refusals that give no usable reason, an exit and silence.
  const std::vector<Case> cases = {
      {"hello=fail", "denied"},
      {"hello=fail-bare", "the helper did not start"},
      {"hello=string-ok", "the helper did not start"},
      {"hello=exit", "the helper stopped"},
      {"hello=none", "the helper did not answer"},
  };
  // Keeps the silent case short; the fixture's default is ten seconds. The value is copied to each
  // fresh client below.
  client.hello_timeout = std::chrono::milliseconds(300);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenant);
    test::MipClient fresh;
    fresh.hello_timeout = client.hello_timeout;
    auto mip = fresh.make(c.tenant);
    EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}}), mip::mip_failure_reply(kCouldNotStart + c.detail));
    EXPECT_FALSE(mip::helper_running(*mip));
    // Read before the second request, because a new helper overwrites the pid file.
    pid_t first = fresh.helper_pid();
    EXPECT_TRUE(test::process_gone(first)) << "a helper that failed to start is killed";
    mip::ask_helper(*mip, {{"cmd", "status"}});
    EXPECT_EQ(fresh.helper_lines("starts.log").size(), 2u) << "the next request starts again from the beginning";
  }
}

TEST_F(HelperProtocol, AMissingProgramAnswersTheSystemsText) {
  auto mip = client.make();
  // A client keeps the copy of the environment it was built with, so the changed path takes effect
  // only in the one built next.
  client.env["TARVO_MIP_HELPER"] = client.folder.file("no-such-helper");
  mip = client.make_with_env();
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}}), mip::mip_failure_reply(kCouldNotStart + "No such file or directory"));
}

TEST_F(HelperProtocol, StartsWithItsArgumentsIgnoresNoiseAndWritesSortedCompactRequests) {
  auto mip = client.make("hello=noisy");
  // The caller's id 99 is replaced by the client's own count, so the reply carries 1.
  Json reply = mip::ask_helper(*mip, {{"cmd", "status"}, {"id", 99}});
  EXPECT_EQ(reply, Json({{"id", 1}, {"ok", true}, {"user", "user@example.com"}}));
  EXPECT_EQ(client.helper_lines("starts.log").at(0),
            Json({"--client-id", "client", "--data", client.app_dir() + "/mip", "--app-version", "1.7.3", "--tenant",
                  "hello=noisy"})
                .dump());
  // The path is given first here, yet the logged line has cmd, id, path, as the keys are written
  // in sorted order.
  mip::ask_helper(*mip, {{"path", "/a/b.pdf"}, {"cmd", "open"}});
  EXPECT_EQ(client.helper_lines("requests.log"),
            (std::vector<std::string>{R"({"cmd":"status","id":1})", R"({"cmd":"open","id":2,"path":"/a/b.pdf"})"}));
}

TEST_F(HelperProtocol, WithoutATenantTheTenantArgumentIsLeftOutAndAnEmptyClientIdIsPassed) {
  // Only the helper's path is set; make() would fill in a client id as well.
  client.env["TARVO_MIP_HELPER"] = FAKE_MIP_HELPER;
  auto mip = client.make_with_env();
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "signout"}})["ok"], true);
  EXPECT_EQ(client.helper_lines("starts.log").at(0),
            Json({"--client-id", "", "--data", client.app_dir() + "/mip", "--app-version", "1.7.3"}).dump());
}

TEST_F(HelperProtocol, RepliesInAnyOrderReachTheirOwnRequests) {
  auto mip = client.make("order=reverse");
  // ask_helper blocks until its reply comes, so each request needs a thread of its own for both to
  // be pending at once.
  auto status = std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "status"}}); });
  auto signout = std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "signout"}}); });
  Json a = status.get(), b = signout.get();
  EXPECT_EQ(a["user"], "user@example.com");
  EXPECT_FALSE(b.contains("user"));
  // Either thread may come first, so only the pair of ids is fixed. The replies themselves are
  // told apart by "user", which only a status reply has.
  EXPECT_EQ(std::set<Json>({a["id"], b["id"]}), std::set<Json>({1, 2}));
}

TEST_F(HelperProtocol, ASecondReplyOrASecondHelloIsIgnored) {
  auto mip = client.make("twice=1");
  // An extra reply to request 1 must not be taken for the answer to request 2. The single start at
  // the end shows that the extra lines did not cost the helper its life either.
  for (int i = 1; i <= 3; ++i) {
    Json reply = mip::ask_helper(*mip, {{"cmd", "status"}});
    EXPECT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["id"], i);
  }
  EXPECT_EQ(client.helper_lines("starts.log").size(), 1u);
}

TEST_F(HelperProtocol, ALineThatIsNotUtf8StopsTheHelperAndTheNextRequestReplacesIt) {
  auto mip = client.make("garble=signout");
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}})["id"], 1);
  pid_t first = client.helper_pid();
  // The unreadable line cannot be matched to a request, so the waiting one is answered as stopped.
  // This used up id 2, which is why the next reply has id 3.
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "signout"}}), kStopped);
  Json reply = mip::ask_helper(*mip, {{"cmd", "status"}});
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["id"], 3) << "ids go on after a restart";
  EXPECT_EQ(client.helper_lines("starts.log").size(), 2u);
  EXPECT_TRUE(test::process_gone(first));
}

TEST_F(HelperProtocol, AHelperKilledMidRequestAnswersStoppedAndIsReplacedOnTheNextRequest) {
  auto mip = client.make("hang=status");
  auto waiting = std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "status"}}); });
  // Once the line is logged the request is with the helper, so the kill hits it while the caller
  // waits.
  ASSERT_TRUE(test::eventually([&] { return !client.helper_log("requests.log").empty(); }));
  ::kill(client.helper_pid(), SIGKILL);
  EXPECT_EQ(waiting.get(), kStopped);
  // The replacement has the same script and would hang on a status again, so the test asks for
  // something else.
  Json reply = mip::ask_helper(*mip, {{"cmd", "signout"}});
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["id"], 2);
}

TEST_F(HelperProtocol, AHelperThatExitsOnARequestAnswersStopped) {
  auto mip = client.make("exit=open");
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "open"}, {"path", "/x"}}), kStopped);
}

TEST_F(HelperProtocol, StoppingEndsEveryWaitAndKillsTheHelper) {
  auto mip = client.make("hang=status");
  auto first = std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "status"}}); });
  auto second = std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "status"}}); });
  // Both requests must have reached the helper before it is stopped, or one of them could start a
  // new helper afterwards.
  ASSERT_TRUE(test::eventually([&] { return client.helper_lines("requests.log").size() == 2; }));
  pid_t pid = client.helper_pid();
  mip::stop_helper(*mip);
  EXPECT_EQ(first.get(), kStopped);
  EXPECT_EQ(second.get(), kStopped);
  EXPECT_FALSE(mip::helper_running(*mip));
  EXPECT_TRUE(test::process_gone(pid));
}

TEST_F(HelperProtocol, AHelperWhoseOutputEndedCountsAsStoppedAndIsKilledByTheNextRequest) {
  auto mip = client.make("close-output=1");
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}}), kStopped);
  pid_t first = client.helper_pid();
  // Signal 0 sends nothing and only tests whether the process exists. It does, yet the helper
  // counts as not running, since no reply can come once its output has ended.
  EXPECT_EQ(::kill(first, 0), 0) << "its process still runs";
  EXPECT_FALSE(mip::helper_running(*mip));
  mip::ask_helper(*mip, {{"cmd", "status"}});
  EXPECT_TRUE(test::process_gone(first));
  EXPECT_EQ(client.helper_lines("starts.log").size(), 2u);
}

TEST_F(HelperProtocol, WritingToAHelperThatClosedItsInputFailsWithoutEndingTheProgram) {
  auto mip = client.make("close-input=1");
  // Until then SIGPIPE would end this process at the first write to the closed pipe.
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}}), kStopped);
  // Asking again shows that the first failure left both the program and the client usable.
  EXPECT_EQ(mip::ask_helper(*mip, {{"cmd", "status"}}), kStopped);
}

TEST_F(HelperProtocol, ManyConcurrentRequestsGetDistinctIdsAndTheirOwnReplies) {
  auto mip = client.make();
  std::vector<std::future<Json>> replies;
  for (int i = 0; i < 24; ++i)
    replies.push_back(std::async(std::launch::async, [&] { return mip::ask_helper(*mip, {{"cmd", "status"}}); }));
  std::set<std::uint64_t> ids;
  for (auto& r : replies) ids.insert(r.get()["id"].get<std::uint64_t>());
  EXPECT_EQ(ids.size(), 24u);
  // With 24 different ids counted from 1, a highest id of 24 means that no number was skipped.
  EXPECT_EQ(*ids.rbegin(), 24u);
  // Many threads find no helper at the same moment, but only one start may follow.
  EXPECT_EQ(client.helper_lines("starts.log").size(), 1u);
}

TEST_F(HelperProtocol, HelperChildrenInheritNoneOfOurOtherDescriptors) {
  auto mip = client.make();
  mip::ask_helper(*mip, {{"cmd", "status"}});
  // A second helper, started while the first runs, must not hold the first one's pipes.
  auto other = client.make_with_env();
  mip::ask_helper(*other, {{"cmd", "status"}});
  std::set<std::string> fds;
  // Both clients use the same app folder, so the pid file now names the second helper. An
  // inherited pipe of the first would appear here as a descriptor above 2.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(client.helper_pid()) + "/fd"))
    fds.insert(entry.path().filename().string());
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
}

TEST(HelperLines, OnlyObjectsWithANonNegativeIntegerIdCount) {
  struct Case {
    std::string line;
    std::optional<std::uint64_t> id;
  };
  // The id must fit 64 bits without a sign: 18446744073709551615 is the largest that does, and one
  // more is parsed as a floating-point number. 1.0 and 1e0 are refused for the same reason,
  // although their value is whole. Blanks around the object are allowed, other text is not.
  const std::vector<Case> cases = {
      {R"({"id":3,"ok":true})", 3},
      {"  {\"id\": 0, \"ok\": true}  \r\n", 0},
      {R"({"id":18446744073709551615})", 18446744073709551615ull},
      {R"({"id":18446744073709551616})", std::nullopt},
      {R"({"id":1.0})", std::nullopt},
      {R"({"id":1e0})", std::nullopt},
      {R"({"id":-1})", std::nullopt},
      {R"({"id":"1"})", std::nullopt},
      {R"({"ok":true})", std::nullopt},
      {R"([{"id":1}])", std::nullopt},
      {"not json", std::nullopt},
      {R"({"id":1} trailing)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto parsed = mip::parse_reply_line(c.line);
    // Stops here on a mismatch, so the optional id is read below only when it has a value.
    ASSERT_EQ(parsed.has_value(), c.id.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->id, *c.id);
    }
  }
}

}  // namespace
