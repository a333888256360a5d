/*
 * Checks that a packed table of web assets answers page requests with the right bytes and content
 * type. The fixture builds a small pack in memory and loads it into a table, and its body helper
 * turns a served asset into text for comparison. Path lookup, content types and damaged packs are
 * checked in turn, the types partly through the table and partly by calling the type function
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets.h"
#include "asset_pack.h"

namespace {

struct AssetsTest : ::testing::Test {
  std::vector<std::uint8_t> pack = make_pack({
      {"/index.html", "<!doctype html><title>Tarvo</title>"},
      {"/office/office.js", "export const x = 1;"},
      {"/rhwp/index.html", "<!doctype html>editor"},
      {"/vendor/pdfjs/cmaps/UniKS-UCS2-H.bcmap", std::string("\xe0\x01\x02", 3)},
      {"/vendor/fonts/Nanum-Gothic.woff2", "wOF2rest"},
      {"/about.html", "<p>about</p>"},
  });
  // Members are initialised in declaration order, so this must stay below pack, from which it is
  // built.
  fw::AssetTable table{pack};

  std::string body(const std::string& request) {
    auto asset = table.serve(request);
    return asset ? std::string(asset->bytes.begin(), asset->bytes.end()) : "<none>";
  }
};

TEST_F(AssetsTest, RequestPathsResolveThroughTheFallbacks) {
  const std::string page = "<!doctype html><title>Tarvo</title>";
  // Other names are tried before the index page: a trailing slash is dropped, /rhwp finds
  // /rhwp/index.html and /about finds /about.html. %2D and %2d both decode to a hyphen. /tsa
  // matches none of these, so it gets the page.
  const std::pair<const char*, std::string> cases[] = {
      {"/", page},
      {"", page},
      {"/index.html", page},
      {"/office/office.js", "export const x = 1;"},
      {"/office/office.js/", "export const x = 1;"},
      {"/rhwp/", "<!doctype html>editor"},
      {"/rhwp", "<!doctype html>editor"},
      {"/about", "<p>about</p>"},
      {"/tsa", page},
      {"/vendor/fonts/Nanum%2DGothic.woff2", "wOF2rest"},
      {"/vendor/fonts/Nanum%2dGothic.woff2", "wOF2rest"},
      // Hostile or broken paths only ever find table entries or the page.
      {"/../../etc/passwd", page},
      {"/vendor/..%2F..%2Fetc%2Fpasswd", page},
      {"/%2e%2e/index.html", page},
      {"/%zz%4", page},
      {"/%", page},
      {"/%ff%fe", page},
      {"//office/office.js", page},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(body(request), expected) << request;
  EXPECT_EQ(body("/" + std::string(100000, 'a')), page);
}

TEST_F(AssetsTest, ContentTypesComeFromSignatureThenExtension) {
  auto type = [&](const char* path) { return table.serve(path)->content_type; };
  EXPECT_EQ(type("/"), "text/html");
  EXPECT_EQ(type("/office/office.js"), "text/javascript");
  // These three bytes match no signature and the extension has no type of its own, so the answer
  // is text/html, as for .pfb below. A name without an extension gets application/octet-stream
  // instead, and a dot in a folder name, as in /dir.d/LICENSE, does not count.
  EXPECT_EQ(type("/vendor/pdfjs/cmaps/UniKS-UCS2-H.bcmap"), "text/html");
  EXPECT_EQ(type("/vendor/fonts/Nanum-Gothic.woff2"), "font/woff2");

  // Empty content leaves the extension to decide. The PNG and WebAssembly signatures must win over
  // it, so /picture.txt holding PNG bytes is image/png.
  const std::vector<std::uint8_t> none, png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, wasm{0, 'a', 's', 'm', 1, 0, 0, 0};
  const std::tuple<const char*, std::vector<std::uint8_t>, const char*> cases[] = {
      {"/a.css", none, "text/css"},         {"/a.less", none, "text/css"},
      {"/a.sass", none, "text/css"},        {"/a.styl", none, "text/css"},
      {"/a.csv", none, "text/csv"},         {"/a.html", none, "text/html"},
      {"/a.ico", none, "image/vnd.microsoft.icon"},
      {"/a.mjs", none, "text/javascript"},  {"/a.json", none, "application/json"},
      {"/a.jsonld", none, "application/ld+json"},
      {"/a.mp4", none, "video/mp4"},        {"/a.bin", none, "application/octet-stream"},
      {"/a.rtf", none, "application/rtf"},  {"/a.svg", none, "image/svg+xml"},
      {"/a.txt", none, "text/plain"},       {"/a.pfb", none, "text/html"},
      {"/LICENSE", none, "application/octet-stream"},
      {"/dir.d/LICENSE", none, "application/octet-stream"},
      {"/x.JS", none, "text/javascript"},
      {"/picture.txt", png, "image/png"},   {"/engine.bin", wasm, "application/wasm"},
  };
  for (const auto& [path, content, expected] : cases) EXPECT_EQ(fw::asset_content_type(path, content), expected) << path;
}

TEST(AssetPack, BrokenPacksGiveAnEmptyTable) {
  std::vector<std::uint8_t> truncated = make_pack({{"/index.html", "hello"}});
  truncated.resize(truncated.size() - 3);
  EXPECT_EQ(fw::AssetTable(truncated).size(), 0u);
  EXPECT_EQ(fw::AssetTable(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}).size(), 0u);
  // An empty table has no index page to fall back on, so even the root path finds nothing.
  EXPECT_FALSE(fw::AssetTable(std::vector<std::uint8_t>{}).serve("/"));
}

}  // namespace
