#!/usr/bin/python3
"""A Modbus master for the tests of orvato-cli serve: pymodbus's own client.

Runs the steps of a JSON script given on the command line, each on one of
--clients connections opened together before the first step (over TCP to
127.0.0.1:--port, or over RTU on --rtu DEVICE), and prints one JSON line a step:
{"registers": [...]}, {"written": true}, {"exception": code} or {"error": text}.

Step: {"client": i, "op": "read" | "write" | "write1", "address": a,
       "count": n, "values": [v, ...], "slave": s}; client 0 and slave 1 by default.
"""
import argparse
import json
import logging
import sys

from pymodbus.client import ModbusSerialClient, ModbusTcpClient


def outcome(response, ok):
    if response.isError():
        code = getattr(response, "exception_code", None)
        return {"exception": code} if code is not None else {"error": str(response)}
    return ok(response)


def run(step, client):
    slave = step.get("slave", 1)
    op = step["op"]
    try:
        if op == "read":
            r = client.read_holding_registers(step["address"], step.get("count", 1), slave=slave)
            return outcome(r, lambda r: {"registers": list(r.registers)})
        if op == "write":
            r = client.write_registers(step["address"], step["values"], slave=slave)
            return outcome(r, lambda r: {"written": True})
        if op == "write1":
            r = client.write_register(step["address"], step["values"][0], slave=slave)
            return outcome(r, lambda r: {"written": True})
        return {"error": "unknown step " + op}
    except Exception as e:  # noqa: BLE001 - the test reads the text
        return {"error": str(e)}


def main():
    logging.basicConfig(level=logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int)
    parser.add_argument("--rtu")
    parser.add_argument("--clients", type=int, default=1)
    parser.add_argument("script")
    args = parser.parse_args()
    clients = []
    for _ in range(args.clients):
        if args.rtu:
            c = ModbusSerialClient(args.rtu, baudrate=9600, timeout=3)
        else:
            c = ModbusTcpClient("127.0.0.1", port=args.port, timeout=3)
        if not c.connect():
            print(json.dumps({"error": "cannot connect"}), flush=True)
            return 1
        clients.append(c)
    for step in json.loads(args.script):
        print(json.dumps(run(step, clients[step.get("client", 0)])), flush=True)
    for c in clients:
        c.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
