// SPDX-License-Identifier: MIT
// The lint over a few hundred configuration files of this machine (*.conf,
// *.ini, *.cfg under /etc and /usr/share): whatever they hold, it must
// finish, report only its own rules at places in the files it read, write
// valid SARIF, and sum up. The figures go to the test's output.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format.h"
#include "lint.h"

namespace params_cli {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFiles = 400;
constexpr std::uintmax_t kMaxBytes = 1 << 20;

bool LooksLikeConfiguration(const fs::directory_entry &entry) {
    static const std::set<std::string> extensions = {".conf", ".ini", ".cfg"};
    std::error_code error;
    return entry.is_regular_file(error) &&
           extensions.count(entry.path().extension().string()) != 0 &&
           entry.file_size(error) < kMaxBytes && !error &&
           access(entry.path().c_str(), R_OK) == 0;
}

// The readable configuration files under `roots`, sorted, at most `max`.
std::vector<std::string> FindConfigurationFiles(std::size_t max) {
    std::vector<std::string> files;
    for (const char *root : {"/etc", "/usr/share"}) {
        std::error_code error;
        fs::recursive_directory_iterator it(
            root, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (LooksLikeConfiguration(*it))
                files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    if (files.size() > max)
        files.resize(max);
    return files;
}

bool IsAboutTheWholeFile(const Problem &p) {
    return p.rule == "cannot-open" || p.rule == "out-of-memory";
}

// Whether `line` reads "N problems (E errors, W warnings) in M files", each
// noun in the singular exactly when its count is one.
bool IsSummary(const std::string &line) {
    std::size_t n, e, w, m;
    char problems[16], errors[16], warnings[16], files[16];
    int end = 0;
    if (std::sscanf(line.c_str(),
                    "%zu %15[a-z] (%zu %15[a-z], %zu %15[a-z]) in %zu "
                    "%15[a-z]%n",
                    &n, problems, &e, errors, &w, warnings, &m, files,
                    &end) != 8 ||
        static_cast<std::size_t>(end) != line.size())
        return false;
    const auto noun = [](std::size_t count, const std::string &singular) {
        return count == 1 ? singular : singular + "s";
    };
    return problems == noun(n, "problem") && errors == noun(e, "error") &&
           warnings == noun(w, "warning") && files == noun(m, "file");
}

void PrintFigures(const LintReport &report, std::size_t inputs,
                  double seconds) {
    std::map<std::string, std::size_t> by_rule;
    for (const Problem &p : report.problems)
        ++by_rule[p.rule];
    std::cout << inputs << " inputs linted in " << seconds << " s\n"
              << SummaryLine(report) << '\n';
    for (const auto &[rule, count] : by_rule)
        std::cout << "  " << rule << ": " << count << '\n';
}

TEST(Smoke, LintsTheConfigurationFilesOfThisMachine) {
    const std::vector<std::string> inputs = FindConfigurationFiles(kMaxFiles);
    if (inputs.empty())
        GTEST_SKIP() << "no configuration files found under /etc or /usr/share";

    const auto start = std::chrono::steady_clock::now();
    LintReport report;
    for (const std::string &path : inputs)
        report.Append(Lint(LintInput::File(path), RuleSet()));
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    PrintFigures(report, inputs.size(), took.count());

    EXPECT_GE(report.files.size(), inputs.size());
    for (const Problem &p : report.problems) {
        ASSERT_NE(FindRule(p.rule), nullptr) << p.rule;
        ASSERT_NE(
            std::find(report.files.begin(), report.files.end(), p.where.file),
            report.files.end())
            << params_tools::FormatDiagnostic(DiagnosticOf(p));
        if (!IsAboutTheWholeFile(p)) {
            ASSERT_GE(p.where.line, 1u)
                << params_tools::FormatDiagnostic(DiagnosticOf(p));
        }
    }
    EXPECT_TRUE(IsSummary(SummaryLine(report))) << SummaryLine(report);

    std::ostringstream sarif;
    WriteSarif(sarif, report);
    const nlohmann::json log = nlohmann::json::parse(sarif.str());
    EXPECT_EQ(log["runs"][0]["results"].size(), report.problems.size());
}

} // namespace
} // namespace params_cli
