local p = {a = 0, b = 1}
for i = 1, 20000000 do
  p.a = (p.a + p.b) & 0xFFFFFFFF
  p.b = p.b ~ p.a
end
os.exit(p.a == 2120109989 and 100 or 1)
