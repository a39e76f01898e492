local function class()
  local c = {}
  c.__index = c
  return c
end
local Num, Add, Mul, Neg = class(), class(), class(), class()
function Num:eval() return self.value end
function Add:eval() return (self.left:eval() + self.right:eval()) % 10007 end
function Mul:eval() return (self.left:eval() * self.right:eval()) % 10007 end
function Neg:eval() return (10007 - self.left:eval()) % 10007 end
local function count(node)
  local n = 1
  if node.left then n = n + count(node.left) end
  if node.right then n = n + count(node.right) end
  return n
end
local function build(depth, seed)
  if depth == 0 or seed % 4 == 3 then return setmetatable({value = seed % 100}, Num) end
  if seed % 4 == 2 then
    return setmetatable({left = build(depth - 1, (seed * 3 + 2) & 65535)}, Neg)
  end
  local left = build(depth - 1, (seed * 7 + 1) & 65535)
  local right = build(depth - 1, (seed * 13 + 5) & 65535)
  return setmetatable({left = left, right = right}, seed % 4 == 1 and Mul or Add)
end
local tree = build(14, 1)
local sum = 0
for round = 1, 1500 do sum = sum + tree:eval() end
os.exit(sum + count(tree) == 4012028 and 100 or 1)
