#include "platform/chromium/message_framer.h"

#include <gtest/gtest.h>

namespace cpt::platform::chromium {
namespace {

using Messages = std::vector<std::string>;

TEST(MessageFramer, SplitsAtEveryNulWhateverTheChunks) {
    const std::string stream = std::string("{\"id\":1}") + '\0' + "{}" + '\0' + '\0' + "{\"a\"";
    // Fed whole, and one byte at a time: the same messages, and the tail waits for its end.
    for (std::size_t chunk : {stream.size(), std::size_t{1}}) {
        SCOPED_TRACE(chunk);
        MessageFramer framer(1024);
        Messages got;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            for (auto& message : framer.feed(std::string_view(stream).substr(at, chunk)))
                got.push_back(message);
        EXPECT_EQ(got, (Messages{"{\"id\":1}", "{}", ""}));
        EXPECT_EQ(framer.feed(std::string(":1}") + '\0'), Messages{"{\"a\":1}"});
    }
}

TEST(MessageFramer, DropsAnOversizedMessageWholeAndKeepsTheNext) {
    MessageFramer framer(8);
    EXPECT_EQ(framer.feed("12345"), Messages{});
    // The message passes the cap in its second chunk; nothing of it is kept, up to its NUL.
    EXPECT_EQ(framer.feed("6789abc"), Messages{});
    EXPECT_EQ(framer.feed(std::string("def") + '\0' + "12345678" + '\0'), Messages{"12345678"});
    EXPECT_EQ(framer.dropped(), 1u);
}

}  // namespace
}  // namespace cpt::platform::chromium
