import sys
def parse(i):
    if i % 5 == 0:
        return i & 255
    if i & 1:
        raise Exception("odd")
    raise Exception("even number")
total = 0
for i in range(500000):
    try:
        total += parse(i)
    except Exception as e:
        total += len(str(e))
sys.exit(100 if total == 15549424 else 1)
