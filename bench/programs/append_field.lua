local function digest(s)
  local h = 0
  for i = 1, #s do h = (h * 31 + s:byte(i)) & 0xFFFFFF end
  return h + #s
end
local Builder = {}
Builder.__index = Builder
function Builder.new() return setmetatable({text = ""}, Builder) end
function Builder:append(piece) self.text = self.text .. piece end
local sum = 0
for round = 1, 30 do
  local builder = Builder.new()
  for k = 0, 2999 do builder:append("<" .. tostring(k * round) .. ">") end
  sum = sum + digest(builder.text)
end
os.exit(sum == 216234702 and 100 or 1)
