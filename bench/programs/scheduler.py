# Method-heavy object code: the twin of scheduler.zasm.
import sys
class Task:
    def __init__(self, id, period):
        self.id = id
        self.period = period
        self.runs = 0
        self.value = 0
    def is_due(self, tick):
        return tick % self.period == 0
    def touch(self):
        self.runs = self.runs + 1
    def step(self, tick):
        self.touch()
        self.value = (self.value + tick) & 0xFFFF
        return self.value & 255
    def result(self):
        return self.value + self.runs
class CountTask(Task):
    def step(self, tick):
        self.touch()
        self.value = (self.value + 1) & 0xFFFF
        return 1
class HashTask(Task):
    def step(self, tick):
        self.touch()
        self.value = (self.value * 31 + tick) & 0xFFFFF
        return self.value & 15
class BurstTask(Task):
    def is_due(self, tick):
        return tick % self.period < 2
    def step(self, tick):
        self.touch()
        self.value = self.value ^ (tick & 0xFFFF)
        return 2
class Scheduler:
    def __init__(self):
        self.tasks = []
        self.tick = 0
        self.total = 0
        self.calls = 0
    def add(self, task):
        self.tasks.append(task)
    def run_round(self):
        tick = self.tick
        for task in self.tasks:
            if task.is_due(tick):
                self.total = (self.total + task.step(tick)) & 0xFFFFFF
                self.calls = self.calls + 1
        self.tick = tick + 1
    def run(self, rounds):
        for i in range(rounds):
            self.run_round()
    def checksum(self):
        total = self.total + self.calls
        for task in self.tasks:
            total = total + task.result()
        return total
s = Scheduler()
s.add(CountTask(1, 1))
s.add(HashTask(2, 2))
s.add(BurstTask(3, 5))
s.add(CountTask(4, 3))
s.add(HashTask(5, 1))
s.add(BurstTask(6, 4))
s.add(CountTask(7, 7))
s.add(HashTask(8, 3))
s.add(Task(9, 2))
s.run(500000)
sys.exit(100 if s.checksum() == 12091711 else 1)
