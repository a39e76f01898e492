local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local Shape = class(nil)
function Shape.new(cls, width, height) return setmetatable({width = width, height = height}, cls) end
function Shape:area() return 0 end
local Rect, Square, Triangle = class(Shape), class(Shape), class(Shape)
function Rect:area() return self.width * self.height end
function Square:area() return self.width * self.width end
function Triangle:area() return (self.width * self.height) >> 1 end
local shapes = {}
for i = 0, 299 do
  local cls = i % 3 == 0 and Rect or (i % 3 == 1 and Square or Triangle)
  shapes[#shapes + 1] = Shape.new(cls, i % 7 + 1, i % 5 + 2)
end
local sum = 0
for round = 1, 20000 do
  for i = 1, #shapes do sum = (sum + shapes[i]:area()) & 0x3FFFFFFF end
end
os.exit(sum == 87600000 and 100 or 1)
