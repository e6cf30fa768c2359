#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the sample transaction streams in samples/ from one receipt template.

Three stores (a Taipei tea house, an Osaka lunch counter and a Strasbourg cafe) each print
five receipts: two sales, a canceled transaction, a no-sale and another sale. Every store's
stream is written in the encoding its printer uses (Big5, Shift_JIS, ISO-8859-1), and all
fifteen receipts, interleaved, are written once more as UTF-8. The encodings are Python's
own codecs with strict error handling, so a name that the target encoding cannot hold stops
the script instead of being written as a stand-in character.

Usage: make_samples.py [--output-dir DIR]   (default: samples/ of this repository)
"""
import argparse
import os
import sys
import unicodedata

# ESC/POS printer commands. Parameters are sent as binary bytes, as printer drivers do.
ESC = "\x1b"
GS = "\x1d"
CRLF = "\r\n"
INIT = ESC + "@"                       # initialise the printer: every receipt starts here
ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT = ESC + "a\x00", ESC + "a\x01", ESC + "a\x02"
BOLD_ON, BOLD_OFF = ESC + "E\x01", ESC + "E\x00"
SIZE_NORMAL = GS + "!\x00"
SIZE_DOUBLE = GS + "!\x11"             # double width and height
SIZE_TALL = GS + "!\x01"               # double height
FEED_3 = ESC + "d\x03"                 # print and feed three lines
CUT_FEED = GS + "VA\x03"               # feed three lines and cut: ends a sale or a no-sale
CUT = GS + "V\x01"                     # cut without feeding: ends the short void slip
DRAWER = ESC + "p\x00\x19\x78"         # open the cash drawer (pin 2, 50 ms on, 240 ms off)
VOID_LINE = "*** VOID ***"             # last printed line of a canceled transaction

WIDTH = 40


def display_width(text):
    """Columns on the printer: CJK and full-width characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in ("W", "F") else 1 for c in text)


def columns(left, right, width=WIDTH):
    gap = width - display_width(left) - display_width(right)
    if gap < 1:
        raise ValueError("line too long: %r %r" % (left, right))
    return left + " " * gap + right


RULE = "-" * WIDTH

STORES = {
    "zh_TW": {
        "encoding": "big5",
        "file": "receipts-big5.txt",
        "name": "茶香小館",
        "address": ["台北市大安區復興南路一段 123 號", "電話 (02) 2700-1234", "統一編號 24681357"],
        "money": lambda v: "NT$%d" % v,
        "note": 100,          # the bill a customer pays with
        "point_unit": 10,     # one loyalty point per this much
        "tax_rate": 5,
        "labels": {
            "receipt": "交易明細 No.{number:04d}", "register": "收銀員 {cashier}  機號 {register:02d}", "date": "%Y/%m/%d %H:%M",
            "subtotal": "小計", "tax": "營業稅 5% (內含)", "total": "合計", "cash": "現金",
            "change": "找零", "card": "信用卡 ****{last4}", "thanks": ["謝謝光臨，歡迎再來", "<<會員點數 +{points}>>"],
            "no_sale": "開啟錢箱", "canceled": "交易已取消 主管: {manager}", "line_void": "<VOID> {name}",
        },
        "cashier": "林小姐", "manager": "陳經理", "register_no": 2, "first_receipt": 1187,
        "items": {
            "tea": ("珍珠奶茶", 65), "oolong": ("凍頂烏龍茶", 45), "noodles": ("紅燒牛肉麵", 180),
            "rice": ("滷肉飯", 50), "dumplings": ("小籠包 (10 個)", 160), "cake": ("鳳梨酥", 35),
            "pancake": ("蔥油餅", 40), "dessert": ("豆花", 55), "snack": ("許記功夫蓋飯", 120),
        },
    },
    "ja": {
        "encoding": "shift_jis",
        "file": "receipts-shift_jis.txt",
        "name": "お食事処 さくら",
        "address": ["大阪府大阪市北区梅田1-2-3", "TEL 06-6345-6789"],
        "money": lambda v: "￥{:,}".format(v),
        "note": 1000,
        "point_unit": 100,
        "tax_rate": 10,
        "labels": {
            "receipt": "領収書 No.{number:04d}", "register": "担当 {cashier}  レジ{register:02d}", "date": "%Y年%m月%d日 %H:%M",
            "subtotal": "小計", "tax": "(内消費税等 10%)", "total": "合計", "cash": "お預り",
            "change": "お釣り", "card": "クレジット ****{last4}", "thanks": ["ありがとうございました", "ﾎﾟｲﾝﾄ +{points}P"],
            "no_sale": "両替", "canceled": "取引中止 責任者: {manager}", "line_void": "<VOID> {name}",
        },
        "cashier": "佐藤", "manager": "山本", "register_no": 1, "first_receipt": 3021,
        "items": {
            "tea": ("抹茶ラテ", 480), "oolong": ("ほうじ茶", 300), "noodles": ("きつねうどん", 650),
            "rice": ("鮭おにぎり", 150), "dumplings": ("焼き餃子 6個", 420), "cake": ("どら焼き", 180),
            "pancake": ("お好み焼き", 880), "dessert": ("わらび餅", 380), "snack": ("幕の内弁当", 980),
        },
    },
    "fr": {
        "encoding": "latin-1",
        "file": "receipts-latin1.txt",
        "name": "Café Lumière & Fils",
        "address": ["12, rue des Écrivains", "67000 Strasbourg", "TVA FR 12 345 678 901"],
        "money": lambda v: ("%d,%02d EUR" % (v // 100, v % 100)),
        "note": 1000,         # ten euros, in cents
        "point_unit": 100,
        "tax_rate": 10,
        "labels": {
            "receipt": "Ticket n° {number:04d}", "register": "Caisse {register:02d} - {cashier}", "date": "%d/%m/%Y %H:%M",
            "subtotal": "Sous-total", "tax": "dont TVA 10 %", "total": "TOTAL", "cash": "Espèces",
            "change": "Rendu", "card": "Carte bancaire ****{last4}", "thanks": ["Merci et à bientôt !", "Fidélité : +{points} points"],
            "no_sale": "Ouverture tiroir", "canceled": "Annulé par : {manager}", "line_void": "<VOID> {name}",
        },
        "cashier": "Jürgen", "manager": "Mme Lefèvre", "register_no": 1, "first_receipt": 512,
        "items": {
            "tea": ("Thé à la menthe", 380), "oolong": ("Café crème", 320), "noodles": ("Croque-monsieur", 750),
            "rice": ("Croissant au beurre", 160), "dumplings": ("Apfelstrudel", 480), "cake": ("Käsekuchen", 450),
            "pancake": ("Crème brûlée", 590), "dessert": ("Müsli maison", 520), "snack": ("Bière Kölsch 0,5 l", 490),
        },
    },
}

# The day's transactions, the same at every store: kind, time, items as (key, quantity),
# voided line items (key) and payment (cash, or a card with its last four digits).
TRANSACTIONS = [
    {"kind": "sale", "time": (9, 12), "items": [("tea", 2), ("cake", 3)], "pay": ("cash", None)},
    {"kind": "sale", "time": (9, 47), "items": [("noodles", 1), ("dumplings", 1), ("oolong", 2), ("rice", 1)],
     "voided": ["rice"], "pay": ("card", "4417")},
    {"kind": "canceled", "time": (10, 5), "items": [("snack", 2), ("dessert", 1)]},
    {"kind": "no_sale", "time": (10, 31)},
    {"kind": "sale", "time": (11, 58), "items": [("pancake", 1), ("dessert", 2), ("tea", 1)], "pay": ("cash", None)},
]

DATE = (2026, 3, 14)


def format_date(pattern, hour, minute):
    year, month, day = DATE
    return (pattern.replace("%Y", "%04d" % year).replace("%m", "%02d" % month)
            .replace("%d", "%02d" % day).replace("%H", "%02d" % hour).replace("%M", "%02d" % minute))


def cash_tendered(store, total):
    """What the customer hands over: the total rounded up to whole notes."""
    note = store["note"]
    return (total + note - 1) // note * note


def header(store, lab, number, hour, minute):
    out = [INIT, ALIGN_CENTER, SIZE_DOUBLE, BOLD_ON, store["name"], CRLF, BOLD_OFF, SIZE_NORMAL]
    for line in store["address"]:
        out += [line, CRLF]
    out += [ALIGN_LEFT, RULE, CRLF]
    out += [columns(lab["receipt"].format(number=number), format_date(lab["date"], hour, minute)), CRLF]
    out += [lab["register"].format(cashier=store["cashier"], register=store["register_no"]), CRLF, RULE, CRLF]
    return out


def item_lines(store, items, voided):
    money = store["money"]
    out, total = [], 0
    for key, qty in items:
        name, price = store["items"][key]
        out += [columns(name, money(price * qty)), CRLF]
        if qty > 1:
            out += ["  %d x %s" % (qty, money(price)), CRLF]
        total += price * qty
    for key in voided:
        name, price = store["items"][key]
        out += [columns(store["labels"]["line_void"].format(name=name), "-" + money(price)), CRLF]
        total -= price
    return out, total


def receipt(store, number, tx):
    lab, money = store["labels"], store["money"]
    hour, minute = tx["time"]
    out = header(store, lab, number, hour, minute)
    if tx["kind"] == "no_sale":
        out += [DRAWER, ALIGN_CENTER, SIZE_DOUBLE, BOLD_ON, "NO SALE", CRLF, BOLD_OFF, SIZE_NORMAL,
                lab["no_sale"], CRLF, ALIGN_LEFT, FEED_3, CUT_FEED]
        return "".join(out)

    lines, total = item_lines(store, tx["items"], tx.get("voided", []))
    out += lines
    out += [RULE, CRLF]
    if tx["kind"] == "canceled":
        out += [ALIGN_CENTER, lab["canceled"].format(manager=store["manager"]), CRLF,
                BOLD_ON, VOID_LINE, CRLF, BOLD_OFF, ALIGN_LEFT, FEED_3, CUT]
        return "".join(out)

    rate = store["tax_rate"]
    tax = (total * rate + (100 + rate) // 2) // (100 + rate)  # tax included in the prices, rounded
    out += [columns(lab["subtotal"], money(total)), CRLF]
    out += [columns(lab["tax"], money(tax)), CRLF]
    out += [BOLD_ON, SIZE_TALL, columns(lab["total"], money(total)), CRLF, SIZE_NORMAL, BOLD_OFF]
    method, detail = tx["pay"]
    if method == "cash":
        tendered = cash_tendered(store, total)
        out += [columns(lab["cash"], money(tendered)), CRLF]
        out += [columns(lab["change"], money(tendered - total)), CRLF, DRAWER]
    else:
        out += [columns(lab["card"].format(last4=detail), money(total)), CRLF]
    points = total // store["point_unit"]
    out += [ALIGN_CENTER, lab["thanks"][0], CRLF, lab["thanks"][1].format(points=points), CRLF,
            ALIGN_LEFT, FEED_3, CUT_FEED]
    return "".join(out)


def store_receipts(store):
    return [receipt(store, store["first_receipt"] + i, tx) for i, tx in enumerate(TRANSACTIONS)]


# ---------------------------------------------------------------------------------------------
# Printer streams: receipts as real receipt printers receive them, with the commands of the
# public ESC/POS and Star Line mode references: logos, QR codes, bar codes, print modes with
# argument bytes of 0x80 and above, code-page switches and every form of cut. Each stream is a
# few slips of one shop; "SLIPS" in samples/README.md says how many each one holds.

FS = "\x1c"


def raw(command):
    """A printer command as bytes: every character stands for the byte of its code, so that
    argument and image bytes of 0x80 and above go out as they are, whatever the text encoding."""
    return command.encode("latin-1")


def encode_parts(parts, encoding):
    """Text in the stream's encoding, commands (bytes) unchanged."""
    return b"".join(p if isinstance(p, bytes) else p.encode(encoding, errors="strict")
                    for p in parts)


def gs_v0_logo():
    """A 64 x 24 dot raster logo (GS v 0): the same bytes on every slip."""
    rows = []
    for y in range(24):
        row = []
        for x in range(8):
            row.append((0xFF if (x + y // 6) % 2 else 0x3C) ^ (0x81 if y in (0, 23) else 0))
        rows.extend(row)
    data = bytes(rows)
    return raw(GS + "v0\x00" + chr(8) + "\x00" + chr(24) + "\x00") + data


def qr_code(text):
    """A QR code with the ESC/POS 2D code functions: model, cell size, error correction, store
    the data (it differs per slip), print."""
    data = "1P0" + text
    return raw(GS + "(k\x04\x001A2\x00" + GS + "(k\x03\x001C\x05" + GS + "(k\x03\x001E1"
            + GS + "(k" + chr(len(data) % 256) + chr(len(data) // 256) + data
            + GS + "(k\x03\x001Q0")


def code128(digits):
    """A CODE128 bar code (GS k 73) with its text below (GS H 2), 80 dots high."""
    data = "{B" + digits
    return raw(GS + "H\x02" + GS + "h\x50" + GS + "w\x02" + GS + "kI" + chr(len(data)) + data)


def code39_nul(text):
    """A CODE39 bar code in the NUL-terminated form (GS k 4)."""
    return raw(GS + "k\x04" + text + "\x00")


def esc_star_image():
    """A 24-dot column bit image (ESC * 33): 16 columns of three bytes."""
    cols = "".join(chr(b) for b in [0x00, 0x7E, 0x00, 0x3C, 0xFF, 0x3C] * 8)
    return raw(ESC + "*\x21" + chr(16) + "\x00" + cols + CRLF)


def gs_paren_l_graphic():
    """A raster graphic stored and printed with GS ( L (functions 112 and 50)."""
    width, height = 16, 8
    data = "".join(chr(0xF0 if (x // 2 + y) % 2 else 0x0F) for y in range(height)
                   for x in range(width // 8 * 1))
    body = "0p0\x01\x011" + chr(width % 256) + chr(width // 256) + chr(height) + "\x00" + data
    return raw(GS + "(L" + chr(len(body) % 256) + chr(len(body) // 256) + body + GS + "(L\x02\x0002")


BAKERY_ITEMS = [("Rugbrød", 3200), ("Wienerbrød", 1850), ("Jordbærtærte", 4500),
                ("Kanelsnegl", 1500), ("Smørrebrød", 5900), ("Flødeboller", 1200)]


def bakery_slip(number, items, first):
    money = lambda v: "%d,%02d kr." % (v // 100, v % 100)
    out = [INIT + INIT if first else INIT, ESC + "t\x10", ALIGN_CENTER, gs_v0_logo(), CRLF,
           ESC + "!\x38", "Bageriet Ærø", CRLF, ESC + "!\x00", "Østergade 7, 5970 Ærøskøbing",
           CRLF, ALIGN_LEFT, "Bon %05d" % number, CRLF, RULE, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, ESC + "!\x88", columns("I alt", money(total)), CRLF, ESC + "!\x80",
            "Tak for besøget", CRLF, ESC + "!\x00", ALIGN_CENTER,
            qr_code("https://bageriet.example/bon/%05d" % number), CRLF,
            code128("%08d" % (number * 7)), CRLF, ALIGN_LEFT, FEED_3, GS + "VB\x03"]
    return out


def bakery_stream():
    slips = []
    for i in range(5):
        items = [BAKERY_ITEMS[(i + k) % len(BAKERY_ITEMS)] for k in range(2 + i % 3)]
        slips.append(bakery_slip(20411 + i, items, i == 0))
    return encode_parts([part for slip in slips for part in slip], "latin-1"), len(slips)


KIOSK_ITEMS = [("Flat white", 420), ("Zimtschnecke", 350), ("Smørbrød", 610),
               ("Crème caramel", 480), ("Ĺahký šalát", 720), ("Ζεστή σοκολάτα", 390)]


def kiosk_slip(number, items):
    money = lambda v: "€%d.%02d" % (v // 100, v % 100)
    out = [INIT, ALIGN_CENTER, gs_paren_l_graphic(), CRLF, GS + "!\x11", "Kiosk Nordbahnhof",
           CRLF, GS + "!\x00", esc_star_image(), ALIGN_LEFT, "Order %d" % number, CRLF, RULE,
           CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, ESC + "-\x01", columns("Total", money(total)), CRLF, ESC + "-\x00",
            ALIGN_CENTER, code39_nul("K%05d" % number), CRLF, "Danke! Děkujeme! Ευχαριστώ!",
            CRLF, ALIGN_LEFT, ESC + "d\x04", GS + "VA"]   # the sender leaves out the cut's n
    return out


def kiosk_stream():
    slips = []
    for i in range(6):
        items = [KIOSK_ITEMS[(i * 2 + k) % len(KIOSK_ITEMS)] for k in range(1 + i % 4)]
        slips.append(kiosk_slip(881 + i, items))
    return encode_parts([part for slip in slips for part in slip], "utf-8"), len(slips)


DELI_ITEMS = [("Leberkäse-Semmel", 350), ("Brezel", 120), ("Obatzda 200 g", 490),
              ("Weißwurst, Paar", 560), ("Apfelschorle", 280)]


def star_qr(text):
    return raw(ESC + GS + "yS0\x02" + ESC + GS + "yS1\x02" + ESC + GS + "yS2\x05" + ESC + GS
            + "yD1\x00" + chr(len(text) % 256) + chr(len(text) // 256) + text + ESC + GS + "yP")


def deli_slip(number, items):
    money = lambda v: "%d,%02d EUR" % (v // 100, v % 100)
    # The code table is the one the printer is set to (Latin-1 text), not chosen by the stream.
    out = [ESC + "@", ESC + GS + "a\x01", ESC + "i\x01\x01",
           "Metzgerei Huber", CRLF, ESC + "i\x00\x00", "Viktualienmarkt 3, München", CRLF,
           ESC + GS + "a\x00", "Beleg %d" % number, CRLF, RULE, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, ESC + "E", columns("Summe", money(total)), CRLF, ESC + "F",
            ESC + "-\x01", "Grüß Gott und bis bald!", CRLF, ESC + "-\x00", ESC + GS + "a\x01",
            star_qr("HUBER-%d" % number), ESC + "b\x06\x02\x02\x50" + "%09d" % number + "\x1e",
            CRLF, ESC + GS + "a\x00", ESC + "a\x03", ESC + "d\x03"]
    return out


def deli_stream():
    slips = []
    for i in range(4):
        items = [DELI_ITEMS[(i + k) % len(DELI_ITEMS)] for k in range(2 + i % 2)]
        slips.append(deli_slip(7301 + i, items))
    return encode_parts([part for slip in slips for part in slip], "latin-1"), len(slips)


RAMEN_ITEMS = [("醤油ラーメン", 850), ("味噌ラーメン", 900), ("餃子", 380), ("ﾗｲｽ", 150),
               ("生ビール", 550), ("替え玉", 150)]


def ramen_slip(number, items):
    money = lambda v: "￥{:,}".format(v)
    out = [INIT, FS + "C\x01", FS + "&", ESC + "t\x01", ALIGN_CENTER, FS + "!\x0c",
           "ラーメン 一番星", CRLF, FS + "!\x00", "東京都新宿区西新宿1-1-1", CRLF, ALIGN_LEFT,
           "伝票番号 %04d" % number, CRLF, RULE, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, FS + "W\x01", columns("合計", money(total), WIDTH // 2), CRLF,
            FS + "W\x00", FS + "-\x01", "またお越しください", CRLF, FS + "-\x00", FS + ".",
            ALIGN_CENTER, qr_code("https://ichibanboshi.example/r/%04d" % number), CRLF,
            ALIGN_LEFT, FEED_3, GS + "VA\x00"]
    return out


def ramen_stream():
    slips = []
    for i in range(5):
        items = [RAMEN_ITEMS[(i + k) % len(RAMEN_ITEMS)] for k in range(2 + i % 3)]
        slips.append(ramen_slip(512 + i, items))
    return encode_parts([part for slip in slips for part in slip], "shift_jis"), len(slips)


def star_fine_logo():
    """A 96 x 24 dot logo as a Star fine density bit image (ESC k n1 n2, 24 bytes a column of
    eight dots): the same bytes on every slip."""
    columns_8 = 12
    data = bytes(((x * 37 + y * 11) & 0xFF) | 0x81 for y in range(24) for x in range(columns_8))
    return raw(ESC + "k" + chr(columns_8) + "\x00") + data


def cp437_box(lines, width=WIDTH):
    """A double-line frame of code page 437 around the lines, as bytes of that page."""
    inner = width - 2
    out = [b"\xc9" + b"\xcd" * inner + b"\xbb" + b"\r\n"]
    for line in lines:
        text = line.center(inner).encode("cp437", errors="strict")
        out.append(b"\xba" + text + b"\xba" + b"\r\n")
    out.append(b"\xc8" + b"\xcd" * inner + b"\xbc" + b"\r\n")
    return b"".join(out)


CAFE_ITEMS = [("Café au lait", 375), ("Crêpe à l'érable", 650), ("Poutine québécoise", 895),
              ("Tourtière", 1150), ("Pâté chinois", 1050), ("Bière d'épinette", 325)]


def cafe_slip(number, items):
    """Star Line mode, code page 437 (ESC GS t 1): a framed header in the page's box-drawing
    characters, accented French in the same page, a fine density logo ESC k, the Star cut."""
    money = lambda v: "%d,%02d $" % (v // 100, v % 100)
    out = [ESC + "@", ESC + GS + "t\x01", ESC + GS + "a\x01", star_fine_logo(), CRLF,
           cp437_box(["Café du Vieux-Québec", "12, rue Saint-Jean"]), ESC + GS + "a\x00",
           "Facture %d" % number, CRLF, "\xc4".encode("latin-1") * WIDTH, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [b"\xc4" * WIDTH, CRLF, ESC + "E", columns("Total", money(total)), CRLF, ESC + "F",
            ESC + GS + "a\x01", "Merci, à la prochaine !", CRLF, ESC + GS + "a\x00",
            ESC + "d\x02"]
    return out


def cafe_stream():
    slips = []
    for i in range(4):
        items = [CAFE_ITEMS[(i + k) % len(CAFE_ITEMS)] for k in range(2 + i % 3)]
        slips.append(cafe_slip(4410 + i, items))
    return encode_parts([part for slip in slips for part in slip], "cp437"), len(slips)


IZAKAYA_ITEMS = [("焼き鳥 盛り合わせ", 980), ("枝豆", 380), ("だし巻き玉子", 520),
                 ("ﾊｲﾎﾞｰﾙ", 450), ("冷奴", 350), ("お茶漬け", 600)]


def kanji_frame(width=WIDTH):
    """A rule of the kanji set's box drawing (JIS X 0208 row 8, full width, two columns each),
    printed in kanji mode. With the Shift JIS code system selected (FS C 1) a Japanese printer
    reads every byte of 0x81 to 0x9F and 0xE0 to 0xEF as the first of a two-byte code, whatever
    FS . says (FS & and FS . act only in the JIS code system), so the katakana page's own
    graphics at 0x80 to 0x9F cannot be printed there: frames are drawn in kanji."""
    return "┌" + "─" * (width // 2 - 2) + "┐"


def izakaya_slip(number, items):
    """ESC/POS Japanese: Shift_JIS selected with FS C 1, kanji mode on (FS &), frames in the kanji
    set's box drawing, the katakana page (ESC t 1) for a line of half-width katakana, which
    Shift_JIS prints as single bytes too; kanji mode off (FS .) before the feed and the cut."""
    money = lambda v: "￥{:,}".format(v)
    out = [INIT, FS + "C\x01", ESC + "t\x01", FS + "&", kanji_frame(), CRLF,
           ALIGN_CENTER, FS + "!\x0c", "居酒屋 ほたる", CRLF, FS + "!\x00",
           "大阪市中央区難波2-3-4", CRLF, ALIGN_LEFT, kanji_frame(), CRLF,
           "伝票 No.%04d" % number, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [kanji_frame(), CRLF, columns("合計", money(total)), CRLF,
            "ｵｱｲｿｳ ｱﾘｶﾞﾄｳｺﾞｻﾞｲﾏｼﾀ", CRLF, "ご来店ありがとうございます", CRLF, FS + ".", FEED_3,
            GS + "VB\x02"]
    return out


def izakaya_stream():
    slips = []
    for i in range(4):
        items = [IZAKAYA_ITEMS[(i + k) % len(IZAKAYA_ITEMS)] for k in range(2 + i % 3)]
        slips.append(izakaya_slip(230 + i, items))
    return encode_parts([part for slip in slips for part in slip], "shift_jis"), len(slips)


def page_position(x, y):
    """ESC/POS page mode: the vertical position (GS $) and then the horizontal one (ESC $)."""
    return raw(GS + "$" + chr(y % 256) + chr(y // 256)) + column(x)


def column(x):
    """ESC/POS: the horizontal position (ESC $) on the same line."""
    return raw(ESC + "$" + chr(x % 256) + chr(x // 256))


def pagemode_slip(number, items):
    """ESC/POS page mode (ESC L): a print area (ESC W), every line placed by GS $ and ESC $ with
    no line feed at all, the prices in a column of their own (ESC $ on the same line), the page
    printed by FF."""
    money = lambda v: "%d,%02d" % (v // 100, v % 100)
    out = [INIT, ESC + "L", ESC + "W\x00\x00\x00\x00\x00\x02\x00\x03",
           page_position(120, 30), "Parkhaus Zentrum", page_position(0, 70),
           "Ticket %d" % number]
    y = 110
    total = 0
    for name, price in items:
        out += [page_position(0, y), name, column(400), money(price)]
        total += price
        y += 30
    out += [page_position(0, y + 10), "Summe EUR", column(400), money(total),
            page_position(0, y + 50), "Gute Fahrt!", "\x0c", GS + "VA\x10"]
    return out


PARKING_ITEMS = [("Parken 2 Std.", 600), ("Ladestrom 11 kWh", 495), ("Waschanlage", 900),
                 ("Parken 1 Std.", 300)]


def pagemode_stream():
    slips = []
    for i in range(3):
        items = [PARKING_ITEMS[(i + k) % len(PARKING_ITEMS)] for k in range(1 + i % 3)]
        slips.append(pagemode_slip(90017 + i, items))
    return encode_parts([part for slip in slips for part in slip], "latin-1"), len(slips)


def nocut_slip(number, items):
    """A printer without a cutter: every slip ends with its thanks and a feed (ESC d 5), then
    the next one begins with ESC @."""
    money = lambda v: "%d,%02d zł" % (v // 100, v % 100)
    out = [INIT, ALIGN_CENTER, ESC + "E\x01", "Piekarnia Kowalscy", CRLF, ESC + "E\x00",
           "ul. Długa 5, Gdańsk", CRLF, ALIGN_LEFT, "Paragon %d" % number, CRLF, RULE, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, columns("RAZEM", money(total)), CRLF, ALIGN_CENTER,
            "Dziękujemy, zapraszamy ponownie!", CRLF, ALIGN_LEFT, ESC + "d\x05"]
    return out


PIEKARNIA_ITEMS = [("Chleb żytni", 650), ("Pączek z różą", 350), ("Drożdżówka", 420),
                   ("Sernik, 1 kawałek", 890), ("Kawa czarna", 700)]


def nocut_stream():
    slips = []
    for i in range(5):
        items = [PIEKARNIA_ITEMS[(i + k) % len(PIEKARNIA_ITEMS)] for k in range(1 + i % 3)]
        slips.append(nocut_slip(5120 + i, items))
    return encode_parts([part for slip in slips for part in slip], "iso8859-2"), len(slips)


def voids_slip(number, items, voided_items, canceled):
    """A ticket where items were voided on the line ("ANNULATION article"), or the whole ticket
    was canceled: its last line "*** TICKET ANNULÉ ***" and a cut of its own (GS V 1)."""
    money = lambda v: "%d,%02d" % (v // 100, v % 100)
    out = [INIT, ALIGN_CENTER, "Brasserie du Port", CRLF, "Quai Saint-Pierre, La Rochelle",
           CRLF, ALIGN_LEFT, "Ticket %d  Table %d" % (number, number % 9 + 1), CRLF, RULE, CRLF]
    total = 0
    for name, price in items:
        out += [columns(name, money(price)), CRLF]
        total += price
    for name, price in voided_items:
        out += [columns("ANNULATION %s" % name, "-" + money(price)), CRLF]
        total -= price
    out += [RULE, CRLF, columns("TOTAL EUR", money(total)), CRLF]
    if canceled:
        out += [ALIGN_CENTER, ESC + "E\x01", "*** TICKET ANNULÉ ***", CRLF, ESC + "E\x00",
                ALIGN_LEFT, FEED_3, CUT]
    else:
        out += [ALIGN_CENTER, "Merci de votre visite", CRLF, ALIGN_LEFT, FEED_3, CUT_FEED]
    return out


BRASSERIE_ITEMS = [("Moules frites", 1650), ("Fruits de mer", 3800),
                   ("Crème brûlée", 750), ("Verre de muscadet", 550), ("Café", 250)]


def voids_stream():
    plan = [(0, [], False), (1, [2], False), (2, [], True), (3, [4], False), (4, [], False),
            (0, [1], True)]
    slips = []
    for i, (first, voided, canceled) in enumerate(plan):
        items = [BRASSERIE_ITEMS[(first + k) % len(BRASSERIE_ITEMS)] for k in range(3)]
        slips.append(voids_slip(301 + i, items, [BRASSERIE_ITEMS[v] for v in voided], canceled))
    canceled = sum(1 for p in plan if p[2])
    return encode_parts([part for slip in slips for part in slip], "latin-1"), len(slips), canceled


def language_slip(shop, address, lines, total_label, thanks, number, money):
    out = [INIT, ALIGN_CENTER, ESC + "!\x30", shop, CRLF, ESC + "!\x00", address, CRLF,
           ALIGN_LEFT, "No %d" % number, CRLF, RULE, CRLF]
    total = 0
    for name, price in lines:
        out += [columns(name, money(price)), CRLF]
        total += price
    out += [RULE, CRLF, columns(total_label, money(total)), CRLF, ALIGN_CENTER, thanks, CRLF,
            ALIGN_LEFT, FEED_3, CUT_FEED]
    return out


RUSSIAN_ITEMS = [("Борщ с пампушками", 32000), ("Пельмени домашние", 41000),
                 ("Блины со сметаной", 25000), ("Чай чёрный", 9000), ("Квас", 12000)]


def cyrillic_stream():
    money = lambda v: "%d.%02d руб." % (v // 100, v % 100)
    slips = []
    for i in range(4):
        items = [RUSSIAN_ITEMS[(i + k) % len(RUSSIAN_ITEMS)] for k in range(2 + i % 3)]
        slips.append(language_slip("Столовая \"Берёзка\"", "ул. Ленина, 15, Казань", items,
                                   "ИТОГО", "Спасибо за покупку!", 7700 + i, money))
    return encode_parts([part for slip in slips for part in slip], "koi8-r"), len(slips)


GREEK_ITEMS = [("Μουσακάς", 1250), ("Χωριάτικη σαλάτα", 850), ("Σουβλάκι χοιρινό", 390),
               ("Φρέντο εσπρέσο", 320), ("Μπακλαβάς", 450)]


def greek_stream():
    money = lambda v: "%d,%02d €" % (v // 100, v % 100)
    slips = []
    for i in range(4):
        items = [GREEK_ITEMS[(i + k) % len(GREEK_ITEMS)] for k in range(2 + i % 3)]
        slips.append(language_slip("Ταβέρνα Ο Γιώργος", "Οδός Αδριανού 24, Αθήνα", items,
                                   "ΣΥΝΟΛΟ", "Ευχαριστούμε πολύ!", 3300 + i, money))
    return encode_parts([part for slip in slips for part in slip], "iso8859-7"), len(slips)


def with_no_canceled(make):
    def made():
        data, slips = make()
        return data, slips, 0
    return made


# File name, what writes it, the encoding to choose ("-": none that is offered; the code page
# the proposal is to warn of then follows after a colon).
PRINTER_STREAMS = [
    ("printer-bakery-latin1.bin", with_no_canceled(bakery_stream), "ISO-8859-1"),
    ("printer-kiosk-utf8.bin", with_no_canceled(kiosk_stream), "UTF-8"),
    ("printer-deli-star-latin1.bin", with_no_canceled(deli_stream), "ISO-8859-1"),
    ("printer-ramen-shift_jis.bin", with_no_canceled(ramen_stream), "SHIFT-JIS"),
    ("printer-cafe-star-cp437.bin", with_no_canceled(cafe_stream), "-:CP437"),
    ("printer-izakaya-kanji-shift_jis.bin", with_no_canceled(izakaya_stream), "SHIFT-JIS"),
    ("printer-parking-pagemode-latin1.bin", with_no_canceled(pagemode_stream), "ISO-8859-1"),
    ("printer-piekarnia-nocut-latin2.bin", with_no_canceled(nocut_stream), "ISO-8859-2"),
    ("printer-brasserie-voids-latin1.bin", voids_stream, "ISO-8859-1"),
    ("printer-stolovaya-koi8-r.bin", with_no_canceled(cyrillic_stream), "KOI8-R"),
    ("printer-taverna-greek-iso8859-7.bin", with_no_canceled(greek_stream), "ISO-8859-7"),
]


def write_printer_streams(output_dir):
    """Writes the printer streams and samples/printer-streams.tsv, the table the tests read:
    file, encoding, number of slips, how many of them are canceled."""
    lines = []
    for name, make, encoding in PRINTER_STREAMS:
        data, slips, canceled = make()
        with open(os.path.join(output_dir, name), "wb") as f:
            f.write(data)
        lines.append("%s\t%s\t%d\t%d\n" % (name, encoding, slips, canceled))
    with open(os.path.join(output_dir, "printer-streams.tsv"), "w") as f:
        f.write("".join(lines))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output-dir", default=os.path.join(root, "samples"))
    args = parser.parse_args()
    os.makedirs(args.output_dir, exist_ok=True)

    per_store = {key: store_receipts(store) for key, store in STORES.items()}
    for key, store in STORES.items():
        data = "".join(per_store[key]).encode(store["encoding"], errors="strict")
        with open(os.path.join(args.output_dir, store["file"]), "wb") as f:
            f.write(data)

    # The UTF-8 stream takes the stores in turn, so all three scripts show up at once.
    interleaved = [r for group in zip(*per_store.values()) for r in group]
    with open(os.path.join(args.output_dir, "receipts-utf8.txt"), "wb") as f:
        f.write("".join(interleaved).encode("utf-8"))
    write_printer_streams(args.output_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
