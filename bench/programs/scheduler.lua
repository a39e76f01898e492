-- Method-heavy object code: the twin of scheduler.zasm.
local Task = {}
Task.__index = Task
function Task:new(id, period)
  return setmetatable({id = id, period = period, runs = 0, value = 0}, self)
end
function Task:isDue(tick) return tick % self.period == 0 end
function Task:touch() self.runs = self.runs + 1 end
function Task:step(tick)
  self:touch()
  self.value = (self.value + tick) & 0xFFFF
  return self.value & 255
end
function Task:result() return self.value + self.runs end

local CountTask = setmetatable({}, {__index = Task})
CountTask.__index = CountTask
function CountTask:step(tick)
  self:touch()
  self.value = (self.value + 1) & 0xFFFF
  return 1
end

local HashTask = setmetatable({}, {__index = Task})
HashTask.__index = HashTask
function HashTask:step(tick)
  self:touch()
  self.value = (self.value * 31 + tick) & 0xFFFFF
  return self.value & 15
end

local BurstTask = setmetatable({}, {__index = Task})
BurstTask.__index = BurstTask
function BurstTask:isDue(tick) return tick % self.period < 2 end
function BurstTask:step(tick)
  self:touch()
  self.value = self.value ~ (tick & 0xFFFF)
  return 2
end

local Scheduler = {}
Scheduler.__index = Scheduler
function Scheduler.new() return setmetatable({tasks = {}, tick = 0, total = 0, calls = 0}, Scheduler) end
function Scheduler:add(task) self.tasks[#self.tasks + 1] = task end
function Scheduler:runRound()
  local tick = self.tick
  local tasks = self.tasks
  for i = 1, #tasks do
    local task = tasks[i]
    if task:isDue(tick) then
      self.total = (self.total + task:step(tick)) & 0xFFFFFF
      self.calls = self.calls + 1
    end
  end
  self.tick = tick + 1
end
function Scheduler:run(rounds)
  for i = 1, rounds do self:runRound() end
end
function Scheduler:checksum()
  local sum = self.total + self.calls
  for i = 1, #self.tasks do sum = sum + self.tasks[i]:result() end
  return sum
end

local s = Scheduler.new()
s:add(CountTask:new(1, 1))
s:add(HashTask:new(2, 2))
s:add(BurstTask:new(3, 5))
s:add(CountTask:new(4, 3))
s:add(HashTask:new(5, 1))
s:add(BurstTask:new(6, 4))
s:add(CountTask:new(7, 7))
s:add(HashTask:new(8, 3))
s:add(Task:new(9, 2))
s:run(500000)
os.exit(s:checksum() == 12091711 and 100 or 1)
