#!/usr/bin/env python3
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
