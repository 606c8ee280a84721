"""Helpers of the copy command's attack scripts (copy_command_*.sh).

  audited LOG [--pid-file FILE] -- COMMAND...
      Listens on /dev/log, runs COMMAND and, once it has ended, appends every
      datagram received to LOG, one line each. Run it where /dev is a private
      tmpfs (copy_command_lib.bash: audited), never on the machine's /dev.
      Ends as COMMAND did (128 + N for a signal N); FILE gets COMMAND's pid.
  blocked SIGNAL -- COMMAND...
      Runs COMMAND with SIGNAL (a name such as ALRM) blocked, as a caller may
      leave it across exec.
  hold-lock PATH
      Holds an exclusive flock on PATH, says "held" on standard output, and
      lets go when it is ended (SIGTERM) or after 60 seconds.
"""
import fcntl
import os
import signal
import socket
import subprocess
import sys
import threading
import time


def audited(args):
    pid_file = None
    log = args.pop(0)
    if args[0] == "--pid-file":
        pid_file = args[1]
        args = args[2:]
    command = args[1:] if args[0] == "--" else args
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    listener.bind("/dev/log")
    os.chmod("/dev/log", 0o666)
    received = []
    done = threading.Event()

    # Read while the command runs: the socket's queue holds only a few
    # datagrams, and a full one would drop the command's lines.
    def receive():
        listener.settimeout(0.1)
        while True:
            try:
                received.append(listener.recv(65536))
            except socket.timeout:
                if done.is_set():
                    return

    reader = threading.Thread(target=receive)
    reader.start()
    child = subprocess.Popen(command)
    if pid_file:
        with open(pid_file, "w") as out:
            out.write(f"{child.pid}\n")
    status = child.wait()
    done.set()
    reader.join()
    with open(log, "a", encoding="latin-1") as out:
        for data in list(received):
            out.write(data.decode("latin-1").rstrip("\0\n") + "\n")
    listener.close()
    os.unlink("/dev/log")
    return 128 - status if status < 0 else status


def blocked(args):
    name = args.pop(0)
    command = args[1:] if args[0] == "--" else args
    signal.pthread_sigmask(signal.SIG_BLOCK, {getattr(signal, "SIG" + name)})
    os.execvp(command[0], command)


def hold_lock(args):
    fd = os.open(args[0], os.O_RDWR | os.O_CLOEXEC)
    fcntl.flock(fd, fcntl.LOCK_EX)
    print("held", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    time.sleep(60)
    return 0


def main():
    commands = {"audited": audited, "blocked": blocked, "hold-lock": hold_lock}
    if len(sys.argv) < 3 or sys.argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
