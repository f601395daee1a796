"""W3C extended logs for the web-log parser's peer test, and their counts by goaccess and awk.

  weblog_peer.py generate FILE SEED LINES   writes a seeded log: every field of the first
                                            "#Fields:" layout, a second layout mid-file
  weblog_peer.py goaccess FILE DIR          runs goaccess on each layout's lines (it knows one
                                            format per run) and prints the summed counts
  weblog_peer.py awk FILE                   the same counts by awk

Counts are printed one a line, sorted: "hits N", "client ADDRESS N", "uri URI N",
"status CODE N", "referer HOST N", and from awk also "kind Pages|Images|Other N".
"""
import collections
import json
import os
import random
import subprocess
import sys

FULL = ("date time s-sitename s-computername s-ip cs-method cs-uri-stem cs-uri-query s-port "
        "cs-username c-ip cs-version cs(User-Agent) cs(Cookie) cs(Referer) cs-host sc-status "
        "sc-substatus sc-win32-status sc-bytes cs-bytes time-taken")
SHORT = "date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes time-taken cs(Referer) cs(User-Agent)"
GOACCESS = {
    FULL: "%d %t %^ %^ %^ %m %U %^ %^ %^ %h %H %u %^ %R %^ %s %^ %^ %b %^ %^",
    SHORT: "%d %t %h %m %U %^ %s %b %^ %R %u",
}
URIS = ["/", "/index.htm", "/INDEX.HTM", "/about.html", "/shop/cart.aspx", "/img/logo.gif",
        "/img/photo.jpg", "/img/PHOTO.JPEG", "/img/icon.png", "/css/site.css", "/js/app.js",
        "/download/tool.zip", "/robots.txt", "/api/items"]
AGENTS = ["Mozilla/5.0+(Windows+NT+10.0;+Win64;+x64)", "Mozilla/5.0+(X11;+Linux+x86_64)",
          "curl/8.0.1", "Googlebot/2.1+(+http://www.google.com/bot.html)", "-"]
REFERERS = ["-", "-", "http://www.example.org/", "http://www.example.org/news/today.htm",
            "https://search.example.com/?q=olvani", "http://blog.example.net/post/1", "-"]


def clients(rng):
    v4 = ["%d.%d.%d.%d" % (rng.randint(1, 223), rng.randint(0, 255), rng.randint(0, 255), rng.randint(1, 254))
          for _ in range(60)]
    v6 = ["2001:db8::%x" % rng.randint(1, 0xffff) for _ in range(5)]
    return v4, v6


def generate(path, seed, lines):
    rng = random.Random(seed)
    v4, v6 = clients(rng)
    with open(path, "w") as f:
        f.write("#Software: Microsoft Internet Information Services 10.0\n#Version: 1.0\n")
        f.write("#Date: 2024-03-01 00:00:00\n#Fields: %s\n" % FULL)
        layout = FULL
        for n in range(lines):
            if n == lines * 2 // 3:
                layout = SHORT
                f.write("#Fields: %s\n" % SHORT)
            client = rng.choice(v6) if rng.random() < 0.08 else rng.choice(v4[:rng.randint(1, 60)])
            method = rng.choices(["GET", "HEAD", "POST"], [85, 5, 10])[0]
            status = rng.choices(["200", "206", "304", "404"], [70, 5, 15, 10])[0]
            query = "-" if rng.random() < 0.7 else "id=%d&page=%d" % (rng.randint(1, 20), rng.randint(1, 3))
            sent = "0" if method == "HEAD" or status == "304" else str(rng.randint(100, 90000))
            values = {
                "date": "2024-03-%02d" % rng.randint(1, 31), "time": "%02d:%02d:%02d" % (
                    rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59)),
                "s-sitename": "W3SVC1", "s-computername": "WEB01", "s-ip": "10.0.0.5",
                "cs-method": method, "cs-uri-stem": rng.choice(URIS), "cs-uri-query": query,
                "s-port": rng.choice(["80", "443"]), "cs-username": rng.choice(["-", "-", "alice"]),
                "c-ip": client, "cs-version": "HTTP/1.1", "cs(User-Agent)": rng.choice(AGENTS),
                "cs(Cookie)": rng.choice(["-", "ASP.NET_SessionId=abc123"]),
                "cs(Referer)": rng.choice(REFERERS), "cs-host": "www.example.org", "sc-status": status,
                "sc-substatus": "0", "sc-win32-status": "0", "sc-bytes": sent,
                "cs-bytes": str(rng.randint(200, 900)), "time-taken": str(rng.randint(0, 900)),
            }
            f.write(" ".join(values[name] for name in layout.split()) + "\n")


def segments(path):
    """The data lines of each layout, in order, with the layout's field names."""
    parts = []
    with open(path) as f:
        for line in f:
            if line.startswith("#Fields:"):
                parts.append((line[len("#Fields:"):].strip(), []))
            elif not line.startswith("#") and line.strip() and parts:
                parts[-1][1].append(line)
    return parts


def host_of(referer):
    if "://" not in referer:
        return None
    return referer.split("://", 1)[1].split("/", 1)[0].split("?", 1)[0] or None


def print_counts(counts):
    print("\n".join(sorted("%s %d" % (key, n) for key, n in counts.items())))


def run_goaccess(path, folder):
    counts = collections.Counter()
    for i, (layout, lines) in enumerate(segments(path)):
        part = os.path.join(folder, "part%d.log" % i)
        report = os.path.join(folder, "part%d.json" % i)
        with open(part, "w") as f:
            f.writelines(lines)
        subprocess.run(["goaccess", part, "--log-format=" + GOACCESS[layout], "--date-format=%Y-%m-%d",
                        "--time-format=%T", "--no-global-config", "--http-method=no", "--http-protocol=no",
                        "-o", report], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            data = json.load(f)
        counts["hits"] += data["general"]["valid_requests"]
        for panel in ("requests", "static_requests", "not_found"):
            for item in data.get(panel, {}).get("data", []):
                counts["uri " + item["data"].split("?", 1)[0]] += item["hits"]["count"]
        for item in data["hosts"]["data"]:
            counts["client " + item["data"]] += item["hits"]["count"]
        for group in data["status_codes"]["data"]:
            for item in group.get("items", []):
                counts["status " + item["data"].split(" ")[0]] += item["hits"]["count"]
        for item in data.get("referring_sites", {}).get("data", []):
            counts["referer " + item["data"]] += item["hits"]["count"]
    print_counts(counts)


AWK = r"""
/^#Fields:/ { delete col; for (i = 2; i <= NF; i++) col[$i] = i - 1; next }
/^#/ || NF == 0 { next }
{
    hits++; count["client " $col["c-ip"]]++; uri = $col["cs-uri-stem"]; count["uri " uri]++
    count["status " $col["sc-status"]]++
    referer = $col["cs(Referer)"]
    if (referer ~ /:\/\//) { sub(/^[A-Za-z]+:\/\//, "", referer); sub(/[\/?].*$/, "", referer); count["referer " referer]++ }
    lower = tolower(uri)
    if (lower ~ /\.(html|htm|aspx)$/) count["kind Pages"]++
    else if (lower ~ /\.(jpg|jpeg|gif)$/) count["kind Images"]++
    else count["kind Other"]++
}
END { print "hits " hits; for (key in count) print key " " count[key] }
"""


def run_awk(path):
    out = subprocess.run(["awk", AWK, path], check=True, capture_output=True, text=True).stdout
    print("\n".join(sorted(out.splitlines())))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "goaccess":
        run_goaccess(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "awk":
        run_awk(sys.argv[2])
