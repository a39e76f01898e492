local Random = {}
Random.__index = Random
function Random.new(seed) return setmetatable({seed = seed}, Random) end
function Random:next()
  self.seed = (self.seed * 1103515245 + 12345) & 0x7FFFFFFF
  return self.seed >> 16
end
local random = Random.new(12345)
local root = nil
for i = 1, 5000 do
  local key = random:next()
  if root == nil then
    root = {key = key}
  else
    local node = root
    while key ~= node.key do
      if key < node.key then
        if node.left == nil then node.left = {key = key} break end
        node = node.left
      else
        if node.right == nil then node.right = {key = key} break end
        node = node.right
      end
    end
  end
end
local found, steps = 0, 0
for i = 1, 600000 do
  local key = random:next()
  local node = root
  while node do
    steps = steps + 1
    if key == node.key then found = found + 1 break end
    if key < node.key then node = node.left else node = node.right end
  end
end
os.exit(steps + found * 16 == 10724013 and 100 or 1)
