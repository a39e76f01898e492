local head = nil
for k = 0, 999 do head = {value = k * 13 % 97 + 1, next = head} end
local sum = 0
for walk = 1, 20000 do
  local item = head
  repeat
    sum = sum + item.value
    item = item.next
  until item == nil
end
os.exit(sum == 978940000 and 100 or 1)
