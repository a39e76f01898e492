local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({count = 0}, Counter) end
function Counter:add(x) self.count = (self.count + x) & 0xFFFFFFFF end
local c = Counter.new()
for i = 0, 19999999 do c:add(i) end
os.exit(c.count == 542894464 and 100 or 1)
