#!/usr/bin/python3
"""A serial line with the faults of a real one, between the program and an RTU peer.

Relays bytes between two pty ends: requests from the program side go through at
once; each answer from the peer side (a burst of bytes followed by 4 ms of
silence) is passed on unless a fault is armed for it. Commands on standard
input, each arming a fault for the next answer and acknowledged with "OK":
  late SECONDS   hold the answer back that long (later answers queue behind it,
                 as on a real line)
  drop           never pass the answer on
  garble         flip one bit in the middle of the answer
Prints "READY" once both ends are open; exits when standard input closes.
"""
import os
import select
import sys
import termios
import time
import tty

FRAME_GAP = 0.004


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd, termios.TCSANOW)
    return fd


def read_ready(fd):
    try:
        return os.read(fd, 4096)
    except BlockingIOError:
        return b""


def main():
    program = open_raw(sys.argv[1])
    peer = open_raw(sys.argv[2])
    stdin = sys.stdin.fileno()
    print("READY", flush=True)
    armed = []          # faults for the next answers, in order
    frame = b""         # the answer being received from the peer
    last_byte = 0.0
    queue = []          # (release time, bytes) in line order
    command = b""
    while True:
        now = time.monotonic()
        waits = [1.0]
        if frame:
            waits.append(max(0.0, last_byte + FRAME_GAP - now))
        if queue:
            waits.append(max(0.0, queue[0][0] - now))
        readable, _, _ = select.select([program, peer, stdin], [], [], min(waits))
        now = time.monotonic()
        if stdin in readable:
            data = os.read(stdin, 1024)
            if not data:
                return 0
            command += data
            while b"\n" in command:
                line, command = command.split(b"\n", 1)
                words = line.decode().split()
                if words:
                    armed.append(words)
                    print("OK", flush=True)
        if program in readable:
            data = read_ready(program)
            if data:
                os.write(peer, data)
        if peer in readable:
            data = read_ready(peer)
            if data:
                frame += data
                last_byte = now
        if frame and now - last_byte >= FRAME_GAP:
            release = now
            fault = armed.pop(0) if armed else None
            if fault and fault[0] == "late":
                release = now + float(fault[1])
            if fault and fault[0] == "garble":
                middle = len(frame) // 2
                frame = frame[:middle] + bytes([frame[middle] ^ 0x10]) + frame[middle + 1:]
            if not (fault and fault[0] == "drop"):
                if queue:
                    release = max(release, queue[-1][0])
                queue.append((release, frame))
            frame = b""
        while queue and queue[0][0] <= now:
            os.write(program, queue.pop(0)[1])


if __name__ == "__main__":
    sys.exit(main())
