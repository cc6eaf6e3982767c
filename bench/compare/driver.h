/* SPDX-License-Identifier: MIT */
/*
 * The harness shared by the C and C++ drivers of compare.sh. A driver parses
 * every file named on its command line, counting sections, pairs and the
 * bytes of names and values (so that the work cannot be optimised away and
 * the counts can be compared between parsers), repeats the whole set until
 * BENCH_MIN_SECONDS (default 1) have passed or BENCH_MAX_REPS (default 200)
 * runs are done, and prints one tab-separated line:
 *
 *   sections pairs name_bytes value_bytes input_bytes best_seconds runs status
 *
 * where status is "ok" or "error: WHY" (the first problem the parser
 * reported). Process start-up is outside the timed part.
 *
 * With BENCH_MEMORY=1 (for one-shot runs, BENCH_MAX_REPS=1) the line ends in
 * five more columns:
 *
 *   ... rss_before_kb peak_kb rss_after_kb minor_faults wait_us
 *
 * the resident set just before the first file is opened, its peak from then
 * until the last parse returned (the high-water mark is reset first, so that
 * start-up does not count) and the resident set after it returned, in kB
 * from /proc/self/status; then the page faults taken in between, and how
 * long the process was ready to run but waited for the CPU (from
 * /proc/self/schedstat, -1 without it): a time with a long wait in it says
 * more about the machine than about the parse. They are read outside the
 * timed part.
 */
#ifndef BENCH_DRIVER_H
#define BENCH_DRIVER_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif

struct driver_counts {
    long sections, pairs, name_bytes, value_bytes;
    char why[200]; /* the first problem reported, empty if none */
};

/* Parses one file, adding to *c; returns 0 on a failure (with c->why set). */
typedef int (*driver_parse_fn)(const char *path, struct driver_counts *c);

static inline void driver_fail(struct driver_counts *c, const char *why) {
    if (c->why[0] == '\0')
        snprintf(c->why, sizeof c->why, "%s", why);
}

static inline double driver_now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static inline double driver_env(const char *name, double fallback) {
    const char *s = getenv(name);
    return s != NULL && *s != '\0' ? atof(s) : fallback;
}

/* Opens path and gives its size from fstat; -1 (with c->why set) when it
 * cannot. */
static inline int driver_open_sized(const char *path, size_t *size,
                                    struct driver_counts *c) {
    struct stat st;
    int fd = open(path, O_RDONLY);
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        driver_fail(c, "cannot open");
        return -1;
    }
    *size = (size_t)st.st_size;
    return fd;
}

/* Reads fd until the end or until room bytes are in block, then closes it;
 * returns how many bytes were read. */
static inline size_t driver_read_all(int fd, char *block, size_t room) {
    size_t got = 0;
    for (;;) {
        ssize_t n = read(fd, block + got, room - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(fd);
    return got;
}

/* The value in kB of one "Name:" line of /proc/self/status, or -1. */
static inline long driver_status_kb(const char *name) {
    char line[256];
    long kb = -1;
    const size_t n = strlen(name);
    FILE *f = fopen("/proc/self/status", "r");
    if (f == NULL)
        return -1;
    while (fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, name, n) == 0 && line[n] == ':') {
            kb = atol(line + n + 1);
            break;
        }
    fclose(f);
    return kb;
}

/* How long, in microseconds, this process has waited for a CPU while ready
 * to run, or -1. */
static inline long long driver_wait_us(void) {
    long long run_ns, wait_ns = -1;
    FILE *f = fopen("/proc/self/schedstat", "r");
    if (f == NULL)
        return -1;
    if (fscanf(f, "%lld %lld", &run_ns, &wait_ns) != 2)
        wait_ns = -1;
    fclose(f);
    return wait_ns < 0 ? -1 : wait_ns / 1000;
}

/* Sets the resident high-water mark back to the current resident set, so
 * that VmHWM read later is the peak of what came after. */
static inline void driver_reset_peak(void) {
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (f != NULL) {
        fputs("5", f);
        fclose(f);
    }
}

static inline int driver_main(int argc, char **argv, driver_parse_fn parse) {
    const double min_seconds = driver_env("BENCH_MIN_SECONDS", 1.0);
    const int max_reps = (int)driver_env("BENCH_MAX_REPS", 200);
    const int memory = driver_env("BENCH_MEMORY", 0) != 0;
    long rss_before = -1, peak = -1, rss_after = -1, faults_before = -1;
    long faults = -1;
    long long wait_before = -1, wait = -1;
    struct rusage usage;
    long long bytes = 0;
    struct driver_counts c;
    double best = -1, spent = 0;
    int runs = 0, i;

    for (i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) == 0)
            bytes += (long long)st.st_size;
    }
    if (memory) {
        driver_reset_peak();
        rss_before = driver_status_kb("VmRSS");
        if (getrusage(RUSAGE_SELF, &usage) == 0)
            faults_before = usage.ru_minflt;
        wait_before = driver_wait_us();
    }
    do {
        double start;
        memset(&c, 0, sizeof c);
        start = driver_now();
        for (i = 1; i < argc; ++i)
            if (!parse(argv[i], &c) && c.why[0] == '\0')
                driver_fail(&c, "parse failed");
        start = driver_now() - start;
        if (best < 0 || start < best)
            best = start;
        spent += start;
        ++runs;
    } while (spent < min_seconds && runs < max_reps);
    if (memory) {
        if (wait_before >= 0 && (wait = driver_wait_us()) >= 0)
            wait -= wait_before;
        if (faults_before >= 0 && getrusage(RUSAGE_SELF, &usage) == 0)
            faults = usage.ru_minflt - faults_before;
        peak = driver_status_kb("VmHWM");
        rss_after = driver_status_kb("VmRSS");
    }

    printf("%ld\t%ld\t%ld\t%ld\t%lld\t%.6f\t%d\t%s%s", c.sections, c.pairs,
           c.name_bytes, c.value_bytes, bytes, best, runs,
           c.why[0] ? "error: " : "ok", c.why);
    if (memory)
        printf("\t%ld\t%ld\t%ld\t%ld\t%lld", rss_before, peak, rss_after,
               faults, wait);
    printf("\n");
    return 0;
}

#ifdef __cplusplus
}
#endif

#endif /* BENCH_DRIVER_H */
