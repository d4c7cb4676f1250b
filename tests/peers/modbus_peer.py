#!/usr/bin/python3
"""A Modbus board peer for the link tests.

Serves holding registers as unit 1, over TCP on 127.0.0.1 (the given port or a free one,
printed as "READY <port>") or over RTU on a serial device such as one end of a socat
pty pair (printed as "READY"). Registers not in the table answer with an
illegal address exception. With --mute it accepts TCP connections and never
answers, to stand for a host that is no board; with --answer-first N as well it
answers the first N requests of each connection (zeros, or an illegal function
exception for anything but a read), then falls silent, to stand for a board that
stops responding. With --delay-ms every
answer leaves that long after its request, as from a board on a radio link.
With --write-log every write is appended to that file as one JSON line
[address, [v0, v1, ...]]; registers named by --frozen acknowledge writes and
keep their value, as a board does with a register it protects. With --max-read N
a read of more than N registers is answered with an illegal address exception,
as firmware does that will not read across the holes of its register space.
With --waveform FILE some registers play a waveform: JSON {"ADDRESS": [[seconds,
value], ...]} of 32-bit floats (low 16 bits at the address, high 16 at the next),
straight between the points and held after the last, the seconds counted from
the first read of any of them, as a generator answering load steps would.

Table file: JSON {"blocks": [[start, [v0, v1, ...]], ...]} of 16-bit values.
"""
import argparse
import asyncio
import json
import logging
import os
import struct
import sys
import threading
import time

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer


def load_table(path):
    values = {}
    if path:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
        for start, block in table.get("blocks", []):
            for i, v in enumerate(block):
                values[start + i] = v & 0xFFFF
    if not values:
        values = {i: 0 for i in range(0, 1000)}
    return values


class BoardBlock(ModbusSparseDataBlock):
    """Takes its time over every read and write (the peer answers nothing
    meanwhile), records the writes and ignores those to frozen registers."""

    def __init__(self, values, delay=0.0, write_log=None, frozen=(), waveform=None):
        super().__init__(values)
        self.delay = delay
        self.write_log = write_log
        self.frozen = set(frozen)
        self.waveform = {int(a): points for a, points in (waveform or {}).items()}
        self.started = None

    @staticmethod
    def played(points, t):
        if t <= points[0][0]:
            return points[0][1]
        for (t0, v0), (t1, v1) in zip(points, points[1:]):
            if t <= t1:
                return v0 + (v1 - v0) * (t - t0) / (t1 - t0) if t1 > t0 else v1
        return points[-1][1]

    def play(self, address, count):
        touched = [a for a in self.waveform if address <= a + 1 and a < address + count]
        if not touched:
            return
        now = time.monotonic()
        if self.started is None:
            self.started = now
        for a in touched:
            bits = struct.unpack("<I", struct.pack("<f", self.played(self.waveform[a], now - self.started)))[0]
            self.values[a] = bits & 0xFFFF
            self.values[a + 1] = bits >> 16

    def getValues(self, address, count=1):
        if self.delay > 0:
            time.sleep(self.delay)
        self.play(address, count)
        return super().getValues(address, count)

    def setValues(self, address, values, use_as_default=False):
        if self.delay > 0:
            time.sleep(self.delay)
        if not isinstance(values, list):
            values = [values]
        if self.write_log and not use_as_default:
            with open(self.write_log, "a", encoding="utf-8") as f:
                f.write(json.dumps([address, values]) + "\n")
        kept = [(address + i, v) for i, v in enumerate(values) if address + i not in self.frozen]
        for a, v in kept:
            super().setValues(a, [v], use_as_default)


class BoardSlave(ModbusSlaveContext):
    """Refuses reads of more than max_read holding registers (0: any count)."""

    READ_HOLDING_REGISTERS = 3

    def __init__(self, block, max_read=0):
        super().__init__(hr=block, zero_mode=True)
        self.max_read = max_read

    def validate(self, fc_as_hex, address, count=1):
        if self.max_read and fc_as_hex == self.READ_HOLDING_REGISTERS and count > self.max_read:
            return False  # pymodbus answers "illegal data address"
        return super().validate(fc_as_hex, address, count)


def make_context(values, delay=0.0, write_log=None, frozen=(), max_read=0, waveform=None):
    block = BoardBlock(values, delay, write_log, frozen, waveform)
    return ModbusServerContext(slaves={1: BoardSlave(block, max_read)}, single=False)


def ready(text):
    print(text, flush=True)


async def serve_tcp(context, port):
    server = ModbusTcpServer(context, ModbusSocketFramer, None, ("127.0.0.1", port), allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    ready("READY %d" % server.server.sockets[0].getsockname()[1])
    await task


async def serve_rtu(context, device):
    server = ModbusSerialServer(context, framer=ModbusRtuFramer, port=device, baudrate=9600,
                                bytesize=8, parity="N", stopbits=1, timeout=0.05)
    await server.start()
    ready("READY")
    while True:
        await asyncio.sleep(3600)


def tcp_answer(request):
    """The answer to one Modbus TCP request: zeros for a read, an exception otherwise."""
    unit, function = request[6], request[7]
    if function == 3:
        count = int.from_bytes(request[10:12], "big")
        pdu = bytes([3, 2 * count]) + bytes(2 * count)
    else:
        pdu = bytes([function | 0x80, 1])
    return request[0:2] + b"\x00\x00" + (len(pdu) + 1).to_bytes(2, "big") + bytes([unit]) + pdu


async def serve_mute(port, answers):
    async def swallow(reader, writer):
        left = answers
        pending = b""
        while True:
            data = await reader.read(1024)
            if not data:
                break
            if left <= 0:
                continue
            pending += data
            # Header: transaction (2), protocol (2), length (2) counting the unit and the PDU.
            while left > 0 and len(pending) >= 6 and len(pending) >= 6 + int.from_bytes(pending[4:6], "big"):
                size = 6 + int.from_bytes(pending[4:6], "big")
                request, pending = pending[:size], pending[size:]
                writer.write(tcp_answer(request))
                await writer.drain()
                left -= 1
        writer.close()

    server = await asyncio.start_server(swallow, "127.0.0.1", port, reuse_address=True)
    ready("READY %d" % server.sockets[0].getsockname()[1])
    async with server:
        await server.serve_forever()


def exit_with_parent():
    # The test that started us holds our stdin; when it goes, so do we.
    def watch():
        while sys.stdin.buffer.read(1024):
            pass
        os._exit(0)
    threading.Thread(target=watch, daemon=True).start()


def main():
    exit_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp", action="store_true")
    parser.add_argument("--rtu", metavar="DEVICE")
    parser.add_argument("--mute", action="store_true")
    parser.add_argument("--answer-first", type=int, default=0, help="with --mute: requests answered before falling silent")
    parser.add_argument("--table")
    parser.add_argument("--port", type=int, default=0, help="TCP port; 0 picks a free one")
    parser.add_argument("--delay-ms", type=float, default=0.0, help="answer every request that late")
    parser.add_argument("--write-log", help="append every write to this file")
    parser.add_argument("--frozen", type=int, nargs="*", default=[], help="registers that ignore writes")
    parser.add_argument("--max-read", type=int, default=0, help="refuse reads of more registers; 0: none refused")
    parser.add_argument("--waveform", help="registers playing a waveform (JSON file)")
    args = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    waveform = None
    if args.waveform:
        with open(args.waveform, encoding="utf-8") as f:
            waveform = json.load(f)
    board = (load_table(args.table), args.delay_ms / 1000.0, args.write_log, args.frozen, args.max_read, waveform)
    if args.mute:
        asyncio.run(serve_mute(args.port, args.answer_first))
    elif args.rtu:
        asyncio.run(serve_rtu(make_context(*board), args.rtu))
    elif args.tcp:
        asyncio.run(serve_tcp(make_context(*board), args.port))
    else:
        parser.error("choose --tcp, --rtu DEVICE or --mute")


if __name__ == "__main__":
    sys.exit(main())
