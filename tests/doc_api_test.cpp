// SPDX-License-Identifier: MIT
// The document's C calls (params/doc.h): each conversion and its errors as
// a table, the load's errors with their places, the options it takes from
// params_options, the first error kept over a run of calls, and sections
// and names in file order.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "params/doc.h"
#include "support/temp_dir.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a Doc made from a failed load frees
// nothing.
struct DocFree {
    void operator()(params_doc *d) const { params_doc_free(d); }
};
using Doc = std::unique_ptr<params_doc, DocFree>;

// An error record that frees itself.
struct Error {
    // Zeroed, so that the destructor hands over a record with known contents even when no call has
    // written to it.
    params_doc_error e{};
    Error() = default;
    // The record holds pointers such as message. A copy would share them, and both destructors
    // would then clear the same strings.
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { params_doc_error_clear(&e); }
};

// Parses from memory, with name standing in for the file in messages ("t.conf:3: ..."). Callers
// pass temporary strings that are gone once the statement ends, and read the document afterwards,
// so these tests also rely on the document not pointing into the text. A failed load gives an
// empty Doc.
Doc LoadText(const std::string &text, params_doc_error *error,
             unsigned flags = 0, const char *name = "t.conf") {
    params_options in{};
    in.text = text.data();
    in.length = text.size();
    in.name = name;
    return Doc(params_doc_load(&in, flags, error));
}

// A list handed out by the library, read into strings and freed; `count`
// is read once the call that sets it has returned.
std::vector<std::string> Take(char **list, const size_t &count) {
    // The count comes by reference because callers write Take(call(&n), n): the order in which
    // arguments are evaluated is not fixed, so a copy of n could be taken before the call sets it.
    std::vector<std::string> out;
    for (size_t i = 0; list != nullptr && list[i] != nullptr; ++i)
        out.emplace_back(list[i]);
    // The loop stops at the null entry that ends the list, and the count the library reported must
    // agree with it. A null list gives no strings, so its count must be 0.
    EXPECT_EQ(out.size(), count);
    params_doc_list_free(list);
    return out;
}

enum class Kind { integer, boolean, number };

// The expected value is a double for all three kinds. The largest 64-bit integer has no exact
// double, but the row's constant and the cast in Get both round to 9223372036854775808, so they
// still compare equal.
struct Conversion {
    Kind kind;
    const char *value;
    double expected; // when status is OK; else the fallback must come back
    params_doc_status status;
    const char *problem; // the message's words after the name
};

// The whole value has to convert: "yess" and "1.5" as an integer fail rather than being cut short.
// Boolean words match in any case. A well-formed value too large for its type, such as
// 9223372036854775808 or 1e999, is out of range instead of not of the type, while "inf" is a good
// number.
const Conversion kConversions[] = {
    {Kind::integer, "200", 200, PARAMS_DOC_OK, ""},
    {Kind::integer, "-7", -7, PARAMS_DOC_OK, ""},
    {Kind::integer, "+7", 7, PARAMS_DOC_OK, ""},
    {Kind::integer, "9223372036854775807", 9223372036854775807.0, PARAMS_DOC_OK,
     ""},
    {Kind::integer, "9223372036854775808", 0, PARAMS_DOC_OUT_OF_RANGE,
     "is out of range"},
    {Kind::integer, "ten", 0, PARAMS_DOC_NOT_OF_TYPE, "is not an integer"},
    {Kind::integer, "1.5", 0, PARAMS_DOC_NOT_OF_TYPE, "is not an integer"},
    {Kind::integer, "0x10", 0, PARAMS_DOC_NOT_OF_TYPE, "is not an integer"},
    {Kind::integer, "+-1", 0, PARAMS_DOC_NOT_OF_TYPE, "is not an integer"},
    {Kind::integer, "", 0, PARAMS_DOC_NOT_OF_TYPE, "is not an integer"},
    {Kind::boolean, "yes", 1, PARAMS_DOC_OK, ""},
    {Kind::boolean, "TRUE", 1, PARAMS_DOC_OK, ""},
    {Kind::boolean, "On", 1, PARAMS_DOC_OK, ""},
    {Kind::boolean, "1", 1, PARAMS_DOC_OK, ""},
    {Kind::boolean, "no", 0, PARAMS_DOC_OK, ""},
    {Kind::boolean, "off", 0, PARAMS_DOC_OK, ""},
    {Kind::boolean, "0", 0, PARAMS_DOC_OK, ""},
    {Kind::boolean, "2", 0, PARAMS_DOC_NOT_OF_TYPE, "is not a boolean"},
    {Kind::boolean, "yess", 0, PARAMS_DOC_NOT_OF_TYPE, "is not a boolean"},
    {Kind::number, "1.5", 1.5, PARAMS_DOC_OK, ""},
    {Kind::number, "-2", -2, PARAMS_DOC_OK, ""},
    {Kind::number, "3e8", 3e8, PARAMS_DOC_OK, ""},
    {Kind::number, "+0.25", 0.25, PARAMS_DOC_OK, ""},
    {Kind::number, "inf", HUGE_VAL, PARAMS_DOC_OK, ""},
    {Kind::number, "1e999", 0, PARAMS_DOC_OUT_OF_RANGE, "is out of range"},
    {Kind::number, "1,5", 0, PARAMS_DOC_NOT_OF_TYPE, "is not a number"},
    {Kind::number, "fast", 0, PARAMS_DOC_NOT_OF_TYPE, "is not a number"},
};

// The value read as the row's kind, with its fallback (which no row
// expects, so that a fallback given back for a good value shows).
double Get(const params_doc *doc, Kind kind, params_doc_error *error) {
    switch (kind) {
    case Kind::integer:
        return static_cast<double>(
            params_doc_get_int(doc, "s", "the key", 4242, error));
    case Kind::boolean:
        return params_doc_get_bool(doc, "s", "the key", 7, error);
    case Kind::number:
        return params_doc_get_double(doc, "s", "the key", 42.5, error);
    }
    // Each case returns, so this is reached only with a value that is no enumerator.
    return 0;
}

// Must be kept in step with the fallbacks passed in Get. The boolean one is 7 there and 1 here,
// because the getter gives any true fallback back as 1.
double FallbackOf(Kind kind) {
    return kind == Kind::integer ? 4242 : kind == Kind::boolean ? 1 : 42.5;
}

// One record goes through the load and then the getter, so a good row also shows that neither left
// an error in it. For "ten" the message is: t.conf:3: "the key" is not an integer: "ten". The
// file, line, column and name are checked only for rows that fail.
TEST(DocApi, ConversionsAndTheirErrors) {
    for (const Conversion &row : kConversions) {
        SCOPED_TRACE(row.value);
        Error error;
        // The value on line 3, its name from column 3.
        const Doc doc = LoadText(
            std::string("[s]\n\n  the key = ") + row.value + "\n", &error.e);
        ASSERT_NE(doc, nullptr) << error.e.message;
        const double got = Get(doc.get(), row.kind, &error.e);
        EXPECT_EQ(error.e.status, row.status);
        if (row.status == PARAMS_DOC_OK) {
            EXPECT_EQ(got, row.expected);
            continue;
        }
        EXPECT_EQ(got, FallbackOf(row.kind));
        EXPECT_STREQ(error.e.file, "t.conf");
        EXPECT_EQ(error.e.line, 3u);
        EXPECT_EQ(error.e.column, 3u);
        EXPECT_STREQ(error.e.name, "the key");
        EXPECT_EQ(std::string(error.e.message),
                  std::string("t.conf:3: \"the key\" ") + row.problem + ": \"" +
                      row.value + '"');
    }
}

// A missing name and a missing section both count as absent, and neither is an error. The error
// record therefore can't tell a fallback from a stored value; params_doc_has can. A null string
// fallback comes back as null.
TEST(DocApi, AbsentNamesGiveTheFallbackWithoutAnError) {
    Error error;
    const Doc doc = LoadText("[s]\nx = 1\n", &error.e);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(params_doc_get_int(doc.get(), "s", "y", 5, &error.e), 5);
    EXPECT_EQ(params_doc_get_int(doc.get(), "t", "x", 6, &error.e), 6);
    EXPECT_EQ(params_doc_get_bool(doc.get(), "s", "y", 1, &error.e), 1);
    EXPECT_EQ(params_doc_get_double(doc.get(), "s", "y", 0.5, &error.e), 0.5);
    EXPECT_STREQ(params_doc_get_string(doc.get(), "s", "y", "d", &error.e),
                 "d");
    EXPECT_EQ(params_doc_get_string(doc.get(), "s", "y", nullptr, &error.e),
              nullptr);
    EXPECT_EQ(error.e.status, PARAMS_DOC_OK);
    EXPECT_TRUE(params_doc_has(doc.get(), "s", "x"));
    EXPECT_FALSE(params_doc_has(doc.get(), "s", "y"));
}

// A section opened again adds to the earlier one, so the 3 under "[ s ]" replaces the 1 under
// "[s]". Runs of blanks and tabs count as one blank and those at the ends are dropped, in section
// and parameter names alike.
TEST(DocApi, TheLastOccurrenceWinsAndBlanksFold) {
    Error error;
    const Doc doc =
        LoadText("[s]\nlog  level = 1\n[t]\n[ s ]\nlog level = 3\n", &error.e);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(params_doc_get_int(doc.get(), "s", "log\tlevel", 0, &error.e), 3);
    EXPECT_STREQ(
        params_doc_get_string(doc.get(), " s", "log level ", "", &error.e),
        "3");
    EXPECT_EQ(error.e.status, PARAMS_DOC_OK);
}

TEST(DocApi, ListsOfTheValueOrOfTheFallback) {
    Error error;
    const Doc doc = LoadText("[s]\nl = a, b  c,,d\nempty =\n", &error.e);
    ASSERT_NE(doc, nullptr);
    // Starts at a count no list here has, so a call that left it unset would fail the check in
    // Take.
    size_t n = 99;
    char **list = params_doc_get_list(doc.get(), "s", "l", "x", &n, &error.e);
    EXPECT_EQ(Take(list, n), (std::vector<std::string>{"a", "b", "c", "d"}));
    // An empty value is present, so it gives an empty list and not the fallback "x". The fallback
    // is used only for an absent name, and is split by the same rules as a value.
    list = params_doc_get_list(doc.get(), "s", "empty", "x", &n, &error.e);
    EXPECT_EQ(Take(list, n), std::vector<std::string>{});
    list = params_doc_get_list(doc.get(), "s", "absent", "x, y", &n, &error.e);
    EXPECT_EQ(Take(list, n), (std::vector<std::string>{"x", "y"}));
    list = params_doc_get_list(doc.get(), "s", "absent", nullptr, &n, &error.e);
    EXPECT_EQ(Take(list, n), std::vector<std::string>{});
    EXPECT_EQ(error.e.status, PARAMS_DOC_OK);
}

// With case ignored, "[b]" continues "[B]" and "Z = 3" replaces "z = 1", yet the lists keep the
// first spelling and position. Parameters before any header belong to the section named "", and a
// section without parameters, "[a]", is listed too.
TEST(DocApi, SectionsAndNamesInFileOrderAsFirstSpelt) {
    Error error;
    const Doc doc =
        LoadText("top = 1\n[B]\nz = 1\na = 2\n[a]\n[b]\nZ = 3\nm = 4\n",
                 &error.e, PARAMS_DOC_IGNORE_CASE);
    ASSERT_NE(doc, nullptr);
    size_t n = 0;
    EXPECT_EQ(Take(params_doc_sections(doc.get(), &n, &error.e), n),
              (std::vector<std::string>{"", "B", "a"}));
    EXPECT_EQ(Take(params_doc_names(doc.get(), "b", &n, &error.e), n),
              (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(Take(params_doc_names(doc.get(), "none", &n, &error.e), n),
              std::vector<std::string>{});
    EXPECT_EQ(params_doc_get_int(doc.get(), "b", "z", 0, &error.e), 3);
    EXPECT_EQ(error.e.status, PARAMS_DOC_OK);

    // Without the flag, case matters: "b" does not find "[B]", and asking for its names gives an
    // empty list.
    const Doc exact = LoadText("[B]\nz = 1\n", &error.e);
    EXPECT_FALSE(params_doc_has(exact.get(), "b", "z"));
    EXPECT_EQ(Take(params_doc_names(exact.get(), "b", &n, &error.e), n),
              std::vector<std::string>{});
}

TEST(DocApi, AFileThatCannotBeOpenedSaysWhy) {
    Error error;
    EXPECT_EQ(params_doc_load_file("/nonexistent/params/doc.conf", &error.e),
              nullptr);
    EXPECT_EQ(error.e.status, PARAMS_DOC_LOAD_FAILED);
    EXPECT_EQ(error.e.result, PARAMS_CANNOT_OPEN);
    EXPECT_EQ(error.e.error, ENOENT);
    EXPECT_STREQ(error.e.file, "/nonexistent/params/doc.conf");
    EXPECT_EQ(error.e.line, 0u);
    EXPECT_STREQ(error.e.message, "/nonexistent/params/doc.conf: cannot open: "
                                  "No such file or directory");
}

// The third line has nothing before its "=". Columns count from 1, so after two blanks the place
// is column 3.
TEST(DocApi, AMalformedLineIsLocated) {
    Error error;
    EXPECT_EQ(LoadText("[s]\nx = 1\n  = oops\n", &error.e), nullptr);
    EXPECT_EQ(error.e.status, PARAMS_DOC_LOAD_FAILED);
    EXPECT_EQ(error.e.result, PARAMS_MALFORMED);
    EXPECT_STREQ(error.e.file, "t.conf");
    EXPECT_EQ(error.e.line, 3u);
    EXPECT_EQ(error.e.column, 3u);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the wording open.
    EXPECT_EQ(std::string(error.e.message).rfind("t.conf:3: ", 0), 0u)
        << error.e.message;
}

TEST(DocApi, IncludesFollowTheOptions) {
    const params_test::TempDir dir;
    dir.Write("inner.conf", "[inner]\nx = 1\n");
    const std::string main =
        dir.Write("main.conf", "[outer]\nuse = inner.conf\n");
    params_options in{};
    // Points into main, which has to outlive all the loads below, as they share this options
    // record.
    in.path = main.c_str();
    in.include_name = "use";
    Error error;
    Doc doc(params_doc_load(&in, 0, &error.e));
    ASSERT_NE(doc, nullptr) << error.e.message;
    EXPECT_EQ(params_doc_get_int(doc.get(), "inner", "x", 0, &error.e), 1);

    // With includes ignored, "use" becomes an ordinary parameter whose value can be read, and
    // nothing from inner.conf is loaded.
    in.ignore_includes = 1;
    doc.reset(params_doc_load(&in, 0, &error.e));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(params_doc_has(doc.get(), "inner", "x"));
    EXPECT_STREQ(params_doc_get_string(doc.get(), "outer", "use", "", &error.e),
                 "inner.conf");

    in.ignore_includes = 0;
    // main.conf is 25 bytes long, so it is refused itself, before any include matters.
    in.max_file_size = 4; // each file, the named one too
    doc.reset(params_doc_load(&in, 0, &error.e));
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(error.e.result, PARAMS_CANNOT_OPEN);
    EXPECT_EQ(error.e.error, EFBIG);
}

// A failed read gives its fallback and does not stop later ones: c still gives 3. The record keeps
// a's error and ignores b's, so a caller can check once after a run of reads. Clearing it makes
// room for the next error, and b is then recorded.
TEST(DocApi, TheFirstErrorOfARunIsKept) {
    Error error;
    const Doc doc = LoadText("[s]\na = x\nb = y\nc = 3\n", &error.e);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(params_doc_get_int(doc.get(), "s", "a", 1, &error.e), 1);
    EXPECT_EQ(params_doc_get_bool(doc.get(), "s", "b", 0, &error.e), 0);
    EXPECT_EQ(params_doc_get_int(doc.get(), "s", "c", 0, &error.e), 3);
    EXPECT_STREQ(error.e.name, "a");
    params_doc_error_clear(&error.e);
    EXPECT_EQ(error.e.status, PARAMS_DOC_OK);
    EXPECT_EQ(error.e.message, nullptr);
    EXPECT_EQ(params_doc_get_bool(doc.get(), "s", "b", 0, &error.e), 0);
    EXPECT_STREQ(error.e.name, "b");
}

// A null document is itself a bad argument, but a record that already holds the load's error keeps
// it, so the real cause is still there after the reads. Only the fresh record shows
// PARAMS_DOC_BAD_ARGUMENT.
TEST(DocApi, ANullDocumentGivesDefaultsAfterItsLoadError) {
    Error error;
    params_doc *doc =
        params_doc_load_file("/nonexistent/params/doc.conf", &error.e);
    ASSERT_EQ(doc, nullptr);
    EXPECT_EQ(params_doc_get_int(doc, "s", "a", 9, &error.e), 9);
    EXPECT_STREQ(params_doc_get_string(doc, "s", "a", "d", &error.e), "d");
    // Not 0, so that the check in Take shows the count is set for a null document as well.
    size_t n = 1;
    EXPECT_EQ(Take(params_doc_sections(doc, &n, &error.e), n),
              std::vector<std::string>{});
    EXPECT_EQ(error.e.status, PARAMS_DOC_LOAD_FAILED);

    Error fresh;
    EXPECT_EQ(params_doc_get_int(nullptr, "s", "a", 9, &fresh.e), 9);
    EXPECT_EQ(fresh.e.status, PARAMS_DOC_BAD_ARGUMENT);
    // No error record at all is allowed too.
    EXPECT_EQ(params_doc_get_int(nullptr, "s", "a", 9, nullptr), 9);
    EXPECT_EQ(params_doc_load(nullptr, 0, nullptr), nullptr);
}

} // namespace
