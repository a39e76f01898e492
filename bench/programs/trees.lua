-- Object allocation and destruction: the twin of trees.zasm (the collector frees the trees).
local Node = {}
Node.__index = Node
function Node.new(left, right) return setmetatable({left = left, right = right}, Node) end
function Node:check()
  if self.left then return 1 + self.left:check() + self.right:check() end
  return 1
end
local function bottomUp(depth)
  if depth > 0 then return Node.new(bottomUp(depth - 1), bottomUp(depth - 1)) end
  return Node.new(nil, nil)
end
local maxDepth, minDepth = 16, 4
local sum = bottomUp(maxDepth + 1):check()
local longLived = bottomUp(maxDepth)
for depth = minDepth, maxDepth, 2 do
  for i = 1, 1 << (maxDepth - depth + 1) do
    sum = sum + bottomUp(depth):check()
  end
end
sum = sum + longLived:check()
os.exit(sum == 2217300 and 100 or 1)
