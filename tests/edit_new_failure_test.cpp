// SPDX-License-Identifier: MIT
// params_edit() records its parses with the standard library's containers,
// whose memory comes from operator new, not from the host's allocator:
// when the k-th operator new of a call throws, for every k, the edit is
// refused for memory (or done with the bytes of a run without failures),
// no exception leaves the C call, and no host block is left live. This
// executable replaces the global operator new, so it holds nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "host/alloc.h"
#include "params/edit.h"

#include "support/failing_new.h"

namespace {

struct Outcome {
    params_edit_status status;
    params_edit_refusal refusal;
    std::string text;
};

// One edit with the `fail`-th operator new throwing (0: none); `used`
// gets the number of operator new calls the edit made.
Outcome EditFailingAt(const std::string &before, params_edit_kind kind,
                      long fail, long *used) {
    params_edit_input in{};
    in.text = before.data();
    in.length = before.size();
    in.path = "a/long/enough/name/for/the/heap.conf";
    params_edit_request rq{};
    rq.kind = kind;
    rq.section = "a";
    rq.name = "a name long enough for the heap";
    rq.value = "a value long enough for the heap";
    params_edit_result r;
    calls = 0;
    fail_at = fail;
    counting = true;
    const params_edit_status s = params_edit(&in, &rq, &r);
    counting = false;
    *used = calls;
    Outcome out{s, r.refusal,
                r.text != nullptr ? std::string(r.text, r.length) : ""};
    params_edit_free(&r);
    return out;
}

TEST(EditNewFailure, EveryThrowingNewIsRefusedForMemory) {
    const std::string before =
        "x = 0\n[a]\na name long enough for the heap = 1\n[b]\ny = 2\n";
    for (params_edit_kind kind :
         {PARAMS_EDIT_SET, PARAMS_EDIT_ADD, PARAMS_EDIT_UNSET}) {
        SCOPED_TRACE(kind);
        long used = 0;
        const Outcome clean = EditFailingAt(before, kind, 0, &used);
        ASSERT_EQ(clean.status, PARAMS_EDIT_DONE);
        ASSERT_GT(used, 0);
        for (long k = 1; k <= used + 1; ++k) {
            const HostBlocks alloc;
            long ignored = 0;
            const Outcome o = EditFailingAt(before, kind, k, &ignored);
            if (k <= used) {
                EXPECT_EQ(o.status, PARAMS_EDIT_REFUSED) << k;
                EXPECT_EQ(o.refusal, PARAMS_EDIT_OUT_OF_MEMORY) << k;
            } else {
                EXPECT_EQ(o.status, PARAMS_EDIT_DONE);
                EXPECT_EQ(o.text, clean.text);
            }
            EXPECT_EQ(alloc.live(), 0) << k;
        }
    }
}

} // namespace
