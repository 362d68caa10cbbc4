#!/usr/bin/python3
"""Writes the sample tables of the demo from a fixed seed, byte for byte the same on every run.

CUSTOMER.DBF with its memo file CUSTOMER.DBT (dBASE III) and ORDERS.DBF. Text is stored in code
page 437, as dBASE keeps it; the shell shows it converted. The index ORDCUST.NDX (orders by
customer) is made afterwards through the SQL shell (make_data.sh), so that it is one our driver
wrote.

usage: make_data.py OUT_DIR [SEED]
"""
import datetime
import random
import struct
import sys

UPDATED = (2024, 1, 15)  # the header's date of last update: fixed, so the bytes never change

FIRST = ["Anna", "Björn", "Carlos", "Dörte", "Émile", "Fatima", "Günter", "Hélène", "Ivan",
         "Jürgen", "Kasia", "Lars", "María", "Noël", "Olga", "Pål", "Renée", "Sören", "Tomás",
         "Ursula", "Vera", "Wim", "Zoë"]
LAST = ["Andersen", "Brandt", "Castillo", "Dubois", "Eriksson", "Fischer", "García", "Hansen",
        "Ibáñez", "Jansen", "Kowalski", "Lefèvre", "Müller", "Nowak", "Olsen", "Peña", "Quinn",
        "Roux", "Schäfer", "Torres", "Ullmann", "Vásquez", "Weiß"]
CITIES = [("Denver", "CO"), ("Austin", "TX"), ("Boston", "MA"), ("Chicago", "IL"),
          ("Seattle", "WA"), ("Portland", "OR"), ("Miami", "FL"), ("Phoenix", "AZ"),
          ("Dallas", "TX"), ("Tampa", "FL"), ("Aurora", "CO"), ("Salem", "OR")]
ITEMS = [("Widget", 2.50), ("Gadget", 12.75), ("Sprocket", 0.95), ("Gizmo", 24.00),
         ("Flange", 3.10), ("Bracket", 1.85), ("Hinge", 4.40), ("Valve", 18.60),
         ("Gasket", 0.60), ("Bearing", 7.25), ("Spring", 0.35), ("Pulley", 9.90)]
NOTES = ["Prefers delivery in the morning.", "Pays by invoice, net 30 days.",
         "Ask for the loading dock at the back.", "Long-standing customer; handle with care.",
         "Wants a call before every shipment.", "Café on the ground floor takes parcels.",
         "Orders peak before the holidays.", "Send the catalogue in spring and autumn."]


def field(name, kind, length, decimals=0):
    return (name, kind, length, decimals)


def header(version, fields, count):
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    y, m, d = UPDATED
    out = struct.pack("<BBBBIHH20x", version, y - 1900, m, d, count, header_length, record_length)
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length,
                           decimals)
    return out + b"\r"


def value(kind, length, decimals, v):
    if kind == "C":
        return v.encode("cp437").ljust(length)[:length]
    if kind == "N":
        return (f"{v:.{decimals}f}" if decimals else str(v)).rjust(length).encode("ascii")
    if kind == "D":
        return v.strftime("%Y%m%d").encode("ascii")
    if kind == "M":  # the memo's first block, or blanks for none
        return (str(v) if v else "").rjust(length).encode("ascii")
    raise ValueError(kind)


def table(path, version, fields, rows):
    with open(path, "wb") as f:
        f.write(header(version, fields, len(rows)))
        for row in rows:
            f.write(b" " + b"".join(value(k, n, d, v) for (_, k, n, d), v in zip(fields, row)))
        f.write(b"\x1a")


def memo_file(path, texts):
    """A dBASE III memo file: block 0 holds the next free block; each text ends with two 0x1A
    bytes and takes whole 512-byte blocks. Returns the first block of each text (0: none)."""
    blocks, body, next_block = [], b"", 1
    for text in texts:
        if not text:
            blocks.append(0)
            continue
        data = text.encode("cp437") + b"\x1a\x1a"
        data += b"\0" * (-len(data) % 512)
        blocks.append(next_block)
        body += data
        next_block += len(data) // 512
    with open(path, "wb") as f:
        f.write(struct.pack("<I", next_block).ljust(512, b"\0") + body)
    return blocks


def main():
    out = sys.argv[1]
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 23)
    customers = []
    for custid in range(1, 301):
        city, state = rng.choice(CITIES)
        name = f"{rng.choice(FIRST)} {rng.choice(LAST)}"
        since = datetime.date(2015, 1, 1) + datetime.timedelta(days=rng.randrange(3000))
        note = " ".join(rng.sample(NOTES, rng.randrange(1, 3))) if rng.random() < 0.4 else ""
        customers.append([custid, name, city, state, since, note])
    blocks = memo_file(f"{out}/CUSTOMER.DBT", [c[5] for c in customers])
    for c, b in zip(customers, blocks):
        c[5] = b
    table(f"{out}/CUSTOMER.DBF", 0x83,
          [field("CUSTID", "N", 5), field("NAME", "C", 24), field("CITY", "C", 12),
           field("STATE", "C", 2), field("SINCE", "D", 8), field("NOTES", "M", 10)], customers)

    orders = []
    for orderid in range(1001, 1701):
        item, price = rng.choice(ITEMS)
        odate = datetime.date(2023, 1, 1) + datetime.timedelta(days=rng.randrange(700))
        orders.append([orderid, rng.randrange(1, 301), item, rng.randrange(1, 50), price, odate])
    table(f"{out}/ORDERS.DBF", 0x03,
          [field("ORDERID", "N", 6), field("CUSTID", "N", 5), field("ITEM", "C", 12),
           field("QTY", "N", 3), field("PRICE", "N", 8, 2), field("ODATE", "D", 8)], orders)


if __name__ == "__main__":
    main()
