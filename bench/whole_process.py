"""The CPU of one whole process, for the benchmark scripts."""
import os


def cpu(argv, directory, stdin, script, quiet=False):
    """user + system seconds of `argv` run in `directory` with `stdin`, its
    standard output thrown away (and its standard error too when `quiet`),
    as wait4 reports them; posix_spawn (a vfork) runs nothing of its own in
    the child before exec"""
    os.chdir(directory)
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    if quiet:
        actions.append((os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0))
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{script}: {argv[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime
