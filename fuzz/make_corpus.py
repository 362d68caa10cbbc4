#!/usr/bin/python3
"""Writes the seed corpus of every fuzz target: small inputs made here, and inputs made from the
tables and memo files of the shared fixtures (read in place, never copied into the project).

    make_corpus.py --fixtures ../shared/fixtures --out build/fuzz/fuzz-corpus

Each target gets a folder of its own under --out, emptied first. The input layouts are described
at the top of each target's source in fuzz/targets/.
"""
import argparse
import os
import shutil
import struct


def token_seeds():
    """fuzz_token: a byte of mode and flags, then the text."""
    texts = [
        b"SELECT a, b FROM t WHERE x = 'it''s' AND y >= 1.5e3",
        b"SELECT \"Order Details\".[Qty] FROM `t` {fn UCASE(name)} ?",
        b"C:\\DATA\\EMP.DBF, D:\\X\\Y.NDX (a/b) ; rest",
        b"UPPER(NAME)+STR(ID,8) .AND. #x$y \\- z",
        b"a.AND.b .OR. 1.AND. .NOT.c 1.5.AND.2",
        b":host1 :a.b 12:30 3.14",
        b"LOGN=dBASEFile;PWD='se;cret';CHARSET=ANSI",
        b"x" * 100 + b" " + b"'" + b"y" * 90 + b"'",
        b"'unmatched",
        b"{unclosed brace",
        b" \t\r\n\x0b\x0c ",
        bytes([0xC0, 0xD7, 0xF7, 0xFF, 0x20, 0x5F, 0x41]),
    ]
    seeds = {}
    for i, text in enumerate(texts):
        for choice in (0x10, 0x01 | 0x18, 0x02 | 0x30, 0x03 | 0x50, 0x04, 0x05 | 0x10, 0x06 | 0x38):
            seeds["t%02d_%02x" % (i, choice)] = bytes([choice]) + text
    return seeds


def mask_input(type_, precision, scale, mask, text=b"", value=b"", options=0, win_ini=None):
    head = struct.pack("<BHbB", type_, precision, scale, options)
    if win_ini is not None:
        head += win_ini + b"\0"
    return head + mask + b"\0" + text + b"\0" + value


def packed(digits, scale, text):
    """A packed decimal of `digits` digits holding the decimal text (sign first, no point)."""
    negative = text.startswith("-")
    number = text.lstrip("+-").replace(".", "")
    d = max(digits, scale) if scale >= 0 else digits - scale
    nibbles = [0] * (d - len(number)) + [int(c) for c in number]
    if d % 2 == 0:
        nibbles = [0] + nibbles
    nibbles.append(0xD if negative else 0xC)
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))


GERMAN_INI = (b"[windows]\r\n[intl]\r\nsDecimal=,\r\nsThousand=.\r\niDate=1\r\nsDate=.\r\n"
              b"sCurrency=DM\r\niCurrency=3\r\niNegCurr=8\r\niTime=1\r\ns1159=\r\ns2359=\r\n"
              b"sShortDate=dd.MM.yyyy\r\nsLongDate=dddd, d. MMMM yyyy\r\n")


def mask_seeds():
    """fuzz_mask: type, precision, scale, options, [WIN.INI], mask, text to read, value."""
    date = b"1999-12-31 23:05:07.123456"
    d = lambda v: struct.pack("<d", v)
    seeds = {
        "money": mask_input(7, 0, 0, b"#,##0.00;(#,##0.00)", b"(1,234.50)", d(-1234.5)),
        "percent": mask_input(7, 0, 0, b"0.00%", b"12.5%", d(0.125)),
        "scale": mask_input(4, 0, 0, b"[S/1000]#,##0", b"1,235", struct.pack("<i", 1234567)),
        "fill": mask_input(5, 0, 0, b"**##0", b"*12", struct.pack("<h", 12)),
        "exponent": mask_input(7, 0, 0, b"0.00E+00", b"1.5E-07", d(1.5e-7)),
        "general": mask_input(6, 0, 0, b"G", b"3.5", struct.pack("<f", 3.5)),
        "currency": mask_input(3, 9, 2, b"GC", b"$1,234.56", packed(9, 2, "-123456")),
        "packed": mask_input(3, 7, 2, b"G", b"-12.5", packed(7, 2, "-1250")),
        "date": mask_input(8, 25, 0, b"Mmmm d, yyyy", b"December 31, 1999", date),
        "time": mask_input(8, 25, 0, b"HH:MM:SS AM/PM", b"11:05:07 PM", date),
        "seconds": mask_input(8, 25, 0, b"dddd SS.SSS a/p", b"friday 07.123 p", date),
        "daynumber": mask_input(8, 25, 0, b"GN", b"2451544.5", date),
        "longdate": mask_input(8, 25, 0, b"GLT", b"Friday, December 31, 1999 23:05:07", date),
        "quotes": mask_input(7, 0, 0, b"\"no \"\"value\"\"\" 0.0 \\x;;'zero'", b"1.0", d(0)),
        "us": mask_input(7, 0, 0, b"[US]$#,##0.00", b"$1.00", d(1)),
        "char": mask_input(1, 20, 0, b"#,##0.00", b"-1234.5", b"-1234.5"),
        "chardate": mask_input(1, 40, 0, b"Mmm d", b"Dec 31", date),
        "null": mask_input(7, 0, 0, b"0.00", b"", d(1), options=0x04),
        "partial": mask_input(7, 0, 0, b"0.00", b"", d(1), options=0x08),
        "german": mask_input(3, 9, 2, b"GC", b"1.234,56 DM", packed(9, 2, "123456"), 0x02, GERMAN_INI),
        "germandate": mask_input(8, 25, 0, b"GL", b"Freitag, 31. Dezember 1999", date, 0x02, GERMAN_INI),
        "signflag": mask_input(3, 3, 1, b"0.0", b"-9.9", packed(3, 1, "-999"), 0x01),
        "tooLong": mask_input(7, 0, 0, b"0" * 80, b"1", d(1)),
    }
    return seeds


DBASE_INI = (b"[SQLCONNECT]\r\ndBASEFile=ZBDBF\r\nOther=ZBDBF\r\n[Zorbel]\r\nNoLogon=dBASEFile\r\n"
             b"[ZBDBF]\r\nCharSet=ANSI\r\nLocking=RECORD\r\nFileOpenCache=4\r\nExtension=DBF\r\n")


def logon_seeds():
    """fuzz_logon: options, ZBX.INI, connection string, source name."""
    strings = [
        b"LOGN=dBASEFile",
        b"LOGN=dBASEFile;CHARSET=IBMPC;LOCKING=FILE;FILEOPENCACHE=9;COMPATIBILITY=DBASE",
        b"LOGN=dBASEFile;UID=me;PWD=s3cr3t;SRVR=x;REREADAFTERINSERT=1;COMPAREAFTERLOCK=0",
        b"DRV=ZBDBF;PWD='s3cr3t;x'",
        b"LOGN='dBASEFile;PWD=s3cr3t",
        b"LOGN={dBASE File};PASSWORD=s3cr3t",
        b"DRV=ZBEE;DB=..\\data",
        b"LOGN=Missing",
        b"LOGN=dBASEFile;CHARSET='ANSI;PWD=s3cr3t",
        b"",
    ]
    seeds = {}
    for i, s in enumerate(strings):
        for options in (0x00, 0x12, 0x2C):
            seeds["l%02d_%02x" % (i, options)] = bytes([options]) + DBASE_INI + b"\0" + s + b"\0"
    seeds["source"] = bytes([0x01]) + DBASE_INI + b"\0" + b"PWD=s3cr3t" + b"\0" + b"dBASEFile"
    seeds["noini"] = bytes([0x02]) + b"\0" + b"LOGN=dBASEFile" + b"\0"
    return seeds


def cache_file(databases, tables, kind=0x01, database=b"master", owner=b"",
               identity=(b"Test", b"SRV", b"ME")):
    """A list cache file: the header, the database names, the (owner, name, kind) entries."""
    def field(text):
        return text[:32].ljust(33, b"\0")
    db_section = b"".join(name + b"\0" for name in databases)
    table_section = b"".join(o + b"\0" + n + b"\0" + struct.pack("<H", k) for o, n, k in tables)
    table_offset = 175 + len(db_section)
    header = b"".join(field(t) for t in identity + (database, owner))
    header += struct.pack("<HII", kind, table_offset, table_offset + len(table_section))
    return header + db_section + table_section


def listcache_input(options, cache, owner=b"", pattern=b""):
    return bytes([options]) + owner + b"\0" + pattern + b"\0" + cache


def listcache_seeds():
    """fuzz_listcache: options, owner filter, name pattern, cache file."""
    tables = [(b"DBO", b"ORDERS", 1), (b"PUBLIC", b"PUB", 1), (b"X", b"ORDER DETAILS", 2),
              (b"", b"NOOWNER", 8), (b"\x01BO", b"GONE", 1), (b"", b"MARKED", 0)]
    caches = {
        "tables": cache_file([], tables, kind=0x01),
        "all": cache_file([b"master", b"tempdb"], tables, kind=0x9F),
        "other": cache_file([], tables, identity=(b"Other", b"SRV", b"ME")),
        "empty": cache_file([], []),
        "none": b"",
        "short": cache_file([], tables)[:180],
    }
    seeds = {}
    for name, cache in caches.items():
        for options in (0x00, 0x05, 0x07, 0x1A, 0x25, 0x48, 0x84):
            seeds["%s_%02x" % (name, options)] = listcache_input(options, cache)
    seeds["filtered"] = listcache_input(0x10, caches["tables"], b"DBO", b"ORD*")
    seeds["removed"] = listcache_input(0x20, caches["tables"], b"dbo", b"orders")
    return seeds


MAX_TABLE = 12 * 1024  # bytes of a DBF seed: fuzzing favours small inputs
MAX_MEMO = 128 * 1024
MEMO_TAIL = 4096       # room for the last memo a kept record names


def shortened_table(dbf):
    """The table with as many whole records as fit MAX_TABLE, its record count set to match."""
    if len(dbf) <= MAX_TABLE or len(dbf) < 12:
        return dbf
    if dbf[0] == 0x02:  # dBASE II: 16-bit count at 1, record length at 6, 521-byte header
        header, length, at = 521, struct.unpack_from("<H", dbf, 6)[0], 1
        fmt = "<H"
    else:
        header, length = struct.unpack_from("<HH", dbf, 8)
        at, fmt = 4, "<I"
    if length == 0 or header >= MAX_TABLE:
        return dbf[:MAX_TABLE]
    count = (MAX_TABLE - header) // length
    table = bytearray(dbf[:header + count * length])
    struct.pack_into(fmt, table, at, count)
    return bytes(table) + b"\x1a"


def memo_extent(dbf, memo):
    """How much of the memo file the records of the (shortened) table can reach."""
    if dbf[0] == 0x02 or len(dbf) < 32:
        return len(memo)
    header, length = struct.unpack_from("<HH", dbf, 8)
    fields, at, offset = [], 32, 1
    while at + 32 <= min(header, len(dbf)) and dbf[at] != 0x0D:
        kind, width = dbf[at + 11:at + 12], dbf[at + 16]
        if kind == b"M":
            fields.append((offset, width))
        offset += width
        at += 32
    highest = 0
    for start in range(header, len(dbf) - length + 1, max(length, 1)):
        for field_offset, width in fields:
            raw = dbf[start + field_offset:start + field_offset + width]
            text = raw.strip(b" \0")
            block = struct.unpack("<I", raw)[0] if width == 4 else int(text) if text.isdigit() else 0
            highest = max(highest, block)
    if memo[18:20] == b"\x02\x01":
        block_size = struct.unpack_from("<H", memo, 20)[0]
    elif len(memo) >= 8 and dbf[0] in (0x30, 0x31, 0xF5):
        block_size = struct.unpack_from(">I", memo, 4)[0] & 0xFFFF
    else:
        block_size = 512
    return (highest + 1) * max(block_size, 1) + MEMO_TAIL


def fixture_tables(fixtures):
    """(name, dbf bytes, memo bytes or None) of every table of the fixtures, read in place."""
    tables = []
    for folder, _, files in sorted(os.walk(fixtures)):
        by_lower = {f.lower(): f for f in files}
        for f in sorted(files):
            base, ext = os.path.splitext(f)
            if ext.lower() != ".dbf":
                continue
            with open(os.path.join(folder, f), "rb") as t:
                dbf = shortened_table(t.read())
            memo = None
            for memo_ext in (".dbt", ".fpt"):
                name = by_lower.get((base + memo_ext).lower())
                if name:
                    with open(os.path.join(folder, name), "rb") as m:
                        memo = m.read()
                    memo = memo[:min(MAX_MEMO, memo_extent(dbf, memo))]
            tables.append((base.lower(), dbf, memo))
    return tables


def table_input(options, dbf, memo):
    return bytes([options]) + struct.pack("<I", len(dbf)) + dbf + (memo or b"")


def small_tables():
    """Tables made here: dBASE III with a DBT memo, dBASE IV with a headed memo, dBASE II."""
    def fields3(specs):
        out = b""
        for name, kind, width, decimals in specs:
            out += name.ljust(11, b"\0") + kind + b"\0" * 4 + bytes([width, decimals]) + b"\0" * 14
        return out
    specs = [(b"ID", b"N", 5, 0), (b"NAME", b"C", 10, 0), (b"BORN", b"D", 8, 0),
             (b"OK", b"L", 1, 0), (b"NOTES", b"M", 10, 0)]
    length = 1 + sum(w for _, _, w, _ in specs)
    rows = [b" " + b"    1" + b"Alice     " + b"19991231" + b"T" + b"         1",
            b"*" + b"    2" + b"Bob       " + b"20000229" + b"F" + b"          ",
            b" " + b"    3" + b"Carol     " + b"        " + b"?" + b"         2"]
    def table(version):
        header = 32 + 32 * len(specs) + 1
        head = struct.pack("<B3BIHH20x", version, 99, 12, 31, len(rows), header, length)
        return head + fields3(specs) + b"\r" + b"".join(rows) + b"\x1a"
    dbt3 = struct.pack("<I508x", 3) + b"first memo\x1a\x1a".ljust(512, b"\0") + b"second\x1a\x1a"
    dbt4 = (struct.pack("<I4s10sHH", 3, b"", b"FUZZ", 0x0102, 512).ljust(512, b"\0") +
            (b"\xff\xff\x08\x00" + struct.pack("<I", 18) + b"first memo").ljust(512, b"\0") +
            b"\xff\xff\x08\x00" + struct.pack("<I", 14) + b"second")
    dbase2 = bytearray(521)
    dbase2[0] = 2
    struct.pack_into("<HBBBH", dbase2, 1, 1, 12, 31, 99, 6)
    dbase2[8:8 + 16] = b"NAME".ljust(11, b"\0") + b"C" + bytes([5, 0, 0, 0])
    dbase2[24] = 0x0D
    return {"made3": (table(0x83), dbt3), "made4": (table(0x8B), dbt4),
            "made2": (bytes(dbase2) + b" Alice\x1a", None)}


def table_seeds(fixtures, options_list):
    seeds = {}
    tables = fixture_tables(fixtures) + [(n, d, m) for n, (d, m) in small_tables().items()]
    for name, dbf, memo in tables:
        for options in options_list:
            seeds["%s_%02x" % (name, options)] = table_input(options, dbf, memo)
    return seeds


SQL_TEXTS = [
    b"SELECT * FROM EMP",
    b"SELECT ID, NAME, BIRTH, SALARY, ACTIVE, NOTES FROM EMP WHERE NAME LIKE 'A%' ORDER BY SALARY DESC",
    b"SELECT E.NAME, D.DNAME FROM EMP E, DEPT D WHERE E.DNO = D.DNO ORDER BY 2, 1",
    b"SELECT E.NAME, D.DNAME FROM EMP E LEFT OUTER JOIN DEPT D ON E.DNO = D.DNO",
    b"SELECT DNO, COUNT(*), SUM(SALARY), AVG(SALARY), MIN(BIRTH), MAX(NAME) FROM EMP GROUP BY DNO "
    b"HAVING COUNT(*) > 0",
    b"SELECT NAME FROM EMP UNION SELECT DNAME FROM DEPT UNION ALL SELECT PNO FROM PROJ",
    b"SELECT NAME FROM EMP WHERE DNO IN (SELECT DNO FROM DEPT WHERE BOSS > 0)",
    b"SELECT * FROM DEPT D WHERE EXISTS (SELECT * FROM EMP E WHERE E.DNO = D.DNO)",
    b"SELECT NAME FROM EMP WHERE SALARY > ALL (SELECT BUDGET FROM PROJ) OR SALARY < ANY "
    b"(SELECT BUDGET FROM PROJ)",
    b"SELECT DISTINCT UPPER(NAME) + 'X', STR(ID, 6), DTOC(BIRTH), SUBSTR(NAME, 2, 2) FROM EMP "
    b"WHERE BIRTH BETWEEN {01/01/1980} AND {ts '2001-01-01 00:00:00'} AND NOTES IS NOT NULL",
    b"SELECT P.PNO, E.NAME FROM PROJ P, EMP E, DEPT D WHERE P.DNO = D.DNO AND D.BOSS = E.ID",
    b"SELECT * FROM EMP FOR UPDATE OF SALARY",
    b"INSERT INTO EMP (ID, NAME, BIRTH, NOTES) VALUES (9, 'NEW', {d '2020-02-29'}, 'memo text')",
    b"INSERT INTO PROJ SELECT 'P9', DNO, 1.5, {01/01/2030} FROM DEPT",
    b"UPDATE EMP SET SALARY = SALARY * 2, NOTES = NAME + ' again' WHERE ID >= 2",
    b"DELETE FROM EMP WHERE NAME = 'BOB'",
    b"CREATE TABLE NEWT (A CHAR(5), B NUMERIC(6,2), C DATE, D LOGICAL, E MEMO)",
    b"CREATE UNIQUE INDEX BYID ON EMP (ID DESC)",
    b"DROP INDEX EMP.EMPNAME",
    b"DROP TABLE PROJ",
    b"SELECT {fn UCASE(NAME)}, ? FROM EMP WHERE ID = :host",
]


def text_seeds(prefix, texts, leading):
    """One seed per text and leading byte: the byte, then the text."""
    return {"%s%02d_%02x" % (prefix, i, byte): bytes([byte]) + text
            for i, text in enumerate(texts) for byte in leading}


def prepare_seeds():
    """fuzz_prepare: the DBGETDATA buffer size less one, then the SQL text."""
    return text_seeds("q", SQL_TEXTS, (0xFF, 0x07))


CLAUSE_TEXTS = [
    b"SELECT A, B, C FROM T",
    b"SELECT T.*, U.X AS \"Y Z\" FROM T, OWNER.U U WHERE T.A = U.A AND B > 1 ORDER BY 1 DESC, C",
    b"SELECT DISTINCT A, SUM(B) FROM T GROUP BY A HAVING SUM(B) > 0 ORDER BY A",
    b"SELECT A FROM T WHERE B = :p1 AND C LIKE ? /* note */ UNION SELECT A FROM U",
    b"SELECT A, (SELECT MAX(B) FROM U WHERE U.A = T.A) FROM T -- tail",
    b"SELECT A FROM T WHERE C = 'O''Brien' FOR UPDATE OF B",
    b"SELECT A, B FROM T COMPUTE SUM(B) BY A",
    b"SELECT * FROM T (INDEX=X) WHERE {fn UCASE(A)} = 'X' AND B IN (1, 2, 3)",
    b"SELECT A FROM T T1, T T2",
    b"UPDATE T SET B = 2 WHERE A = 'x'",
    b"SELECT A INTO :h FROM T",
    b"SELECT",
]


def clause_seeds():
    """fuzz_clauses: options (dialect, read-only, execute), then the SQL text."""
    return text_seeds("c", CLAUSE_TEXTS, (0x00, 0x11, 0x1A, 0x0B, 0x14))


FORM_TEXTS = [
    b'''Begin Form Staff
   Width = 7200
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "STAFF"
   End
   Begin DB_Text Name
      Left = 300
      Text = "Ann"
      pQueryName = "Query1"
      pQueryExpr = "NAME"
      MultiLine = True
   End
   Begin DB_Check Active
      Caption = "Active"
      pQueryName = "Query1"
      pCheckValues = "'Y'"
      pUnCheckValue = "'N'"
   End
   Begin DB_RadioGroup Kind
      pQueryName = "Query1"
      pButtons = "Staff,S;Contract,C;Other,O,X"
   End
   Begin DB_Picture Photo
      pQueryName = "Query1"
      pStretch = -1
   End
   Begin DB_VScroll VScroll1
      pQueryName = "Query1"
      Value = 3
   End
   Begin DB_HScroll HScroll1
      pQueryName = "Query1"
      pMaxOption = 2
      Max = 50
   End
   Begin DB_Command Run
      Caption = "Run"
      pQueryName = "Query1"
      pFunction = 1
   End
End
''',
    b'''Begin Form People
   Begin Connect Connect1
      pSource = "dBASEFile"
   End
   Begin ZGrid Grid1
      pConnectName = "Connect1"
      pQueryExpr = "ID, NAME"
      pTables = "PEOPLE"
   End
   Begin DB_Combo Combo1
      Index = 2
      pQueryName = "Query1"
      pListQName = "Query1"
   End
   Begin DB_List List1
      Tag = "list"
   End
End
''',
    b'''Begin Form Orders
   Caption = "Orders"
   Width = 4800
   Begin TstBox Box1
      Text = "first"
      pLabel = "Label ""one"""
      pCount = 4
      pMode = 2
      pOwn = #03616263
      pLabel = #"610D0A62"
   End
   Begin TstPlain Plain1
      Index = 2
      Index = 1
      pNote = "note"
   End
End
''',
]


def form_seeds():
    """fuzz_form: the host's mode (bit 0 design), then a text form: the example's and a few more."""
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "data", "ORDERS.FRM")
    with open(example, "rb") as f:
        texts = FORM_TEXTS + [f.read()]
    return text_seeds("f", texts, (0x00, 0x01))


# Statements of the project's own clause-analysis and query-builder tests, for both targets below.
BUILDER_TEXTS = [
    b"SELECT A, B FROM EMP",
    b"SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A",
    b"SELECT E.A, M.A FROM EMP E, EMP M WHERE E.B = M.A",
    b"SELECT DISTINCT A FROM EMP",
    b"SELECT E.A, D.B FROM EMP E, DEPT D WHERE  E.A = D.A AND (E.B > 1000 OR E.C > 0) ORDER BY E.A",
    b"SELECT A FROM EMP WHERE NOT A = 1 AND NOT B = 2 OR NOT C = 3",
    b"SELECT A FROM EMP WHERE  ((A = 1 OR B = 2) AND C = 3) OR A IS NULL",
    b"SELECT A FROM EMP WHERE  A BETWEEN 1 AND 5 AND B NOT BETWEEN 2 AND 3",
    b"SELECT A FROM EMP WHERE A IN (1, 2, 3) AND EXISTS (SELECT B FROM DEPT WHERE B = 1)",
    b"SELECT A FROM EMP WHERE A = ?P ORDER BY ?Q",
    b"SELECT A, COUNT(*) FROM EMP GROUP BY A HAVING  COUNT(*) > 1\r\n\tAND SUM(B) < 10",
    b"SELECT A FROM EMP ORDER BY A || DESCR DESC, 'ascending'",
    b"SELECT *, A FROM EMP",
    b"SELECT A FROM SCOTT.EMP, scott . dept d",
    b"SELECT A FROM EMP (SOME OPTIONS) E",
    b"SELECT A FROM EMP E HOLDLOCK, DEPT HOLDLOCK",
    b"SELECT C.A, O.B FROM CUSTOMER C, OUTER ORDERS O WHERE C.A = O.A",
    b"SELECT E.A FROM EMP E, OUTER (DEPT D, OUTER LOC L) WHERE E.K = D.K",
    b"SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A(+) = D.A AND D.B = E.B(+)",
    b"SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A *= D.A",
    b"SELECT A FROM EMP WHERE  A ^< 1 OR B ^> 2 OR C ^= 3",
    b"SELECT A FROM C:\\DATA\\EMP.TXT(HEADERLINE=1, CHARSET=ANSI, DELIMITER=';', CHAR(10), NUMBER(8,2), "
    b"DATE(\"MM/DD/YY\")) X",
    b"select Total = a + b, c d from T holdlock where x = 1",
    b"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1",
    b"SELECT * FROM t -- note\nWHERE a = 1 COMPUTE SUM(a) OPTIONS x",
    b"SELECT a /* x /* y */ FROM t FOR UPDATE OF a",
    b"SELECT a INTO x FROM t",
    b"SELECT E.* X, D.B DN FROM EMP E, DEPT D",
    b"SELECT A FROM T\x85X, \xa7U V",
    b"SELECT A B WHERE X = 1",
    b"SELECT *",
]


def sqlparse_seeds():
    """fuzz_sqlparse: the dialect code, options, then the SQL text."""
    seeds = {}
    for i, text in enumerate(BUILDER_TEXTS + CLAUSE_TEXTS):
        for dialect in (4, 5, 8, 10, 16, 0):
            seeds["p%02d_%02d" % (i, dialect)] = bytes([dialect, 0x04 | (i % 4)]) + text
    return seeds


def builder_seeds():
    """fuzz_builder_sql: the dialect's index, options, then the SQL text."""
    seeds = {}
    for i, text in enumerate(BUILDER_TEXTS):
        # dBASE, text, SQL Server, Oracle with "(+)", Informix, spreadsheets as a file source.
        for index, options in ((2, 0x00), (1, 0x04), (3, 0x01), (6, 0x02), (14, 0x00), (5, 0x0C)):
            seeds["b%02d_%02d" % (i, index)] = bytes([index, options]) + text
    return seeds


INDEX_FILES = [  # (file below the fixtures, kind: 0 NDX, 1 MDX, 2 NTX)
    ("peer-generated/tdbf_l3/ID.NDX", 0),
    ("peer-generated/tdbf_l3/NAME.NDX", 0),
    ("NDbfReaderEx/NDbfReaderEx_Test/test_ix.NDX", 0),
    ("peer-generated/tdbf_l4/PEOPLE.mdx", 1),
    ("XSharpPublic/src/Samples/BYOR/CUSTNAME.NTX", 2),
    ("XSharpPublic/src/Samples/BYOR/CUSTNUM.NTX", 2),
    ("peer-generated/harbour/NTXBIRTH.ntx", 2),
    ("peer-generated/harbour/NTXID.ntx", 2),
    ("peer-generated/harbour/NTXNAME.ntx", 2),
    ("peer-generated/harbour/NTXSALD.ntx", 2),
    ("peer-generated/harbour/NTXUPNM.ntx", 2),
]


def index_seeds(fixtures):
    """fuzz_index: a byte choosing the kind, then the index file (read in place)."""
    seeds = {}
    for path, kind in INDEX_FILES:
        full = os.path.join(fixtures, path)
        if os.path.exists(full):
            with open(full, "rb") as f:
                seeds[os.path.basename(path).lower()] = bytes([kind]) + f.read()
    return seeds


def bitmap_file(header_size, width, height, bits, compression=0, bits_data=None):
    """A small bitmap file with a 12, 40 or 64-byte header, a colour ramp and patterned bits."""
    colors = 1 << bits if bits <= 8 else 0
    entry = 3 if header_size == 12 else 4
    row = (width * bits + 31) // 32 * 4
    data = bits_data if bits_data is not None else bytes((x * 7 + y * 13) & 0xFF
                                                        for y in range(height) for x in range(row))
    if header_size == 12:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression,
                             len(data), 0, 0, 0, 0).ljust(header_size, b"\0")
    table = b"".join(bytes((i * 255 // max(colors - 1, 1), 255 - i * 255 // max(colors - 1, 1), i // 2,
                            0)[:entry]) for i in range(colors))
    offset = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data


def metafile(placeable, box=(-100, -50, 100, 50)):
    """A metafile of a few records: a window extent, a rectangle, a line, then the end record."""
    def record(function, *words):
        return struct.pack("<IH", 3 + len(words), function) + struct.pack("<%dh" % len(words), *words)
    records = (record(0x020C, 100, 200) + record(0x041B, 90, 190, 10, 10) + record(0x0213, 50, 60) +
               record(0x0000))
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(records) // 2, 0, 5, 0)
    body = header + records
    if not placeable:
        return body
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, *box, 1440, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", head):
        checksum ^= word
    return head + struct.pack("<H", checksum) + body


def pic_seeds():
    """fuzz_pic: a byte choosing the reader (0 bitmap file, 1 metafile, 2 image in memory), then
    the file."""
    rle8 = bytes([3, 1, 2, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1])
    bitmaps = {
        "core1": bitmap_file(12, 9, 3, 1), "core8": bitmap_file(12, 5, 4, 8),
        "win4": bitmap_file(40, 7, 3, 4), "win24": bitmap_file(40, 6, 2, 24),
        "win16": bitmap_file(40, 3, 2, 16), "win32": bitmap_file(40, 3, 2, 32),
        "os2v2": bitmap_file(64, 5, 2, 8), "rle8": bitmap_file(40, 5, 2, 8, 1, rle8),
    }
    seeds = {}
    for name, data in bitmaps.items():
        seeds["bmp_" + name] = b"\0" + data
        seeds["dib_" + name] = b"\2" + data
    seeds["bmp_array"] = b"\0BA" + bytes(12) + bitmap_file(40, 4, 4, 8)
    seeds["wmf_placeable"] = b"\1" + metafile(True)
    seeds["wmf_plain"] = b"\1" + metafile(False)
    return seeds


def journal_record(kind, body, salt):
    record = kind + body
    check = 2166136261 ^ salt
    for b in record:
        check = ((check ^ b) * 16777619) & 0xFFFFFFFF
    return struct.pack("<I", len(record)) + record + struct.pack("<I", check)


def journal_image(records, salt=0x5EED1234, mark=b"ZBDBJRN2"):
    body = b"".join(journal_record(k, b, salt) for k, b in records)
    return mark + struct.pack("<II", salt, 16 + len(body)) + body


def name_text(name):
    return struct.pack("<H", len(name)) + name


def commit_mark(token, names):
    b = b"ZBDBMST2" + token + struct.pack("<H", len(names)) + b"".join(name_text(n) for n in names)
    check = 2166136261
    for x in b:
        check = ((check ^ x) * 16777619) & 0xFFFFFFFF
    return b + struct.pack("<I", check)


def journal_input(options, journal, mark=b""):
    return bytes([options]) + struct.pack("<I", len(journal)) + journal + mark


def journal_seeds():
    """Journals and commit marks beside a small table (fuzz_journal): the driver's own forms with
    plain names, and the same with names outside the folder, through a link, damaged or cut."""
    token = b"T" * 16
    own = [(b"F", struct.pack("<HI", 0, 93) + name_text(b"FUZZ.DBF")),
           (b"B", struct.pack("<HI", 0, 66) + b" ZED     "),
           (b"W", name_text(b"FUZZ.D$F"))]
    seeds = {
        "own_bytes": journal_input(0, journal_image(own)),
        "own_done": journal_input(0, journal_image(own, mark=b"ZBDBJDN2")),
        "own_replace": journal_input(0, journal_image([(b"R", name_text(b"FUZZ.DBF") + name_text(b"FUZZ.D~F") +
                                                        name_text(b"FUZZ.D$F"))])),
        "own_commit": journal_input(1, journal_image(own + [(b"M", name_text(b"FUZZ.DBM") + token)]),
                                    commit_mark(token, [b"FUZZ.DBJ"])),
        "mark_alone": journal_input(1, b"", commit_mark(token, [b"FUZZ.DBJ", b"OTHER.DBJ"])),
        "outside_dotdot": journal_input(0, journal_image([(b"F", struct.pack("<HI", 0, 22) + name_text(b"../decoy/victim.txt")),
                                                          (b"B", struct.pack("<HI", 0, 0) + b"overwritten")])),
        "through_link": journal_input(0, journal_image([(b"F", struct.pack("<HI", 0, 10) + name_text(b"LINK.DBF")),
                                                        (b"B", struct.pack("<HI", 0, 0) + b"0123456789")])),
        "journal_link": journal_input(2, b""),
        "cleared": journal_input(0, journal_image(own, mark=b"ZBDBJCL2")),
        "cut": journal_input(0, journal_image(own)[:40]),
    }
    flipped = bytearray(journal_image(own))
    flipped[30] ^= 0x10
    seeds["flipped"] = journal_input(0, bytes(flipped))
    return seeds


def api_call(call, handle=0x00, *args):
    """fuzz_api: one call: its number, a handle (below 0x80 the latest handles given, else the
    number (byte & 0x7F) - 2), and its argument bytes."""
    return bytes([call, handle]) + bytes(args)


def api_seeds():
    connect = api_call(0, 0, 0)
    select = api_call(2, 0, 0)
    fetch = api_call(5)
    program = (connect + select + api_call(3, 0, 1) + api_call(4, 0, 1, 8) + api_call(4, 0, 2, 20) +
               fetch + fetch + api_call(7, 0, 5) + api_call(6) + api_call(10, 0, 2, 0) +
               api_call(8) + api_call(9) + api_call(18) + api_call(16, 0, 1, 0) + fetch +
               api_call(17, 1, 0) + fetch + fetch + api_call(14, 0, 1) + api_call(18) + api_call(1, 1))
    changes = (connect + api_call(2, 0, 4) + api_call(9) + api_call(2, 1, 5) + api_call(2, 2, 6) +
               api_call(2, 3, 1) + fetch + api_call(13, 0, 1, 1, 30, 0) + api_call(13, 0, 1, 0, 2, 1, 1) +
               api_call(11, 0, 1) + api_call(12, 0, 1) + api_call(1, 4))
    typed = connect + api_call(2, 0, 0xFF) + b"SELECT NAME, ID FROM NUMS WHERE NAME > 'o'\0" + fetch + fetch
    programs = (connect + api_call(23, 0, 1) + connect + select + api_call(1, 0x83) + api_call(23, 0, 0) +
                api_call(5, 0x84) + api_call(19) + api_call(15, 0, 4 | 3) + fetch + api_call(20))
    stale = (connect + select + api_call(1, 1) + fetch + api_call(10, 0, 1, 0) + api_call(18) +
             api_call(18) + api_call(15, 0, 2) + fetch + api_call(22) + api_call(21, 0, 0))
    return {"program": program, "changes": changes, "typed": typed, "programs": programs,
            "stale": stale}


TARGETS = {
    "fuzz_token": lambda fixtures: token_seeds(),
    "fuzz_mask": lambda fixtures: mask_seeds(),
    "fuzz_logon": lambda fixtures: logon_seeds(),
    "fuzz_listcache": lambda fixtures: listcache_seeds(),
    "fuzz_dbf": lambda fixtures: table_seeds(fixtures, (0x00, 0x01, 0x0C)),
    "fuzz_pack": lambda fixtures: table_seeds(fixtures, (0x00, 0x09)),
    "fuzz_journal": lambda fixtures: journal_seeds(),
    "fuzz_prepare": lambda fixtures: prepare_seeds(),
    "fuzz_index": index_seeds,
    "fuzz_pic": lambda fixtures: pic_seeds(),
    "fuzz_clauses": lambda fixtures: clause_seeds(),
    "fuzz_form": lambda fixtures: form_seeds(),
    "fuzz_api": lambda fixtures: api_seeds(),
    "fuzz_sqlparse": lambda fixtures: sqlparse_seeds(),
    "fuzz_builder_sql": lambda fixtures: builder_seeds(),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("targets", nargs="*", help="only these targets (default: all)")
    args = parser.parse_args()
    for target, make in TARGETS.items():
        if args.targets and target not in args.targets:
            continue
        folder = os.path.join(args.out, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in make(args.fixtures).items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
