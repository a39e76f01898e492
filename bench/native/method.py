import sys
def trivial():
    return 7
for i in range(1000000):
    t = trivial()
sys.exit(0)
