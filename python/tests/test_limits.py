# SPDX-License-Identifier: MIT
"""What a read is bounded by: max_size= (the command's default, 0 for no
limit), paths that are not regular files refused before they are opened,
and other threads running while the library works."""
import errno
import os
import threading
import time

import pytest

import params

READS = {
    "load": lambda path, **kw: params.load(path, **kw),
    "parse": lambda path, **kw: params.parse(path, **kw),
    "lint": lambda path, **kw: params.lint(path, **kw),
}


@pytest.fixture
def small(tmp_path):
    path = tmp_path / "small.conf"
    path.write_text("name = value\n" * 10)  # 130 bytes
    return path


@pytest.mark.parametrize("read", ["load", "parse"])
@pytest.mark.parametrize("keywords, fits", [
    ({"max_size": 129}, False),
    ({"max_size": 130}, True),
    ({"max_size": 0}, True),            # no limit, as --max-size 0
    ({"max_size": None}, True),
    ({"max_file_size": 129}, False),   # the former name
    ({"max_file_size": 0}, True),
])
def test_max_size(small, read, keywords, fits):
    if fits:
        READS[read](small, **keywords)
        return
    with pytest.raises(OSError) as caught:
        READS[read](small, **keywords)
    assert caught.value.errno == errno.EFBIG


def test_lint_reports_a_file_past_max_size(small):
    f, = params.lint(small, max_size=129)
    assert (f.rule, f.line) == ("cannot-open", 0)
    assert os.strerror(errno.EFBIG) in f.text


def test_the_default_limit_is_the_commands(tmp_path):
    # A sparse file one byte past 256 MiB: refused from its size, unread.
    sparse = tmp_path / "sparse.conf"
    with open(sparse, "wb") as f:
        f.truncate((256 << 20) + 1)
    for read in ("load", "parse"):
        with pytest.raises(OSError) as caught:
            READS[read](sparse)
        assert caught.value.errno == errno.EFBIG


def test_both_names_of_the_limit_at_once_are_refused(small):
    with pytest.raises(TypeError, match="not both"):
        params.load(small, max_size=1, max_file_size=1)


@pytest.fixture(params=["fifo", "device"])
def irregular(request, tmp_path):
    if request.param == "device":
        return "/dev/zero"
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)  # no writer: an open for reading would block
    return str(fifo)


@pytest.mark.parametrize("read", sorted(READS))
def test_a_path_that_is_not_a_regular_file_is_refused(irregular, read):
    with pytest.raises(OSError) as caught:
        READS[read](irregular)
    assert caught.value.strerror == "not a regular file"
    assert caught.value.filename == irregular


def test_other_threads_run_during_a_long_load(tmp_path):
    big = tmp_path / "big.conf"
    block = "".join("name %d = some value of the section\n" % i
                    for i in range(1000))
    with open(big, "w") as f:
        for i in range(1500):  # about 50 MB
            f.write("[section %d]\n" % i)
            f.write(block)
    ticks = [0]
    running = threading.Event()
    done = threading.Event()

    def count():
        running.set()
        while not done.is_set():
            ticks[0] += 1
            time.sleep(0.001)  # each tick needs the interpreter's lock

    counter = threading.Thread(target=count)
    counter.start()
    running.wait()
    try:
        before = ticks[0]
        doc = params.load(big)
        during = ticks[0] - before
    finally:
        done.set()
        counter.join()
    assert len(doc.sections()) == 1500
    # Holding the lock through the load, the counter would not move.
    assert during >= 20
