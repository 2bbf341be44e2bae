#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bridge/large_replies.hpp"
#include "bridge/request_bodies.hpp"

using namespace tenvra::bridge;

// The scripts are text the compiler cannot check against the host's names; a rename on one side
// would silently break every call or every big reply.
TEST(PageScripts, UseTheHostsHandlerNameAndBigReplyPath) {
  const std::string_view page = kPageScript;
  const std::string_view isolated = kIsolatedScript;
  EXPECT_NE(isolated.find(std::string("messageHandlers.") + kBridgeHandler + ";"), std::string_view::npos);
  EXPECT_NE(page.find(std::string("fetch('") + LargeReplies::kPathPrefix + "'"), std::string_view::npos);
  // The marker is tested by its character code.
  EXPECT_NE(page.find("charCodeAt(0) !== " + std::to_string(static_cast<int>(LargeReplies::kMarker))),
            std::string_view::npos);
}

TEST(PageScripts, SendBigRequestsAsBodiesOfTheHostsPathAndSize) {
  const std::string_view page = kPageScript;
  EXPECT_NE(page.find(std::string("fetch('") + RequestBodies::kPath + "/' + token, { method: 'POST'"),
            std::string_view::npos);
  // Sixteen random bytes as two hexadecimal digits each.
  EXPECT_EQ(RequestBodies::kTokenLength, 32u);
  EXPECT_NE(page.find("new Uint8Array(16)"), std::string_view::npos);
  EXPECT_NE(page.find("message.length < " + std::to_string(RequestBodies::kLargeRequest) + ")"),
            std::string_view::npos);
  EXPECT_NE(page.find(std::string("send('") + RequestBodies::kMarker + "' + token)"), std::string_view::npos);
}
