#version 450 core
// Writes each texel's coordinates and counts texels per column class in a storage buffer.
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba16f, binding = 0) writeonly uniform image2D u_target;
layout(std430, binding = 1) buffer Counts { uint counts[]; };
uniform vec4 u_size;  // target width, height

void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  if (p.x >= int(u_size.x) || p.y >= int(u_size.y)) return;
  imageStore(u_target, p, vec4(float(p.x), float(p.y), float(counts[4]), 1.0));
  atomicAdd(counts[p.x % 4], 1u);
}
