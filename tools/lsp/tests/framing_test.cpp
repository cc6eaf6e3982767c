// SPDX-License-Identifier: MIT
// The frames: whole, split anywhere, several at once, and headers that
// are none.
#include <gtest/gtest.h>

#include "lsp_framing.h"

namespace params_lsp {
namespace {

// Checks that FrameReader gives back whole bodies however the bytes arrive, and that it recovers
// after headers or bodies it cannot take. The tests feed bytes and then drain the reader through
// ReadAll, which collects messages until more input is needed and counts the other results as bad
// when asked to. Draining after a feed matters, as Next hands out one result at a time.
std::vector<std::string> ReadAll(FrameReader &r, int *bad = nullptr) {
    std::vector<std::string> out;
    std::string body;
    for (;;) {
        const FrameReader::Status s = r.Next(&body);
        if (s == FrameReader::Status::kNeedMore)
            return out;
        if (s == FrameReader::Status::kMessage)
            out.push_back(body);
        else if (bad != nullptr)
            ++*bad;
    }
}

TEST(Framing, SplitAtEveryByte) {
    // The second body holds a two-byte character, so a length counted in characters would fail,
    // and one of the cuts falls inside it.
    const std::string bytes =
        Frame("{\"a\":1}") + Frame("{\"b\":\"\xC3\xA9\"}");
    // Both ends are included, so the first or the second feed may be empty.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        FrameReader r;
        r.Feed(bytes.substr(0, cut));
        std::vector<std::string> got = ReadAll(r);
        r.Feed(bytes.substr(cut));
        for (std::string &b : ReadAll(r))
            got.push_back(b);
        ASSERT_EQ(got, (std::vector<std::string>{"{\"a\":1}",
                                                 "{\"b\":\"\xC3\xA9\"}"}))
            << "cut at " << cut;
    }
}

TEST(Framing, OtherHeadersAndCase) {
    FrameReader r;
    // The name in lower case, two spaces before the number and a second header must all be
    // accepted.
    r.Feed("content-length:  2\r\nContent-Type: application/"
           "vscode-jsonrpc; charset=utf-8\r\n\r\n{}");
    EXPECT_EQ(ReadAll(r), std::vector<std::string>{"{}"});
}

TEST(Framing, BadHeadersAreSkipped) {
    struct Case {
        const char *header;
    };
    for (const char *header :
         {"Content-Type: x\r\n\r\n", "Content-Length: -1\r\n\r\n",
          "Content-Length: 1x\r\n\r\n", "Content-Length:\r\n\r\n",
          "Content-Length: 99999999999999999999\r\n\r\n"}) {
        FrameReader r;
        int bad = 0;
        // A good frame follows directly, which shows that just the bad header is skipped, and that
        // it is reported once.
        r.Feed(std::string(header) + Frame("{}"));
        EXPECT_EQ(ReadAll(r, &bad), std::vector<std::string>{"{}"}) << header;
        EXPECT_EQ(bad, 1) << header;
    }
}

TEST(Framing, ABodyTooLargeIsDroppedAsItComes) {
    FrameReader r(/*max_body=*/10);
    int bad = 0;
    r.Feed("Content-Length: 100\r\n\r\n");
    // Ten pieces of 10 bytes make up the 100 announced. Nothing may stay buffered after any of
    // them.
    for (int i = 0; i < 10; ++i) {
        r.Feed(std::string(10, 'x'));
        ReadAll(r, &bad);
        EXPECT_EQ(r.Buffered(), 0u);
    }
    // This frame is read only if exactly 100 bytes were dropped, and the large body counts as bad
    // once, not once a piece.
    r.Feed(Frame("{}"));
    EXPECT_EQ(ReadAll(r, &bad), std::vector<std::string>{"{}"});
    EXPECT_EQ(bad, 1);
}

TEST(Framing, AHeaderWithoutEndIsDropped) {
    FrameReader r;
    int bad = 0;
    // No blank line ever ends this header, so the reader has to give it up by itself, with one
    // report and fewer than 16 bytes kept.
    r.Feed(std::string(70000, 'h'));
    ReadAll(r, &bad);
    EXPECT_EQ(bad, 1);
    EXPECT_LT(r.Buffered(), 16u);
}

} // namespace
} // namespace params_lsp
