import sys
class ParseError(Exception):
    def __init__(self, message, code):
        super().__init__(message)
        self.code = code
total = 0
for i in range(600000):
    try:
        if i % 3 != 0:
            raise ParseError("bad item", i % 7)
        total += 1
    except ParseError as e:
        total += e.code + len(str(e))
sys.exit(100 if total == 4599995 else 1)
