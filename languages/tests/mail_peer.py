"""Mail messages for the mail parser's peer test, and their headers as python's email package
reads them.

  mail_peer.py generate DIR SEED [MBOX...]
                                   writes seeded messages into DIR (one per file, .mail), among
                                   them the 1,000 messages of an mbox, split per message with
                                   their "From " lines; and the messages of each MBOX the same way
  mail_peer.py headers FILE...     prints, per file, "== FILE" and one "name: value" line per
                                   header (email.parser.BytesParser), values unfolded with runs
                                   of white space made one blank
"""
import email.header
import email.parser
import email.policy
import mailbox
import os
import random
import sys
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

WORDS = ["alpha", "beta", "gamma", "delta", "tokens", "trees", "release", "notes", "meeting",
         "report", "über", "café", "naïve", "日本語", "x" * 40]
NAMES = ["From", "To", "Cc", "Subject", "Reply-To", "Organization", "X-Mailer", "X-Priority",
         "User-Agent", "X-Spam-Score", "X-Original-To", "List-Id", "X-Custom_Header",
         "Thread-Index", "Sent", "x-virus-scanned", "DKIM-Signature", "ARC-Seal"]


def phrase(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n))


def received_chain(rng):
    hops = []
    for i in range(rng.randint(1, 5)):
        hops.append("from mx%d.example.org (mx%d.example.org [10.0.%d.%d])\n\tby relay%d.example.net "
                    "with ESMTPS id %08x\n\tfor <user@example.com>; Mon, %d Jan 2024 10:%02d:00 +0000"
                    % (i, i, rng.randint(0, 255), rng.randint(0, 255), i, rng.getrandbits(32),
                       rng.randint(1, 28), rng.randint(0, 59)))
    return hops


def message(rng):
    if rng.random() < 0.3:
        msg = MIMEMultipart("alternative")
        msg.attach(MIMEText(phrase(rng, 20), "plain", "utf-8"))
        msg.attach(MIMEText("<p>%s</p>" % phrase(rng, 20), "html", "utf-8"))
    else:
        msg = MIMEText(phrase(rng, 30) + "\n", "plain", "utf-8")
    for hop in received_chain(rng):
        msg["Received"] = hop
    msg["From"] = "%s <a%d@example.org>" % (email.header.Header(phrase(rng, 2), "utf-8").encode(),
                                            rng.randint(0, 99))
    msg["Subject"] = email.header.Header(phrase(rng, rng.randint(1, 12)), "utf-8").encode()
    msg["Message-ID"] = "<%08x.%d@example.org>" % (rng.getrandbits(32), rng.randint(0, 9999))
    for _ in range(rng.randint(0, 6)):
        name = rng.choice(NAMES)
        value = phrase(rng, rng.randint(0, 40)) if rng.random() < 0.8 else "a" * rng.randint(100, 3000)
        # Long values fold at blanks, as mail programs write them.
        words = value.split(" ")
        lines, line = [], ""
        for w in words:
            if line and len(line) + len(w) > 70:
                lines.append(line)
                line = w
            else:
                line = (line + " " + w) if line else w
        lines.append(line)
        msg[name] = ("\n " if rng.random() < 0.5 else "\n\t").join(lines)
    return msg


def split(box, folder, prefix):
    for n, key in enumerate(box.keys()):
        with open(os.path.join(folder, "%s%04d.mail" % (prefix, n)), "wb") as f:
            f.write(box.get_bytes(key, from_=True))


def generate(folder, seed, others):
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    for i in range(200):
        with open(os.path.join(folder, "single%03d.mail" % i), "wb") as f:
            f.write(message(rng).as_bytes(policy=email.policy.compat32))
    box_path = os.path.join(folder, "box.mbox")
    box = mailbox.mbox(box_path)
    box.lock()
    for _ in range(1000):
        box.add(message(rng))
    box.flush()
    box.unlock()
    split(box, folder, "box")
    box.close()
    os.remove(box_path)
    for i, path in enumerate(others):
        split(mailbox.mbox(path, create=False), folder, "installed%d-" % i)


def headers(files):
    parser = email.parser.BytesParser(policy=email.policy.compat32)
    out = []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        if data.startswith(b"From "):
            data = data.split(b"\n", 1)[1] if b"\n" in data else b""
        msg = parser.parsebytes(data, headersonly=True)
        out.append("== " + path)
        for name, value in msg.items():
            if isinstance(value, email.header.Header):
                value = str(value)
            out.append("%s: %s" % (name, " ".join(value.split())) if value.split() else name + ":")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8", "surrogateescape"))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    else:
        headers(sys.argv[2:])
