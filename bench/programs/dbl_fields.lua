local Particle = {}
Particle.__index = Particle
function Particle.new(x)
  return setmetatable({x = x, y = 0.0, vx = 0.0, vy = 1.0 / math.sqrt(x) + 0.1}, Particle)
end
function Particle:step(dt)
  local r2 = self.x * self.x + self.y * self.y
  local r = math.sqrt(r2)
  local a = dt / (r2 * r)
  self.vx = self.vx - self.x * a
  self.vy = self.vy - self.y * a
  self.x = self.x + dt * self.vx
  self.y = self.y + dt * self.vy
end
function Particle:energy()
  return self.x * self.x + self.y * self.y + self.vx * self.vx + self.vy * self.vy
end
local particles = {}
for k = 0, 49 do particles[#particles + 1] = Particle.new(1.0 + k * 0.02) end
for step = 1, 25000 do
  for k = 1, #particles do particles[k]:step(0.001) end
end
local sum = 0.0
for k = 1, #particles do sum = sum + particles[k]:energy() end
os.exit(math.floor(sum * 1000000.0) == 224777452 and 100 or 1)
