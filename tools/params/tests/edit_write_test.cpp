// SPDX-License-Identifier: MIT
// What `params set` writes, seen from outside: which file a symbolic link
// leads it to, the hard links it will not split, what the new file keeps
// of the old one, and what it leaves in the directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "command_run.h"
#include "temp_dir.h"

namespace {

using params_command_test::BigConf;
using params_command_test::Entries;
using params_command_test::ReadFile;
using params_command_test::Result;
using params_command_test::RunCommand;
using params_command_test::StartCommand;
using params_command_test::WaitFor;
using params_lint_test::TempDir;

const char kOld[] = "[s]\nx = old\n";
const char kNew[] = "[s]\nx = new\n";

Result SetX(const std::vector<std::string> &options, const std::string &path,
            const std::vector<std::string> &env = {}) {
    std::vector<std::string> args{"set"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {path, "s", "x", "new"});
    return RunCommand(args, env);
}

std::string LinkText(const std::string &path) {
    char text[4096];
    const ssize_t got = readlink(path.c_str(), text, sizeof text);
    return got < 0 ? std::string() : std::string(text, size_t(got));
}

ino_t Inode(const std::string &path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// Each link (relative ones from their own directory) and the file it ends
// at, real.conf; {dir} stands for the directory's absolute path.
TEST(EditLinks, FollowedToTheTargetAndKeptOrRefused) {
    struct Link {
        const char *name, *to;
    };
    const struct {
        const char *what;
        std::vector<Link> links;
        std::vector<std::string> options;
        const char *edited; // the name given to the command
        int status;
        const char *message; // in standard error; "" when none
    } rows[] = {
        {"no link", {}, {}, "real.conf", 0, ""},
        {"a relative link",
         {{"link.conf", "real.conf"}},
         {},
         "link.conf",
         0,
         ""},
        {"an absolute link",
         {{"link.conf", "{dir}/real.conf"}},
         {},
         "link.conf",
         0,
         ""},
        {"a chain of two through a subdirectory",
         {{"sub/rel.conf", "../real.conf"}, {"link.conf", "sub/rel.conf"}},
         {},
         "link.conf",
         0,
         ""},
        {"a link in a subdirectory",
         {{"sub/rel.conf", "../real.conf"}},
         {},
         "sub/rel.conf",
         0,
         ""},
        {"a dangling link",
         {{"link.conf", "sub/rel.conf"}, {"sub/rel.conf", "missing.conf"}},
         {},
         "link.conf",
         4,
         "link.conf: error: a dangling symbolic link: {dir}/sub/rel.conf -> "
         "missing.conf, which does not exist\n"},
        {"--no-follow and a link",
         {{"link.conf", "real.conf"}},
         {"--no-follow"},
         "link.conf",
         4,
         "link.conf: error: a symbolic link (to real.conf): --no-follow "
         "refuses to edit through it\n"},
        {"--no-follow and a file", {}, {"--no-follow"}, "real.conf", 0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string root = dir.Path(""); // ends in a slash
        const auto expand = [&root](std::string text) {
            const size_t at = text.find("{dir}/");
            return at == std::string::npos ? text : text.replace(at, 6, root);
        };
        mkdir(dir.Path("sub").c_str(), 0755);
        const std::string real = dir.Write("real.conf", kOld);
        for (const Link &link : row.links)
            ASSERT_EQ(
                symlink(expand(link.to).c_str(), dir.Path(link.name).c_str()),
                0);
        const Result r = SetX(row.options, dir.Path(row.edited));
        EXPECT_EQ(r.status, row.status) << r.err;
        const std::string message = expand(row.message);
        if (message.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(real), row.status == 0 ? kNew : kOld);
        for (const Link &link : row.links)
            EXPECT_EQ(LinkText(dir.Path(link.name)), expand(link.to))
                << link.name << " is no longer the link it was";
        size_t top = 2; // real.conf and sub
        for (const Link &link : row.links)
            top += std::string(link.name).find('/') == std::string::npos;
        EXPECT_EQ(Entries(root).size(), top) << "a file was left beside";
    }
}

// A second hard link would keep the old bytes if a new file took the
// name: refused, unless the file is rewritten in place.
TEST(EditLinks, HardLinksAreRefusedOrRewrittenInPlace) {
    const struct {
        const char *what;
        bool second_link;
        std::vector<std::string> options;
        int status;
        bool same_inode;
    } rows[] = {
        {"one link: replaced", false, {}, 0, false},
        {"two links: refused", true, {}, 4, true},
        {"two links, --in-place", true, {"--in-place"}, 0, true},
        {"one link, --in-place", false, {"--in-place"}, 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = dir.Write("a.conf", kOld);
        const std::string other = dir.Path("b.conf");
        if (row.second_link) {
            ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        const ino_t before = Inode(path);
        const Result r = SetX(row.options, path);
        EXPECT_EQ(r.status, row.status) << r.err;
        if (row.status == 4) {
            EXPECT_NE(r.err.find("a.conf: error: has 2 hard links; the edit "
                                 "would split them; --in-place rewrites it "
                                 "in place"),
                      std::string::npos)
                << r.err;
        }
        const char *expected = row.status == 0 ? kNew : kOld;
        EXPECT_EQ(ReadFile(path), expected);
        if (row.second_link) {
            EXPECT_EQ(ReadFile(other), expected);
        }
        EXPECT_EQ(Inode(path) == before, row.same_inode);
        struct stat st {};
        stat(path.c_str(), &st);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(Entries(dir.Path("")).size(), row.second_link ? 2u : 1u);
    }
}

std::string Attribute(const std::string &path, const char *name) {
    std::string value(4096, '\0');
    const ssize_t got =
        getxattr(path.c_str(), name, value.data(), value.size());
    return got < 0 ? "(none: " + std::string(std::strerror(errno)) + ")"
                   : value.substr(0, size_t(got));
}

// A POSIX ACL as the kernel stores it: a version, then tag, permissions
// and id for each entry.
std::string Acl(bool for_user_nobody) {
    std::string acl;
    const auto add = [&acl](uint32_t word, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i)
            acl += char((word >> (8 * i)) & 0xff);
    };
    const auto entry = [&add](uint16_t tag, uint16_t perm, uint32_t id) {
        add(tag, 2);
        add(perm, 2);
        add(id, 4);
    };
    add(2, 4);
    entry(0x01, 6, ~0u); // the owner: rw
    if (for_user_nobody)
        entry(0x02, 6, 65534); // user nobody: rw
    entry(0x04, 4, ~0u);       // the group: r
    entry(0x10, 6, ~0u);       // the mask: rw
    entry(0x20, 0, ~0u);       // others: none
    return acl;
}

bool SetAttribute(const std::string &path, const char *name,
                  const std::string &value) {
    return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

TEST(EditMetadata, ModeWithItsSetIdBitsOwnerAndGroupAreKept) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", kOld);
    const bool root = geteuid() == 0;
    // Only root gives a file away; others keep their own.
    const uid_t owner = root ? 4242 : geteuid();
    const gid_t group = root ? 4343 : getegid();
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), 02640), 0);
    const Result r = SetX({}, path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(path), kNew);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
}

TEST(EditMetadata, ExtendedAttributesAndAclsAreKept) {
    TempDir dir;
    const std::string path = dir.Write("a.conf", kOld);
    if (!SetAttribute(path, "user.test", "hello"))
        GTEST_SKIP() << "no user extended attributes here: "
                     << std::strerror(errno);
    const bool acls = SetAttribute(path, "system.posix_acl_access", Acl(true));
    const Result r = SetX({}, path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(path), kNew);
    EXPECT_EQ(Attribute(path, "user.test"), "hello");
    if (acls) {
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), Acl(true));
    }
}

// A directory's default ACL goes to every new file in it: the new file
// must not have one that the old did not.
TEST(EditMetadata, NoAclThatTheOldFileLacked) {
    TempDir dir;
    const std::string sub = dir.Path("acl");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    if (!SetAttribute(sub, "system.posix_acl_default", Acl(true)))
        GTEST_SKIP() << "no POSIX ACLs here: " << std::strerror(errno);
    const std::string path = sub + "/a.conf";
    { std::ofstream(path, std::ios::binary) << kOld; }
    ASSERT_EQ(removexattr(path.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    const Result r = SetX({}, path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Attribute(path, "system.posix_acl_access"),
              "(none: No data available)");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The fallback (PARAMS_TEST_NO_TMPFILE=1) names its file from the start.
const std::vector<std::string> kWays[] = {{}, {"PARAMS_TEST_NO_TMPFILE=1"}};

// The temporary name's ".NAME.params-XXXXXX" fits a directory entry.
TEST(EditWrite, AFileNameOf250BytesCanBeEdited) {
    for (const auto &env : kWays) {
        SCOPED_TRACE(env.empty() ? "unnamed" : "named");
        TempDir dir;
        const std::string path =
            dir.Write(std::string(245, 'n') + ".conf", kOld);
        const Result r = SetX({}, path, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(path), kNew);
        EXPECT_EQ(Entries(dir.Path("")).size(), 1u);
    }
}

// A temporary file that a killed editor left is removed by the next edit
// once it is a day old, and not before: a younger one may be at work.
TEST(EditWrite, TemporaryFilesADayOldAreRemoved) {
    for (const auto &env : kWays) {
        SCOPED_TRACE(env.empty() ? "unnamed" : "named");
        TempDir dir;
        const std::string path = dir.Write("a.conf", kOld);
        const std::string stale = dir.Write(".a.conf.params-AbC123", "x");
        const std::string young = dir.Write(".a.conf.params-dEf456", "x");
        const std::string other = dir.Write(".b.conf.params-AbC123", "x");
        const struct timeval two_days_ago[2] = {{time(nullptr) - 172800, 0},
                                                {time(nullptr) - 172800, 0}};
        ASSERT_EQ(utimes(stale.c_str(), two_days_ago), 0);
        ASSERT_EQ(utimes(other.c_str(), two_days_ago), 0);
        const Result r = SetX({}, path, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(
            Entries(dir.Path("")),
            (std::vector<std::string>{".a.conf.params-dEf456",
                                      ".b.conf.params-AbC123", "a.conf"}));
    }
}

bool HasTemporary(const std::string &dir) {
    for (const std::string &name : Entries(dir))
        if (name.find(".params-") != std::string::npos)
            return true;
    return false;
}

// The fallback's named file, caught while it exists: each of the signals
// that end a run removes it, and the old file stays.
TEST(EditWrite, SignalsRemoveTheFallbacksTemporaryFile) {
    std::string after;
    const std::string before = BigConf(4u << 20, &after);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        int caught = 0;
        for (int attempt = 0; attempt < 20 && caught == 0; ++attempt) {
            TempDir dir;
            const std::string path = dir.Write("big.conf", before);
            const pid_t pid = StartCommand({"set", path, "s", "x", "new"},
                                           {"PARAMS_TEST_NO_TMPFILE=1"});
            bool seen = false;
            int status = -1;
            while (!(seen = HasTemporary(dir.Path("")))) {
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break; // done before it was seen
            }
            if (seen) {
                kill(pid, sig);
                caught += WaitFor(pid) == 128 + sig;
                // Held off during the rename, a signal ends the run after
                // it.
                const std::string now = ReadFile(path);
                EXPECT_TRUE(now == before || now == after);
            }
            EXPECT_EQ(Entries(dir.Path("")),
                      std::vector<std::string>{"big.conf"});
        }
        EXPECT_GT(caught, 0) << "never caught an edit while it wrote";
    }
}

} // namespace
