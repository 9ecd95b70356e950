#include "converter/dialog/convert_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace common;
using namespace converter;

namespace {

TEST(ConvertArgumentsTest, OptionsKindAndFile) {
  ConvertRequest request;
  ASSERT_TRUE(ParseConvertArguments({"--config", "c/config.cfg", "--frames", "every",
                                     "--no-bounding-box", "3", "a b.3ds"},
                                    request)
                  .ok());
  EXPECT_EQ(request.configFile, "c/config.cfg");
  EXPECT_EQ(request.frames, FrameChoice::Every);
  EXPECT_TRUE(request.noBoundingBox);
  EXPECT_EQ(request.modelKind, 3u);
  EXPECT_EQ(request.sourcePath, "a b.3ds");

  EXPECT_TRUE(request.pageFile.empty());

  ASSERT_TRUE(
      ParseConvertArguments({"6", "x.3ds", "--frames", "one", "--html", "x.html"}, request).ok());
  EXPECT_EQ(request.frames, FrameChoice::One);
  EXPECT_EQ(request.pageFile, "x.html");
  EXPECT_FALSE(request.noBoundingBox);
  EXPECT_TRUE(request.configFile.empty());

  const std::vector<std::vector<std::string>> refused = {{},
                                                         {"3"},
                                                         {"0", "x.3ds"},
                                                         {"7", "x.3ds"},
                                                         {"3a", "x.3ds"},
                                                         {"-3", "x.3ds"},
                                                         {"3", "x.3ds", "y.3ds"},
                                                         {"--frames"},
                                                         {"--frames", "all", "3", "x.3ds"},
                                                         {"--config", "", "3", "x.3ds"},
                                                         {"--html", "", "3", "x.3ds"},
                                                         {"--quiet", "3", "x.3ds"}};
  for (const auto& arguments : refused) {
    const Status s = ParseConvertArguments(arguments, request);
    EXPECT_FALSE(s.ok()) << ::testing::PrintToString(arguments);
    EXPECT_NE(s.message().find("usage: karvex-convert"), std::string::npos);
  }
}

}  // namespace
