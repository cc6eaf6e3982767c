// SPDX-License-Identifier: MIT
// The document's C calls hold their document in the standard library's
// containers, whose memory comes from operator new: when the k-th operator
// new of a load and its lookups throws, for every k, the calls give their
// defaults and an out-of-memory error, no exception leaves them, and no
// host block is left live. This executable replaces the global operator
// new, so it holds nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "host/alloc.h"
#include "params/doc.h"

#include "support/failing_new.h"

namespace {

// A load and one of each lookup with the `fail`-th operator new throwing
// (0: none); `used` gets the number of operator new calls they made. The
// result: what they read, or the error's status.
std::string RunFailingAt(long fail, long *used, params_doc_status *status) {
    static const char text[] = "[a section name long enough for the heap]\n"
                               "a name long enough for the heap = 12\n"
                               "a list = a value long enough for the heap, b\n";
    const char *section = "a section name long enough for the heap";
    params_options in{};
    in.text = text;
    in.length = sizeof text - 1;
    in.name = "a/long/enough/name/for/the/heap.conf";
    params_doc_error error{};
    calls = 0;
    fail_at = fail;
    counting = true;
    params_doc *doc = params_doc_load(&in, 0, &error);
    const long long n = params_doc_get_int(
        doc, section, "a   name long enough for the heap", -1, &error);
    size_t count = 0;
    char **list =
        params_doc_get_list(doc, section, "a list", nullptr, &count, &error);
    char **names = params_doc_names(doc, section, &count, &error);
    counting = false;
    *used = calls;
    *status = error.status;
    std::string out = std::to_string(n);
    for (char **l : {list, names})
        for (size_t i = 0; l != nullptr && l[i] != nullptr; ++i)
            out += std::string(" ") + l[i];
    params_doc_list_free(list);
    params_doc_list_free(names);
    params_doc_free(doc);
    params_doc_error_clear(&error);
    return out;
}

TEST(DocNewFailure, EveryThrowingNewIsAnOutOfMemoryError) {
    long used = 0;
    params_doc_status status = PARAMS_DOC_BAD_ARGUMENT;
    const std::string clean = RunFailingAt(0, &used, &status);
    ASSERT_EQ(status, PARAMS_DOC_OK);
    ASSERT_EQ(clean, "12 a value long enough for the heap b "
                     "a name long enough for the heap a list");
    ASSERT_GT(used, 0);
    for (long k = 1; k <= used + 1; ++k) {
        const HostBlocks alloc;
        long ignored = 0;
        const std::string got = RunFailingAt(k, &ignored, &status);
        if (k <= used)
            EXPECT_EQ(status, PARAMS_DOC_OUT_OF_MEMORY) << k;
        else
            EXPECT_EQ(got, clean);
        EXPECT_EQ(alloc.live(), 0) << k;
    }
}

} // namespace
