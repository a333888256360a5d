// The protection client's settings, folders, names and clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "mip/paths.h"
#include "mip/remove_path.h"
#include "mip/settings.h"
#include "mip/unique_id.h"
#include "mip_fixture.h"

namespace {

namespace fs = std::filesystem;

// Checks the parts of the protection client that work without a running helper: how settings are
// read and written, where folders lie, how trees are removed and how ids are made. The tests use
// real files in temporary folders, because permission bits, links and the system's error texts are
// what they are about. Environments are passed in as lookups, so the real one has no say. The
// lookup made here owns a copy of its map and keeps an unset name (no value) apart from one set to
// an empty string, a difference that some cases depend on.
mip::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Looks at a link itself and keeps only the permission bits. If the path cannot be read the result
// is 0, which fails the comparisons with 0700.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(MipSettings, TheFileWinsWhenItHoldsANonEmptyStringElseTheEnvironmentAsItIs) {
  struct Case {
    std::optional<std::string> file;  // none: no mip.json
    std::map<std::string, std::string> env;
    std::string client_id, tenant;
  };
  // Each value is decided on its own. An empty string, a number, a file that is no JSON or one
  // whose top level is an array all fall back to the environment. Blanks are kept on reading, as
  // in " abc ", and a variable that is not valid UTF-8 reads as empty.
  const std::vector<Case> cases = {
      {std::nullopt, {{"TARVO_MIP_CLIENT_ID", " abc "}}, " abc ", ""},
      {R"({"clientId": "", "tenant": 5})", {{"TARVO_MIP_CLIENT_ID", "env-id"}, {"TARVO_MIP_TENANT", "env-t"}}, "env-id", "env-t"},
      {R"({"clientId": 7})", {}, "", ""},
      {R"([{"clientId": "in-array"}])", {{"TARVO_MIP_CLIENT_ID", "env-id"}}, "env-id", ""},
      {"not json {", {{"TARVO_MIP_TENANT", "env-t"}}, "", "env-t"},
      {R"({"clientId": " stored ", "tenant": "contoso.example", "other": 1})", {{"TARVO_MIP_CLIENT_ID", "env-id"}}, " stored ",
       "contoso.example"},
      {std::nullopt, {{"TARVO_MIP_CLIENT_ID", "bad \xff utf8"}, {"TARVO_MIP_TENANT", ""}}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.value_or("(no file)"));
    // A new folder for each case, so the settings file of one case cannot decide the next.
    test::MipClient client;
    client.env = c.env;
    auto mip = client.make_with_env();
    if (c.file) {
      fs::create_directories(client.app_dir());
      client.folder.write("data/mip.json", *c.file);
    }
    auto config = mip::load_mip_config(*mip);
    EXPECT_EQ(config.client_id, c.client_id);
    EXPECT_EQ(config.tenant, c.tenant);
  }
}

TEST(MipSettings, WritingTrimsBothValuesAndMakesTheFolder) {
  test::MipClient client;
  client.env = {{"TARVO_MIP_CLIENT_ID", " abc "}};
  auto mip = client.make_with_env();
  // The trimming covers Unicode blanks too: the ideographic space U+3000 and the no-break space
  // U+00A0 go along with the tab and the line break. An empty result means success.
  ASSERT_EQ(mip::write_mip_config(*mip, " abc ", "\t\u3000contoso.example\u00a0\n"), "");
  EXPECT_EQ(TempFolder::read(mip::mip_config_path(*mip)), "{\n  \"clientId\": \"abc\",\n  \"tenant\": \"contoso.example\"\n}");
  EXPECT_EQ(mode_of(client.app_dir()), 0700u);
  // The environment still holds " abc " with its blanks, so the trimmed value shows that the file
  // was read.
  EXPECT_EQ(mip::load_mip_config(*mip).client_id, "abc");
}

TEST(MipSettings, AFolderThatCannotBeMadeAnswersTheSystemsText) {
  test::MipClient client;
  // The app folder's own name is taken by a plain file, so no folder can be made there.
  client.folder.write("data", "a file where the folder should be");
  auto mip = client.make_with_env();
  EXPECT_EQ(mip::write_mip_config(*mip, "a", "b"), "Not a directory");
}

TEST(MipPaths, TheDataFolderComesFromXdgThenHomeThenTheSharedTempFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string path;
    bool shared;
  };
  // A relative XDG_DATA_HOME is passed over and an empty HOME counts as unset. The last two cases
  // end in a temp folder that other users can write to as well, which the shared flag records for
  // the checks made when the folder is prepared.
  const std::vector<Case> cases = {
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/app.id", false},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.id", false},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/app.id", false},
      {{}, "/tmp/Tarvo", true},
      {{{"HOME", ""}, {"TMPDIR", "/var/tmp"}}, "/var/tmp/Tarvo", true},
  };
  for (const auto& c : cases) {
    auto dir = mip::app_dir("app.id", "Tarvo", env_of(c.env));
    EXPECT_EQ(dir.path, c.path);
    EXPECT_EQ(dir.shared, c.shared);
  }
}

TEST(MipPaths, ASharedDataFolderIsMadePrivateOrRefusedUnlessItIsOurOwnFolder) {
  TempFolder root;
  // The flag asks for the strict checks; an empty answer means that the folder may be used.
  mip::AppDir fresh{root.file("fresh"), true};
  EXPECT_EQ(mip::prepare_app_dir(fresh), "");
  EXPECT_EQ(mode_of(fresh.path), 0700u);
  EXPECT_EQ(mip::prepare_app_dir(fresh), "") << "our own folder from before is used";

  fs::create_directory(root.file("elsewhere"));
  // The link is refused although it leads to a folder of our own: what counts is the entry itself.
  fs::create_directory_symlink(root.file("elsewhere"), root.file("link"));
  EXPECT_NE(mip::prepare_app_dir({root.file("link"), true}), "");
  root.write("file", "x");
  EXPECT_NE(mip::prepare_app_dir({root.file("file"), true}), "");
  // Giving a folder to another owner takes root's rights, so this case is left out for ordinary
  // users.
  if (::geteuid() == 0) {
    fs::create_directory(root.file("theirs"));
    ASSERT_EQ(::chown(root.file("theirs").c_str(), 65534, 65534), 0);
    EXPECT_EQ(mip::prepare_app_dir({root.file("theirs"), true}), "The folder " + root.file("theirs") + " is not a private folder of this user.");
  }
}

TEST(MipPaths, TheTempRootIsNotClearedThroughASharedFolderThatIsNotOurs) {
  TempFolder root;
  // Through the link, the temp root's path would lead to this tree. If the clean-up followed it,
  // "keep" would be gone.
  fs::create_directories(root.file("elsewhere/mip-tmp/keep"));
  fs::create_directory_symlink(root.file("elsewhere"), root.file("Tarvo"));
  // Built by hand because the test client marks its app folder as not shared.
  mip::MipSettings settings;
  settings.app_dir = {root.file("Tarvo"), true};
  mip::Mip mip(std::move(settings));
  mip::clear_mip_temp(mip);
  EXPECT_TRUE(fs::exists(root.file("elsewhere/mip-tmp/keep")));
}

TEST(MipPaths, TheResourceFolderAndTheHelperPath) {
  // Stands in for the disk, so the result depends only on the folders named in each call.
  auto exists = [](const std::set<std::string>& folders) {
    return [folders](const std::string& p) { return folders.count(p) != 0; };
  };
  auto none = env_of({});
  // For /opt/t/bin the lib folder beside bin is taken if it exists; otherwise the answer is the
  // one under /usr/lib.
  EXPECT_EQ(mip::resource_dir("/opt/t/bin/tarvo", "Tarvo", none, exists({"/opt/t/lib/Tarvo"})), "/opt/t/lib/Tarvo");
  EXPECT_EQ(mip::resource_dir("/opt/t/bin/tarvo", "Tarvo", none, exists({})), "/usr/lib/Tarvo");
  // Inside a mounted AppImage the folder is taken from the mount, even though the lookup reports
  // that nothing exists.
  EXPECT_EQ(mip::resource_dir("/tmp/.mount_x/usr/bin/tarvo", "Tarvo",
                              env_of({{"APPIMAGE", "/home/u/T.AppImage"}, {"APPDIR", "/tmp/.mount_x"}}), exists({})),
            "/tmp/.mount_x/usr/lib/Tarvo");
  // Without a path to the program there is nothing to start from, so there is no resource folder;
  // the helper's path is then relative, as checked below.
  EXPECT_EQ(mip::resource_dir("", "Tarvo", none, exists({})), std::nullopt);

  test::MipClient client;
  client.resource_dir = "/usr/lib/Tarvo";
  EXPECT_EQ(mip::helper_path(*client.make_with_env()), "/usr/lib/Tarvo/mip/TarvoMip.exe");
  client.resource_dir.reset();
  EXPECT_EQ(mip::helper_path(*client.make_with_env()), "mip/TarvoMip.exe");
  client.env["TARVO_MIP_HELPER"] = "";
  EXPECT_EQ(mip::helper_path(*client.make_with_env()), "") << "a set variable is used as it is, even empty";
}

TEST(RemovePath, RemovesTreesButNeverFollowsALinkOutOfThem) {
  TempFolder root;
  fs::create_directories(root.file("outside/deep"));
  root.write("outside/deep/keep.pdf", "keep");
  fs::create_directories(root.file("tree/a/b/c"));
  root.write("tree/a/b/c/file", "x");
  root.write("tree/top", "x");
  fs::create_directory_symlink(root.file("outside"), root.file("tree/a/to-outside"));
  fs::create_symlink(root.file("outside/deep/keep.pdf"), root.file("tree/a/b/to-file"));
  // Opening a fifo can block until another process opens its other end, so it has to be removed
  // without being opened.
  ASSERT_EQ(::mkfifo(root.file("tree/fifo").c_str(), 0600), 0);

  mip::remove_path(root.file("tree"));
  // symlink_status does not follow links, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.file("tree"))));
  EXPECT_EQ(TempFolder::read(root.file("outside/deep/keep.pdf")), "keep");

  fs::create_directory_symlink(root.file("outside"), root.file("link"));
  mip::remove_path(root.file("link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.file("link"))));
  EXPECT_EQ(TempFolder::read(root.file("outside/deep/keep.pdf")), "keep") << "a link to a folder goes, the folder stays";

  mip::remove_path(root.file("outside/deep/keep.pdf"));
  EXPECT_FALSE(fs::exists(root.file("outside/deep/keep.pdf")));
  // A missing path and an empty one are accepted without an error, so callers may clean up without
  // checking first.
  mip::remove_path(root.file("missing"));
  mip::remove_path("");
}

TEST(UniqueId, DigitsEndingInOurProcessIdThatNeverRepeat) {
  std::string pid = std::to_string(::getpid());
  // Each thread fills a list of its own, so no lock is needed. The outer vector has its full size
  // from the start, which keeps the references held by the threads valid.
  std::vector<std::vector<std::string>> made(8);
  std::vector<std::thread> threads;
  for (auto& ids : made)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 5000; ++i) ids.push_back(mip::unique_id());
    });
  // The lists may be read only after every thread has ended.
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& ids : made)
    for (const auto& id : ids) {
      ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
      ASSERT_TRUE(id.ends_with(pid)) << id;
      all.insert(id);
    }
  // 8 threads with 5000 ids each make 40000; a single repeat would leave the set smaller.
  EXPECT_EQ(all.size(), 40000u);
}

}  // namespace
