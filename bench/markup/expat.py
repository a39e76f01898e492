# Python's side of the markup benchmark: xml.parsers.expat over the same
# file, a start handler counting the elements. Best wall time of five runs.
import sys
import time
import xml.parsers.expat

with open(sys.argv[1], "rb") as f:
    data = f.read()
best = None
for _ in range(5):
    count = 0

    def start(name, attributes):
        global count
        count += 1

    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = start
    begin = time.perf_counter()
    parser.Parse(data, True)
    elapsed = time.perf_counter() - begin
    best = elapsed if best is None or elapsed < best else best
print("%-28s %9.1f ms  (%d elements)" % ("python expat", best * 1000, count))
