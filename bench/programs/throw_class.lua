local ParseError = {}
ParseError.__index = ParseError
function ParseError.new(message, code) return setmetatable({message = message, code = code}, ParseError) end
local function check(i)
  if i % 3 ~= 0 then error(ParseError.new("bad item", i % 7)) end
end
local total = 0
for i = 0, 599999 do
  local ok, e = pcall(check, i)
  if ok then total = total + 1 else total = total + e.code + #e.message end
end
os.exit(total == 4599995 and 100 or 1)
